// The build constants; the build writes the commit into build_commit.h, rewritten at
// each build when the commit changed.
#include "updates/build_info.h"

#if defined(__has_include)
#if __has_include("build_commit.h")
#include "build_commit.h"
#endif
#endif
#ifndef QUORVELLINE_BUILD_COMMIT
#define QUORVELLINE_BUILD_COMMIT "0000000"
#endif

const char* const BuildVersion = "1.0.0";
const char* const BuildCommit = QUORVELLINE_BUILD_COMMIT;
