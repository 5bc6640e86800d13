// Tray icon.
#include "app/tray.h"

void HideToTray(HWND window) { ShowWindow(window, SW_HIDE); }
void RestoreFromTray(HWND window)
{
    // Showing first undoes the hide, restoring then brings back a minimized window, and the
    // foreground call gives it focus.
    ShowWindow(window, SW_SHOW);
    ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}
void ToggleTray(HWND window)
{
    // Chooses by visibility alone, so a minimized but visible window is hidden rather than
    // restored.
    if (IsWindowVisible(window)) HideToTray(window);
    else RestoreFromTray(window);
}
void ShowTrayMenu(HWND) {}
void RemoveTrayIcon() {}
