// The main window: its procedure, the hand-off receiver and its timers.
#pragma once
#include "window/handoff_record.h"
#include "base/text.h"
#include "base/window_link.h"   // GetMainWindow, SetMainWindow

extern const WCHAR kMainWindowClass[];   // "QuorvellineWindow"

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The release check and the yt-dlp updater, started once the made window is shown:
// both only start a thread whose first step waits, nothing the showing needs.
void StartBackgroundChecks();
// Told before the window is made whether the command line gave it a playlist, the
// only one a file handed over may join (never one restored from the last run).
void SetStartedWithFiles(bool given);
// Called when the window is shown and about to take messages: the files already sent
// are read first, as part of the start; files handed over from here on join only
// within 300 ms of the start-up clock.
void StartTakingHandoffs();

