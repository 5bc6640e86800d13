// The libmpv instance drawn into the video host window: its options, the observed
// properties, the event thread that keeps them in atomics and asks for the next item at
// the end of a file (and reports one that fails once loading), and the thin operations
// the player and the video commands use.
#include "playback/video/mpv_loader.h"
#include "playback/video/video.h"
#include "base/window_link.h"
#include "base/messages.h"
#include "base/settings.h"
#include "resources/resource.h"
#include <atomic>
#include <cstdio>

namespace {

mpv_handle* g_mpv = nullptr;
HANDLE g_mpvEventThread = nullptr;
std::atomic<bool> g_mpvRunning{false};
std::atomic<double> g_mpvTimePos{0.0};
std::atomic<double> g_mpvDuration{0.0};
std::atomic<bool> g_mpvPaused{true};
std::atomic<bool> g_mpvIdle{true};
std::atomic<bool> g_mpvEofReached{false};
// Loads taken by libmpv (counted by the user-interface thread) and files libmpv started
// (counted by the event thread): a failure is the current load's while no load was
// taken after the file that failed started.
std::atomic<unsigned> g_mpvLoadsTaken{0};
std::atomic<unsigned> g_mpvFilesStarted{0};

const MpvApi& Api() { return MpvFunctions(); }

void RequestNextItem()
{
    HWND main = GetMainWindow();
    if (main) PostMessageW(main, WM_COMMAND, IDM_NEXT_TRACK, 0);
}

void ResetObserved()
{
    g_mpvTimePos.exchange(0.0);
    g_mpvDuration.exchange(0.0);
    g_mpvPaused.exchange(true);
    g_mpvIdle.exchange(true);
    g_mpvEofReached.exchange(false);
}

// Stores one observed property; true when it is "eof-reached" turning true.
bool StoreProperty(const mpv_event_property* p)
{
    if (!p || !p->name || !p->data) return false;
    std::string name = p->name;
    if (p->format == MPV_FORMAT_DOUBLE) {
        double v = *static_cast<double*>(p->data);
        if (name == "time-pos") g_mpvTimePos.exchange(v);
        else if (name == "duration") g_mpvDuration.exchange(v);
    } else if (p->format == MPV_FORMAT_FLAG) {
        bool v = *static_cast<int*>(p->data) != 0;
        if (name == "pause") g_mpvPaused.exchange(v);
        else if (name == "idle-active") g_mpvIdle.exchange(v);
        else if (name == "eof-reached") return !g_mpvEofReached.exchange(v) && v;
    }
    return false;
}

// The end of a file shows up twice (the end-file event and "eof-reached"); the next item
// is asked for once per loaded file.
DWORD WINAPI MpvEventThread(void*)
{
    bool endPosted = false;
    while (g_mpvRunning) {
        mpv_event* e = Api().wait_event(g_mpv, 0.1);
        if (!e || e->event_id == MPV_EVENT_NONE) continue;
        bool ended = false;
        switch (e->event_id) {
        case MPV_EVENT_SHUTDOWN:
            g_mpvRunning = false;
            break;
        case MPV_EVENT_START_FILE:
            endPosted = false;
            ++g_mpvFilesStarted;
            break;
        case MPV_EVENT_FILE_LOADED: {
            // The window's title is the new file's only once the engine has opened it:
            // its media title until then is the previous file's.
            HWND main = GetMainWindow();
            if (main) PostMessageW(main, WM_APP_VIDEO_LOADED, 0, 0);
            break;
        }
        case MPV_EVENT_END_FILE: {
            if (!e->data) break;
            mpv_end_file_reason reason = static_cast<mpv_event_end_file*>(e->data)->reason;
            ended = reason == MPV_END_FILE_REASON_EOF;
            // A file libmpv took but could not play (nothing playable in it, a dead
            // address) ends with an error and no end of file: the window says so.
            if (reason == MPV_END_FILE_REASON_ERROR && !endPosted) {
                endPosted = true;
                HWND main = GetMainWindow();
                if (main) PostMessageW(main, WM_APP_VIDEO_FAILED, g_mpvFilesStarted.load(), 0);
            }
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE:
            ended = StoreProperty(static_cast<mpv_event_property*>(e->data));
            break;
        default:
            break;
        }
        if (ended && !endPosted) {
            endPosted = true;
            RequestNextItem();
        }
    }
    return 0;
}

void SetOption(const char* name, const char* value) { Api().set_option_string(g_mpv, name, value); }

void SetFlag(const char* name, bool on)
{
    if (!g_mpv) return;
    int flag = on ? 1 : 0;
    Api().set_property(g_mpv, name, MPV_FORMAT_FLAG, &flag);
}

void Command(std::initializer_list<const char*> words)
{
    if (!g_mpv) return;
    std::vector<const char*> args(words);
    args.push_back(nullptr);
    Api().command(g_mpv, args.data());
}

std::string Seconds(double seconds)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%.1f", seconds);
    return buf;
}

}  // namespace

std::string YtdlpScriptOpts(const WString& ytdlpPath)
{
    std::string path = WideToUtf8(ytdlpPath);
    for (char& c : path)
        if (c == '\\') c = '/';
    return "ytdl_hook-ytdl_path=" + path;
}

