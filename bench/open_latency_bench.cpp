// From the open of a local MP3 to its first sample, median of 20, against mpv on the same
// file, in turns so that both meet the same load. The player: OpenAndPlayFile (the whole
// chain the open command builds) to the first sample at the test device, which runs in
// real time and writes exact zeros while nothing plays, so the first sample that is not
// zero marks the start of the file's sound. mpv (--no-config --ao=null --no-video): its
// own log, up to "starting audio playback", from its start (the log's 0) and from its
// open of the file (the end of its start-up, "Done loading scripts."); the second is the
// like-for-like figure, since the player is already running when a file is opened.
// And a warm mpv (--idle, the same options), started once and driven through its JSON
// IPC: from the "loadfile" sent to its "playback-restart" event (its playback has begun),
// the file stopped again before the next open.
// Arguments: the MP3's path and the device WAV's path (Windows form); the device is set
// up by QUORVELLINE_AUDIO_DEVICES.
// Run: bench/open_latency.sh, which makes the file and the device and starts this.
// No winsock: the IPC socket below is a native one.
#define WIN32_LEAN_AND_MEAN
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "base/paths.h"
#include "platform/paths.h"
#include "bench/device_wav.h"
#include "base/settings.h"
#include "platform/audio/core/bass.h"
#include "playback/player.h"
#include "tests/native_process.h"
#include "bench/run_times.h"


