// The status bar and the window title.
#pragma once
#include <windows.h>

void CreateStatusBar(HWND parent);
HWND GetStatusBar();
void UpdateStatusBar();
// True while nothing the bar shows can change by itself: no channel plays or waits for
// data, nothing records, loads or plays as video. Only an action changes it then.
bool StatusBarAtRest();
void UpdateWindowTitle();
