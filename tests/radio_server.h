// The local directory server of the radio tests (tests/radio_server.py, 127.0.0.1 only):
// fixtures and routes written by the test into a folder of its own, and every request
// it received with its headers. Stopped with the test.
#pragma once
#include "native_process.h"
#include <signal.h>
#include <stdlib.h>
#include <windows.h>
#include <map>
#include <string>
#include <vector>

class RadioServer {
public:
    RadioServer()
    {
        char name[] = "/tmp/qradio-test-XXXXXX";
        if (mkdtemp(name)) root_ = name;
        std::string here = __FILE__;
        std::string script = here.substr(0, here.rfind('/')) + "/radio_server.py";
        std::string portFile = root_ + "/port";
        pid_ = Spawn({"python3", script, root_, portFile});
        for (int i = 0; i < 400 && port_.empty(); ++i) {
            port_ = ReadAll(portFile);
            if (port_.empty()) Sleep(25);
        }
    }
    ~RadioServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!root_.empty()) RunNative({"rm", "-rf", root_});
    }
    bool Running() const { return pid_ > 0 && !port_.empty(); }
    std::string Base() const { return "http://127.0.0.1:" + port_; }
    std::string Url(const std::string& path) const { return Base() + path; }
    const std::string& Root() const { return root_; }

    // Serves `body` with `status` at `path` (with its query, or the path alone for any query).
    void Route(const std::string& path, const std::string& body, int status = 200)
    {
        std::string file = "f" + std::to_string(routes_.size());
        Put(file, body);
        routes_[path] = {status, file};
        std::string json = "{";
        for (const auto& r : routes_) {
            if (json.size() > 1) json += ",";
            json += Quoted(r.first) + ":[" + std::to_string(r.second.first) + "," + Quoted(r.second.second) + "]";
        }
        Put("routes.json", json + "}");
    }
    void Put(const std::string& name, const std::string& bytes) const
    {
        FILE* f = fopen((root_ + "/" + name).c_str(), "wb");
        if (!f) return;
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    // The request lines received so far, and the raw log (headers included).
    std::vector<std::string> RequestLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& entry : Requests()) {
            size_t at = entry.find("\"line\": \"");
            if (at == std::string::npos) continue;
            at += 9;
            lines.push_back(entry.substr(at, entry.find('"', at) - at));
        }
        return lines;
    }
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> out;
        std::string all = ReadAll(root_ + "/requests.log");
        for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(all.substr(start, end - start));
        return out;
    }
    void ClearRequests() const { remove((root_ + "/requests.log").c_str()); }

private:
    static std::string Quoted(const std::string& s)
    {
        std::string out = "\"";
        for (char c : s) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    }
    std::string root_, port_;
    pid_t pid_ = 0;
    std::map<std::string, std::pair<int, std::string>> routes_;
};
