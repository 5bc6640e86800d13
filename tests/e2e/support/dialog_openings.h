// Every dialog of the program as the user opens it: its command, and for a dialog
// opened from another one, the button pressed there. Include it after gtest_win.h.
#pragma once
#include "e2e/support/dialog_controls.h"
#include <set>

namespace e2e {

struct Opening {
    const char* name;
    int command;   // posted to the main window
    int button;    // then pressed in the dialog it opened (0: none), which opens this one
};

const Opening kDialogs[] = {
    {"Options", 103, 0},           {"Assign Global Hotkey", 103, 541}, {"Open URL", 104, 0},
    {"Jump to Time", 217, 0},      {"Internet Radio", 107, 0},         {"Add Radio Station", 107, 853},
    {"Podcasts", 940, 0},          {"Add Podcast", 940, 964},          {"Scheduler", 108, 0},
    {"Add Scheduled Event", 108, 872}, {"Playlist Manager", 111, 0},  {"Bookmarks", 801, 0},
    {"Song History", 990, 0},      {"Save Effect Preset", 7200, 0},    {"Tag viewer", 270, 0},
};

// A visible dialog of the process other than those in `except`.
inline HWND WaitForNewDialog(DWORD pid, const std::set<HWND>& except, DWORD timeoutMs = 10000)
{
    HWND found = nullptr;
    WaitUntil(timeoutMs, [&] {
        for (HWND dialog : TopLevelWindows(pid, u"#32770"))
            if (IsWindowVisible(dialog) && !except.count(dialog)) found = dialog;
        return found != nullptr;
    });
    return found;
}

// Opens the dialog in the program whose main window is `window`; `outer` is set to the
// one it was opened from (null for a command's own).
inline HWND OpenDialog(DWORD pid, HWND window, const Opening& how, HWND* outer)
{
    *outer = nullptr;
    PostCommand(window, how.command);
    HWND first = WaitForNewDialog(pid, {});
    if (!first || !how.button) return first;
    *outer = first;
    ClickButton(first, how.button);
    return WaitForNewDialog(pid, {first});
}

}  // namespace e2e
