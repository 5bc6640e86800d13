// The local directory server of the radio tests (tests/radio_server.py, 127.0.0.1 only):
// fixtures and routes written by the test into a folder of its own, and every request
// it received with its headers. Stopped with the test.
#pragma once
#include "script_server.h"
#include <map>
#include <string>
#include <vector>

class RadioServer {
public:
    RadioServer() : script_("radio_server.py", "/tmp/qradio-test-XXXXXX", 10000) {}
    bool Running() const { return script_.Started(); }
    std::string Base() const { return "http://127.0.0.1:" + script_.Ports(); }
    std::string Url(const std::string& path) const { return Base() + path; }
    const std::string& Root() const { return script_.Root(); }

    // Serves `body` with `status` at `path` (with its query, or the path alone for any query).
    // `headers` and `options` are JSON objects (see radio_server.py): extra answer headers,
    // and "nolength", "pause_at", "pause_ms".
    void Route(const std::string& path, const std::string& body, int status = 200,
               const std::string& headers = "{}", const std::string& options = "{}")
    {
        std::string file = "f" + std::to_string(files_++);
        Put(file, body);
        routes_[path] = "[" + std::to_string(status) + "," + Quoted(file) + "," + headers + "," + options + "]";
        std::string json = "{";
        for (const auto& r : routes_) {
            if (json.size() > 1) json += ",";
            json += Quoted(r.first) + ":" + r.second;
        }
        Put("routes.json", json + "}");
    }
    // A redirect from `path` to `location` (kept as written, query included).
    void Redirect(const std::string& path, const std::string& location, int status = 302)
    {
        Route(path, "moved", status, "{" + Quoted("Location") + ":" + Quoted(location) + "}");
    }
    static std::string Quoted(const std::string& s)
    {
        std::string out = "\"";
        for (char c : s) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    }
    void Put(const std::string& name, const std::string& bytes) const { script_.Put(name, bytes); }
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
    std::vector<std::string> Requests() const { return script_.Lines("requests.log"); }
    void ClearRequests() const { script_.Remove("requests.log"); }

private:
    ScriptServer script_;
    int files_ = 0;
    std::map<std::string, std::string> routes_;
};
