// The status bar and the window title.
#pragma once
#include <windows.h>

void CreateStatusBar(HWND parent);
HWND GetStatusBar();
void UpdateStatusBar();
void UpdateWindowTitle();
