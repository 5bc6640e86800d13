// A folder of this test run's own under /tmp, made when first asked for: Windows process
// ids repeat across wine sessions, so a name made from one could meet an earlier run's
// folder. Every folder made is removed, with what the tests left in it, when they end.
#pragma once
#include "gtest_win.h"
#include "native_process.h"
#include <cstdlib>
#include <string>
#include <vector>

class RunFolder {
public:
    explicit RunFolder(const char* pattern) : pattern_(pattern) {}   // "/tmp/NAME-XXXXXX"
    // "" when it cannot be made.
    const std::string& Path()
    {
        if (path_.empty()) {
            std::string name = pattern_;
            if (mkdtemp(&name[0])) {
                path_ = name;
                Made().push_back(path_);
            }
        }
        return path_;
    }
    static std::vector<std::string>& Made()
    {
        static std::vector<std::string> made;
        return made;
    }

private:
    const char* pattern_;
    std::string path_;
};

struct RemoveRunFolders : ::testing::Environment {
    void TearDown() override
    {
        for (const std::string& folder : RunFolder::Made()) RunNative({"rm", "-rf", folder});
        RunFolder::Made().clear();
    }
};
inline ::testing::Environment* const g_removeRunFolders = ::testing::AddGlobalTestEnvironment(new RemoveRunFolders);
