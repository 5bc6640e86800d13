// Status bar refresh and window title.
#include "app/status_bar.h"
#include <commctrl.h>

static HWND g_statusBar;

void CreateStatusBar(HWND parent)
{
    g_statusBar = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                                  parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

HWND GetStatusBar() { return g_statusBar; }
void UpdateStatusBar() {}
void UpdateWindowTitle() {}
