// Global hotkeys and the keyboard's media keys.
#pragma once
#include <windows.h>

void LoadHotkeys();
void RegisterAllHotkeys();
void UnregisterAllHotkeys();
// The command id a WM_HOTKEY id stands for, or 0 when none.
int CommandForHotkey(int hotkeyId);
