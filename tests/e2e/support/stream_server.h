// The local HTTP server of the stream tests (support/stream_server.py, on 127.0.0.1
// only): serves one audio file as a progressive download and as an ICY stream whose
// title changes from "First title" to "Second title" (or the titles given). Stopped with the test. Also the
// tone MP3 the tests serve or play, made by sox.
#pragma once
#include "e2e/support/driver.h"
#include "native_process.h"
#include <signal.h>
#include "source_path.h"

namespace e2e {

// A stereo sine tone of `frequency` Hz at -6 dB, `seconds` long, as an MP3 at `path`;
// false when sox failed.
inline bool WriteToneMp3(const WString& path, double seconds, int frequency = 440)
{
    return RunNative({"sox", "-n", "-r", "44100", "-c", "2", UnixPath(path), "synth", std::to_string(seconds), "sine",
                      std::to_string(frequency), "gain", "-6"}) == 0;
}

class StreamServer {
public:
    // `titles`: the ICY stream's titles, in UTF-8.
    StreamServer(const PortableCopy& copy, const WString& audio,
                 const std::vector<std::string>& titles = {"First title", "Second title"})
    {
        std::string script = TestsPath("e2e/support/stream_server.py");
        WString portFile = copy.Path("port.txt");
        std::vector<std::string> args = {"python3", script, UnixPath(audio), UnixPath(portFile)};
        args.insert(args.end(), titles.begin(), titles.end());
        pid_ = Spawn(args);
        WaitUntil(10000, [&] { return !ReadFileBytes(portFile).empty(); });
        port_ = ReadFileBytes(portFile);
    }
    ~StreamServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    WString Url(const std::string& path) const { return W("http://127.0.0.1:" + port_ + path); }
    bool Running() const { return pid_ > 0 && !port_.empty(); }

private:
    pid_t pid_ = 0;
    std::string port_;
};

}  // namespace e2e
