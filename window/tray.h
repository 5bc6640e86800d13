// The notification-area icon: hiding to it, restoring from it and its menu.
#pragma once
#include <windows.h>

// Adds the icon when it is not there yet and hides the window, only once the icon
// is in the notification area (a hidden window without an icon could not come back).
void HideToTray(HWND window);
void RestoreFromTray(HWND window);
void ToggleTray(HWND window);
void ShowTrayMenu(HWND window);
void RemoveTrayIcon();
bool IsTrayIconAdded();
// The shell started again ("TaskbarCreated"): an icon that was added is added again.
void OnTaskbarCreated();
UINT TaskbarCreatedMessage();
// The tray menu: Restore, Play/Pause, Stop, Previous, Next and Exit (the caller destroys it).
HMENU BuildTrayMenu();