bool InitMpv(HWND host)
{
    if (g_mpv) return true;
    if (!EnsureMpvLoaded()) return false;
    g_mpv = Api().create();
    if (!g_mpv) return false;
    g_mpvLoadsTaken = 0;
    g_mpvFilesStarted = 0;
    int64_t wid = static_cast<int64_t>(reinterpret_cast<intptr_t>(host));
    Api().set_option(g_mpv, "wid", MPV_FORMAT_INT64, &wid);
    SetOption("vo", "gpu");
    SetOption("hwdec", "auto");
    SetOption("keep-open", "yes");
    SetOption("input-default-bindings", "no");
    SetOption("input-vo-keyboard", "no");
    SetOption("osd-level", "1");
    SetOption("ytdl", "yes");
    WString ytdlp = GetYtdlpPath();
    if (!ytdlp.empty()) SetOption("script-opts", YtdlpScriptOpts(ytdlp).c_str());
    SetOption("cache", "yes");
    SetOption("demuxer-max-bytes", "150MiB");
    SetOption("sub-auto", "fuzzy");
    if (Api().initialize(g_mpv) < 0) {
        Api().destroy(g_mpv);
        g_mpv = nullptr;
        return false;
    }
    Api().observe_property(g_mpv, 0, "time-pos", MPV_FORMAT_DOUBLE);
    Api().observe_property(g_mpv, 0, "duration", MPV_FORMAT_DOUBLE);
    Api().observe_property(g_mpv, 0, "pause", MPV_FORMAT_FLAG);
    Api().observe_property(g_mpv, 0, "idle-active", MPV_FORMAT_FLAG);
    Api().observe_property(g_mpv, 0, "eof-reached", MPV_FORMAT_FLAG);
    g_mpvRunning = true;
    g_mpvEventThread = CreateThread(nullptr, 0, MpvEventThread, nullptr, 0, nullptr);
    return true;
}

bool IsMpvCreated() { return g_mpv != nullptr; }

void ShutdownMpv()
{
    if (!g_mpv) return;
    g_mpvRunning = false;
    if (g_mpvEventThread) {
        WaitForSingleObject(g_mpvEventThread, 3000);
        CloseHandle(g_mpvEventThread);
        g_mpvEventThread = nullptr;
    }
    Api().terminate_destroy(g_mpv);
    g_mpv = nullptr;
    ResetObserved();
}

bool LoadMpvFile(const WString& path)
{
    if (!g_mpv) return false;
    g_mpvEofReached.exchange(false);
    g_mpvIdle.exchange(false);
    std::string utf8 = WideToUtf8(path);
    const char* args[] = {"loadfile", utf8.c_str(), nullptr};
    if (Api().command(g_mpv, args) != 0) return false;
    ++g_mpvLoadsTaken;
    // The end of the last file paused the instance (it stays open there): the new one plays.
    SetFlag("pause", false);
    return true;
}

bool LoadMpvUrl(const WString& url) { return LoadMpvFile(url); }

bool IsCurrentMpvLoad(unsigned filesStarted) { return g_mpv && filesStarted >= g_mpvLoadsTaken.load(); }

void StopMpv()
{
    if (!g_mpv) return;
    Command({"stop"});
    g_mpvTimePos.exchange(0.0);
    g_mpvDuration.exchange(0.0);
    g_mpvIdle.exchange(true);
}

void PauseMpv() { SetFlag("pause", true); }
void ResumeMpv() { SetFlag("pause", false); }
void ToggleMpvPause() { SetFlag("pause", !g_mpvPaused.load()); }

void SeekMpvRelative(double seconds) { Command({"seek", Seconds(seconds).c_str(), "relative"}); }
void SeekMpvAbsolute(double seconds) { Command({"seek", Seconds(seconds).c_str(), "absolute"}); }

void SetMpvVolume(float level)
{
    if (!g_mpv) return;
    double volume = static_cast<double>(level) * 100.0;
    Api().set_property(g_mpv, "volume", MPV_FORMAT_DOUBLE, &volume);
}

void SetMpvMute(bool muted) { SetFlag("mute", muted); }

void SetMpvAudioOnly(bool audioOnly)
{
    if (g_mpv) Api().set_property_string(g_mpv, "vid", audioOnly ? "no" : "auto");
}

double GetMpvTimePos() { return g_mpvTimePos.load(); }
double GetMpvDuration() { return g_mpvDuration.load(); }
bool IsMpvPaused() { return g_mpv && g_mpvPaused.load() && !g_mpvIdle.load(); }
bool IsMpvPlaying() { return g_mpv && !g_mpvPaused.load() && !g_mpvIdle.load(); }

WString GetMpvMediaTitle()
{
    if (!g_mpv) return WString();
    char* title = Api().get_property_string(g_mpv, "media-title");
    if (!title) return WString();
    WString out = Utf8ToWide(title);
    Api().free(title);
    return out;
}

mpv_handle* MpvInstance() { return g_mpv; }

void InstallMpvForTests(const MpvApi& api, mpv_handle* instance)
{
    SetMpvFunctionsForTests(api);
    g_mpv = instance;
    ResetObserved();
}
