// The main window: its procedure, the hand-off receiver and its timers.
#pragma once
#include "app/text.h"

extern const WCHAR kMainWindowClass[];   // "QuorvellineWindow"

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HWND GetMainWindow();
// Set first thing in WM_CREATE; unit tests that need a main window set their own.
void SetMainWindow(HWND window);

// The hand-off record one instance sends another with WM_COPYDATA.
enum FileHandoffKind : ULONG_PTR { HANDOFF_FIRST_FILE = 1, HANDOFF_MORE_FILE = 2 };
const DWORD kMaxHandoffBytes = 32768 * sizeof(WCHAR);

// Called when the window is shown and about to take messages: files handed over
// from here on (and those already waiting) count as arriving at the start.
void StartTakingHandoffs();

// The path carried by a hand-off record, or empty when the record is not one of ours.
WString ReadHandoffRecord(const COPYDATASTRUCT* record);
