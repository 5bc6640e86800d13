// A local test server script run as "python3 SCRIPT ROOT PORTFILE" in a folder of its own
// under /tmp: what it wrote to its port file, files put into its folder whole, the lines of
// a file it keeps there. Stopped, and its folder removed, with the object.
#pragma once
#include "native_process.h"
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>
#include <string>
#include <vector>
#include "source_path.h"

class ScriptServer {
public:
    // `script` is a file name beside this header; `folder` a mkdtemp pattern.
    ScriptServer(const std::string& script, const std::string& folder, int waitMs)
    {
        std::vector<char> name(folder.begin(), folder.end());
        name.push_back(0);
        if (mkdtemp(name.data())) root_ = name.data();
        std::string path = TestsPath(script);
        std::string portFile = root_ + "/port";
        pid_ = Spawn({"python3", path, root_, portFile});
        for (int waited = 0; waited < waitMs && ports_.empty(); waited += 25) {
            ports_ = ReadAll(portFile);
            if (ports_.empty()) Sleep(25);
        }
    }
    ~ScriptServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!root_.empty()) RunNative({"rm", "-rf", root_});
    }
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;
    bool Started() const { return pid_ > 0 && !ports_.empty(); }
    const std::string& Ports() const { return ports_; }
    const std::string& Root() const { return root_; }

    // Written whole, by renaming, so that a request never meets half a file.
    void Put(const std::string& name, const std::string& bytes) const
    {
        std::string path = root_ + "/" + name, tmp = path + ".tmp" + std::to_string(GetCurrentThreadId());
        FILE* f = fopen(tmp.c_str(), "wb");
        if (!f) return;
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        rename(tmp.c_str(), path.c_str());
    }
    std::vector<std::string> Lines(const std::string& name) const
    {
        std::vector<std::string> out;
        std::string all = ReadAll(root_ + "/" + name);
        for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(all.substr(start, end - start));
        return out;
    }
    void Remove(const std::string& name) const { remove((root_ + "/" + name).c_str()); }

private:
    std::string root_, ports_;
    pid_t pid_ = 0;
};
