// The notification-area icon: hiding to it, restoring from it and its menu.
#pragma once
#include <windows.h>

void HideToTray(HWND window);
void RestoreFromTray(HWND window);
void ToggleTray(HWND window);
void ShowTrayMenu(HWND window);
void RemoveTrayIcon();