namespace {

using bench::Median;

const int kRuns = 20;

// The seconds of the first log line holding `text` ("[   0.128][v][cplayer] ..."); -1 if none.
double LogTime(const std::string& log, const char* text)
{
    size_t at = log.find(text);
    if (at == std::string::npos) return -1;
    size_t line = log.rfind('\n', at);
    line = line == std::string::npos ? 0 : line + 1;
    if (log[line] != '[') return -1;
    return strtod(log.c_str() + line + 1, nullptr);
}

// One mpv run on the file: false when it did not start its audio within 10 s.
bool TimeMpv(const std::string& mp3, const std::string& log, double* fromStart, double* fromOpen)
{
    unlink(log.c_str());
    std::string logOption = "--log-file=" + log;
    std::vector<std::string> args = {"mpv", "--no-config", "--ao=null", "--no-video", logOption, mp3};
    pid_t pid = SpawnQuiet(args);
    if (!pid) return false;
    double playing = -1, opened = -1;
    for (int i = 0; i < 2000 && playing < 0; ++i) {
        usleep(5000);
        std::string text = ReadAll(log);
        playing = LogTime(text, "starting audio playback");
        opened = LogTime(text, "Done loading scripts");
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    unlink(log.c_str());
    if (playing < 0 || opened < 0) return false;
    *fromStart = playing * 1000;
    *fromOpen = (playing - opened) * 1000;
    return true;
}

// mpv started once and kept idle, driven through its IPC socket.
class WarmMpv {
public:
    explicit WarmMpv(const std::string& socketPath) : path_(socketPath) {}
    ~WarmMpv()
    {
        if (fd_ >= 0) close(fd_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        unlink(path_.c_str());
    }
    bool Start()
    {
        unlink(path_.c_str());
        pid_ = SpawnQuiet({"mpv", "--no-config", "--ao=null", "--no-video", "--idle=yes",
                           "--input-ipc-server=" + path_});
        if (pid_ <= 0) return false;
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        if (path_.size() >= sizeof address.sun_path) return false;
        path_.copy(address.sun_path, path_.size());
        for (int i = 0; i < 1000; ++i) {   // up to 10 s for the socket
            fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
            if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
            close(fd_);
            fd_ = -1;
            usleep(10000);
        }
        return false;
    }
    // Milliseconds from the loadfile sent to playback begun, the file stopped after; -1 on failure.
    double TimeOpen(const std::string& file)
    {
        double start = Now();
        if (!Send("{\"command\":[\"loadfile\",\"" + JsonEscaped(file) + "\"]}\n") ||
            !WaitForEvent("playback-restart"))
            return -1;
        double ms = (Now() - start) * 1000;
        if (!Send("{\"command\":[\"stop\"]}\n") || !WaitForEvent("idle")) return -1;
        return ms;
    }

private:
    static std::string JsonEscaped(const std::string& text)
    {
        std::string out;
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out;
    }
    bool Send(const std::string& line) { return write(fd_, line.data(), line.size()) == (ssize_t)line.size(); }
    // Reads the event lines until one names `event`; false after 10 s or a closed socket.
    bool WaitForEvent(const char* event)
    {
        std::string wanted = std::string("\"event\":\"") + event + "\"";
        double deadline = Now() + 10;
        while (Now() < deadline) {
            size_t end;
            while ((end = buffer_.find('\n')) != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                if (line.find(wanted) != std::string::npos) return true;
            }
            char chunk[4096];
            ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer_.append(chunk, n);
        }
        return false;
    }

    std::string path_;
    pid_t pid_ = 0;
    int fd_ = -1;
    std::string buffer_;
};

void PrintMedian(const char* what, std::vector<double> ms, const char* more = "")
{
    std::sort(ms.begin(), ms.end());
    size_t n = ms.size();
    printf("%s: median %.1f ms (min %.1f, max %.1f) of %zu%s\n", what, Median(ms), ms.front(),
           ms.back(), n, more);
}

}  // namespace

int main(int argc, char** args)
{
    if (argc < 3) {
        fprintf(stderr, "usage: open_latency_bench MP3 DEVICE_WAV\n");
        return 2;
    }
    WString argv[3] = {WString(), Utf8ToWide(args[1]), Utf8ToWide(args[2])};
    std::string mp3 = ToUnixPath(argv[1]);
    std::string mpvLog = ToUnixPath(argv[2]) + ".mpv.log";
    if (!BASS_Init(1, 44100, 0, nullptr, nullptr)) {
        fprintf(stderr, "no test device (error %d)\n", BASS_ErrorGetCode());
        return 1;
    }
    HANDLE wav = CreateFileW(argv[2].c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (wav == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "cannot read the device file\n");
        return 1;
    }
    WarmMpv warm(ToUnixPath(argv[2]) + ".mpv.socket");
    if (!warm.Start()) {
        fprintf(stderr, "cannot start mpv with its IPC socket\n");
        return 1;
    }
    g_player.playlist.assign(1, argv[1]);
    std::vector<double> ours, calls, mpvStart, mpvOpen, mpvWarm;   // calls: OpenAndPlayFile alone
    for (int i = 0; i < kRuns; ++i) {
        double warmMs = warm.TimeOpen(mp3);
        if (warmMs < 0) {
            fprintf(stderr, "run %d: the warm mpv did not start its playback\n", i);
            return 1;
        }
        mpvWarm.push_back(warmMs);
        double fromStart, fromOpen;
        if (!TimeMpv(mp3, mpvLog, &fromStart, &fromOpen)) {
            fprintf(stderr, "run %d: mpv did not start its audio\n", i);
            return 1;
        }
        mpvStart.push_back(fromStart);
        mpvOpen.push_back(fromOpen);
        if (g_player.outputStream) BASS_ChannelStop(g_player.outputStream);
        Sleep(100);   // the device's queue drains into silence
        LONGLONG from = FileSize(wav);
        double start = Now();
        bool opened = OpenAndPlayFile(argv[1]);
        calls.push_back((Now() - start) * 1000);
        double heard = WaitForSound(wav, from);
        if (!opened || !heard) {
            fprintf(stderr, "run %d: no sound\n", i);
            return 1;
        }
        ours.push_back((heard - start) * 1000);
    }
    char first[64];
    snprintf(first, sizeof first, "; the first open %.1f ms", ours.front());   // nothing warm yet in this process
    PrintMedian("player, open to first sample at the test device", ours, first);
    PrintMedian("  of which OpenAndPlayFile itself (the rest waits for the device's next block)", calls);
    PrintMedian("mpv --no-config --ao=null --no-video, from the open of the file", mpvOpen);
    PrintMedian("mpv --no-config --ao=null --no-video, from its start", mpvStart);
    PrintMedian("warm mpv (--idle), loadfile through its IPC to playback-restart", mpvWarm);
    printf("ratio of the medians, player to mpv from the open of the file: %.2f; player to the warm mpv: %.2f\n",
           Median(ours) / Median(mpvOpen), Median(ours) / Median(mpvWarm));
    CloseHandle(wav);
    BASS_Free();
    return 0;
}
