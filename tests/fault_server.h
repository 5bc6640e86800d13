// The misbehaving local server of the network fault tests (tests/fault_server.py, 127.0.0.1
// only): a plain port, a TLS port with an untrusted certificate and a refusing port, the
// bodies the test puts in its folder, and the request lines it received. Stopped with the test.
#pragma once
#include "script_server.h"
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

class FaultServer {
public:
    FaultServer() : script_("fault_server.py", "/tmp/qfault-test-XXXXXX", 20000)
    {
        if (sscanf(script_.Ports().c_str(), "%d %d %d", &plain_, &tls_, &refused_) != 3) plain_ = tls_ = refused_ = 0;
    }
    bool Running() const { return script_.Started() && plain_ > 0; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(plain_); }
    std::string TlsBase() const { return "https://127.0.0.1:" + std::to_string(tls_); }
    std::string RefusedBase() const { return "http://127.0.0.1:" + std::to_string(refused_); }
    std::string Url(const std::string& path) const { return Base() + path; }

    // The body NAME stands for in the fault paths (see fault_server.py).
    void Put(const std::string& name, const std::string& bytes) const { script_.Put(name, bytes); }
    // How every path outside the fault paths is answered: one of them, "/status/x?code=500".
    void SetFault(const std::string& path) const { Put("fault", path); }
    // The bytes the server had sent when each /huge/NAME answer ended, in the order they ended
    // (-1 while none has).
    long long SentOf(const std::string& name) const
    {
        long long sent = -1;
        for (const std::string& line : script_.Lines("sent.log"))
            if (line.compare(0, name.size() + 1, name + " ") == 0) sent = atoll(line.c_str() + name.size() + 1);
        return sent;
    }
    std::vector<std::string> RequestLines() const { return script_.Lines("requests.log"); }
    void ClearRequests() const { script_.Remove("requests.log"); }

private:
    ScriptServer script_;
    int plain_ = 0, tls_ = 0, refused_ = 0;
};
