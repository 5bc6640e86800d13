// What the layers below the window may ask of it without including it: the main
// window's handle (to post it the messages of base/messages.h, to send it a command, to
// own a box), the status bar's handle, and bringing the status bar and the title up to
// date. The window sets these up as it is made; until then the handles are null and
// the refreshes do nothing.
#pragma once
#include <windows.h>

HWND GetMainWindow();
// Set first thing in the main window's WM_CREATE; unit tests that need a main window
// set their own.
void SetMainWindow(HWND window);

// The status bar made, with what refreshes it and the window's title: the status bar
// connects itself when it is created.
void ConnectStatusBar(HWND bar, void (*refreshBar)(), void (*refreshTitle)());
HWND GetStatusBar();
void UpdateStatusBar();
void UpdateWindowTitle();
