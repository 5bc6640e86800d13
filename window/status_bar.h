// The status bar and the window title.
#pragma once
#include "base/window_link.h"

// Makes the bar and connects it (and the title's refresh) to base/window_link.h, through
// which everything else refreshes them: UpdateStatusBar, UpdateWindowTitle.
void CreateStatusBar(HWND parent);
// True while nothing the bar shows can change by itself: no channel plays or waits for
// data, nothing records, loads or plays as video. Only an action changes it then.
bool StatusBarAtRest();
