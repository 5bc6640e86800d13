// The main window: its procedure, the hand-off receiver and its timers.
#pragma once
#include "app/handoff_record.h"
#include "app/text.h"

extern const WCHAR kMainWindowClass[];   // "QuorvellineWindow"

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HWND GetMainWindow();
// Set first thing in WM_CREATE; unit tests that need a main window set their own.
void SetMainWindow(HWND window);

// The release check and the yt-dlp updater, started once the made window is shown:
// both only start a thread whose first step waits, nothing the showing needs.
void StartBackgroundChecks();
// Called when the window is shown and about to take messages: files handed over
// from here on (and those already waiting) count as arriving at the start.
void StartTakingHandoffs();

