// The misbehaving local server of the network fault tests (tests/fault_server.py, 127.0.0.1
// only): a plain port, a TLS port with an untrusted certificate and a refusing port, the
// bodies the test puts in its folder, and the request lines it received. Stopped with the test.
#pragma once
#include "native_process.h"
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>
#include <string>
#include <vector>

class FaultServer {
public:
    FaultServer()
    {
        char name[] = "/tmp/qfault-test-XXXXXX";
        if (mkdtemp(name)) root_ = name;
        std::string here = __FILE__;
        std::string script = here.substr(0, here.rfind('/')) + "/fault_server.py";
        std::string portFile = root_ + "/ports";
        pid_ = Spawn({"python3", script, root_, portFile});
        std::string ports;
        for (int i = 0; i < 800 && ports.empty(); ++i) {
            ports = ReadAll(portFile);
            if (ports.empty()) Sleep(25);
        }
        if (sscanf(ports.c_str(), "%d %d %d", &plain_, &tls_, &refused_) != 3) plain_ = tls_ = refused_ = 0;
    }
    ~FaultServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!root_.empty()) RunNative({"rm", "-rf", root_});
    }
    bool Running() const { return pid_ > 0 && plain_ > 0; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(plain_); }
    std::string TlsBase() const { return "https://127.0.0.1:" + std::to_string(tls_); }
    std::string RefusedBase() const { return "http://127.0.0.1:" + std::to_string(refused_); }
    std::string Url(const std::string& path) const { return Base() + path; }

    // The body NAME stands for in the fault paths (see fault_server.py).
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
    // How every path outside the fault paths is answered: one of them, "/status/x?code=500".
    void SetFault(const std::string& path) const { Put("fault", path); }
    std::vector<std::string> RequestLines() const
    {
        std::vector<std::string> out;
        std::string all = ReadAll(root_ + "/requests.log");
        for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(all.substr(start, end - start));
        return out;
    }
    void ClearRequests() const { remove((root_ + "/requests.log").c_str()); }

private:
    std::string root_;
    pid_t pid_ = 0;
    int plain_ = 0, tls_ = 0, refused_ = 0;
};
