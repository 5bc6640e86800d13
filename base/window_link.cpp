// The main window's and the status bar's handles and refreshes, as the window set them.
#include "base/window_link.h"

static HWND g_mainWindow;
static HWND g_statusBar;
static void (*g_refreshBar)();
static void (*g_refreshTitle)();

HWND GetMainWindow() { return g_mainWindow; }
void SetMainWindow(HWND window) { g_mainWindow = window; }

void ConnectStatusBar(HWND bar, void (*refreshBar)(), void (*refreshTitle)())
{
    g_statusBar = bar;
    g_refreshBar = refreshBar;
    g_refreshTitle = refreshTitle;
}

HWND GetStatusBar() { return g_statusBar; }

void UpdateStatusBar()
{
    if (g_refreshBar) g_refreshBar();
}

void UpdateWindowTitle()
{
    if (g_refreshTitle) g_refreshTitle();
}
