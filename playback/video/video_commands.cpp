// Video commands over the running libmpv instance (subtitles, audio tracks, aspect
// ratio, screenshots) and full screen of the main window.
#include "playback/video/video_commands.h"
#include "base/l10n.h"
#include "base/messages.h"
#include "base/settings.h"
#include "base/speech_queue.h"
#include "base/window_link.h"
#include "playback/video/mpv_api.h"
#include "playback/video/video.h"
#include "resources/resource.h"
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

bool g_fullscreen = false;
RECT g_savedWindowRect;
LONG g_savedWindowStyle;

int g_aspectIndex = 0;
const char* const g_aspectValues[] = {"-1", "4:3", "16:9", "16:10", "2.35:1"};
const char* const g_aspectLabels[] = {"Auto", "4:3", "16:9", "16:10", "2.35:1"};
const int kAspectRows = sizeof g_aspectValues / sizeof g_aspectValues[0];

void Say(const char* english) { Speak(TranslateUtf8(english), true); }
void Say(const char* english, const std::string& rest) { Speak(std::string(TranslateUtf8(english)) + rest, true); }

// Runs one libmpv command; its result, or -1 without an instance.
int RunCommand(std::initializer_list<const char*> words)
{
    mpv_handle* mpv = MpvInstance();
    if (!mpv) return -1;
    std::vector<const char*> args(words);
    args.push_back(nullptr);
    return MpvFunctions().command(mpv, args.data());
}

// A string property; false when libmpv has none under that name.
bool GetString(const char* name, std::string& value)
{
    mpv_handle* mpv = MpvInstance();
    if (!mpv) return false;
    char* text = MpvFunctions().get_property_string(mpv, name);
    if (!text) return false;
    value = text;
    MpvFunctions().free(text);
    return true;
}

bool GetInt(const char* name, int64_t& value)
{
    mpv_handle* mpv = MpvInstance();
    return mpv && MpvFunctions().get_property(mpv, name, MPV_FORMAT_INT64, &value) >= 0;
}

void SetString(const char* name, const char* value)
{
    if (mpv_handle* mpv = MpvInstance()) MpvFunctions().set_property_string(mpv, name, value);
}

// The spoken name of the current track of a kind ("sub", "audio"): its title, else its
// language; empty when it has neither.
std::string CurrentTrackName(const char* kind)
{
    std::string value;
    if (GetString(StrPrintf("current-tracks/%s/title", kind).c_str(), value)) return value;
    if (GetString(StrPrintf("current-tracks/%s/lang", kind).c_str(), value)) return value;
    return std::string();
}

void ShowCursorAgain()
{
    while (ShowCursor(TRUE) < 0) {}
}

void EnterFullscreen(HWND window)
{
    GetWindowRect(window, &g_savedWindowRect);
    g_savedWindowStyle = GetWindowLongW(window, GWL_STYLE);
    SetWindowLongW(window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& r = monitor.rcMonitor;
    SetWindowPos(window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_FRAMECHANGED);
    if (HWND status = GetStatusBar()) ShowWindow(status, SW_HIDE);
    HMENU menu = GetMenu(window);
    SetMenu(window, nullptr);
    if (menu) DestroyMenu(menu);
    Say("Fullscreen");
}

void ExitFullscreen(HWND window)
{
    // The cursor may have been hidden by the rest timer; the window keeps no reason to hide it.
    KillTimer(window, TIMER_HIDE_CURSOR);
    ShowCursorAgain();
    SetWindowLongW(window, GWL_STYLE, g_savedWindowStyle);
    const RECT& r = g_savedWindowRect;
    SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_FRAMECHANGED | SWP_NOZORDER);
    if (HWND status = GetStatusBar()) ShowWindow(status, SW_SHOW);
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAIN_MENU));
    if (menu) {
        if (g_settings.shuffle) CheckMenuItem(menu, IDM_SHUFFLE, MF_BYCOMMAND | MF_CHECKED);
        LocalizeMenu(menu);
        SetMenu(window, menu);
        DrawMenuBar(window);
    }
    Say("Windowed");
}

}  // namespace

bool IsFullscreen() { return g_fullscreen; }

void ToggleFullscreen(HWND mainWindow)
{
    g_fullscreen = !g_fullscreen;
    if (g_fullscreen) EnterFullscreen(mainWindow);
    else ExitFullscreen(mainWindow);
    PostMessageW(mainWindow, WM_SIZE, 0, 0);
}

void LeaveFullscreen(HWND mainWindow)
{
    if (g_fullscreen && mainWindow) ToggleFullscreen(mainWindow);
}

void CycleSubtitles()
{
    if (!MpvInstance()) return;
    RunCommand({"cycle", "sub"});
    std::string name = CurrentTrackName("sub");
    std::string id;
    // A track with neither title nor language is still shown: its number names it.
    if (name.empty() && GetString("current-tracks/sub/id", id)) name = id;
    if (name.empty()) Say("Subtitles off");
    else Say("Subtitle: ", name);
}

bool LoadSubtitleFile(const WString& path)
{
    if (!MpvInstance()) return false;
    std::string file = WideToUtf8(path);
    bool loaded = !file.empty() && RunCommand({"sub-add", file.c_str()}) == 0;
    Say(loaded ? "Subtitle loaded" : "Failed to load subtitle");
    return loaded;
}

void SelectSubtitleTrack(int track)
{
    if (!MpvInstance()) return;
    if (track <= 0) {
        SetString("sid", "no");
        Say("Subtitles off");
        return;
    }
    int64_t count = 0;
    if (!GetInt("track-list/count", count)) return;
    int seen = 0;
    for (int64_t i = 0; i < count; ++i) {
        std::string type;
        if (!GetString(StrPrintf("track-list/%lld/type", static_cast<long long>(i)).c_str(), type) || type != "sub")
            continue;
        if (++seen != track) continue;
        int64_t id = 0;
        if (GetInt(StrPrintf("track-list/%lld/id", static_cast<long long>(i)).c_str(), id))
            SetString("sid", StrPrintf("%lld", static_cast<long long>(id)).c_str());
        return;
    }
}

void CycleAudioTrack()
{
    if (!MpvInstance()) return;
    RunCommand({"cycle", "audio"});
    // libmpv's cycle runs past the last track to no sound at all; the user asked for
    // another track, so it goes on to the first one.
    std::string id;
    if (!GetString("current-tracks/audio/id", id)) RunCommand({"cycle", "audio"});
    std::string name = CurrentTrackName("audio");
    if (!name.empty()) Say("Audio: ", name);
}

void CycleAspectRatio()
{
    if (!MpvInstance()) return;
    g_aspectIndex = (g_aspectIndex + 1) % kAspectRows;
    SetString("video-aspect-override", g_aspectValues[g_aspectIndex]);
    Say("Aspect: ", g_aspectLabels[g_aspectIndex]);
}

void TakeScreenshot()
{
    if (!MpvInstance()) return;
    RunCommand({"screenshot"});
    Say("Screenshot saved");
}
