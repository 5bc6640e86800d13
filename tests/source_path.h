// Where the tests' own files are (scripts, fixtures): the tests folder of the source
// tree the build was configured from, given by the build (a compiler cache may make
// __FILE__ relative to the build folder, so it is not used for this).
#pragma once
#include <string>

inline std::string TestsPath(const std::string& relative) { return std::string(QUORVELLINE_TESTS_DIR) + "/" + relative; }
