// The small dialogs: Open URL, Jump to Time, the effect preset menu and preset saving.
#pragma once
#include <windows.h>

void ShowOpenUrlDialog();
void ShowJumpToTimeDialog();
void ShowEffectPresetMenu(HWND mainWindow);
void SaveEffectPresetCommand();
