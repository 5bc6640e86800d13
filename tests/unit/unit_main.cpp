// The entry point of the one program that holds every unit test file (tests/unit/*_test.cpp).
// --unit_file=NAME runs only the tests written in tests/unit/NAME.cpp, so that the test command
// can still run each file in a process of its own, as the files were written to be run.
#include "gtest_win.h"
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string BaseName(const char* path)
{
    std::string name = path ? path : "";
    size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// "Suite.*" for a suite written wholly in the file, "Suite.Test" for each test of a suite
// that other files add to as well; joined with ':' as --gtest_filter takes them.
std::string FilterForFile(const std::string& file)
{
    std::string filter;
    const testing::UnitTest& all = *testing::UnitTest::GetInstance();
    for (int i = 0; i < all.total_test_suite_count(); ++i) {
        const testing::TestSuite& suite = *all.GetTestSuite(i);
        int mine = 0;
        for (int j = 0; j < suite.total_test_count(); ++j)
            if (BaseName(suite.GetTestInfo(j)->file()) == file) ++mine;
        if (mine == 0) continue;
        if (mine == suite.total_test_count()) {
            filter += std::string(filter.empty() ? "" : ":") + suite.name() + ".*";
            continue;
        }
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const testing::TestInfo& test = *suite.GetTestInfo(j);
            if (BaseName(test.file()) == file) filter += std::string(filter.empty() ? "" : ":") + suite.name() + "." + test.name();
        }
    }
    return filter;
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--unit_file=", 12) == 0) {
            file = argv[i] + 12;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (file) {
        if (GTEST_FLAG_GET(filter) != "*") {
            std::fprintf(stderr, "--unit_file and --gtest_filter cannot be given together\n");
            return 2;
        }
        std::string filter = FilterForFile(std::string(file) + ".cpp");
        if (filter.empty()) {
            std::fprintf(stderr, "no tests come from %s.cpp\n", file);
            return 2;
        }
        GTEST_FLAG_SET(filter, filter);
    }
    return RUN_ALL_TESTS();
}
