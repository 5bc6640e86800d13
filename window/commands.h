// WM_COMMAND dispatch: one table from command id to action.
#pragma once
#include <windows.h>

// Carries out command `id` (the low word of wParam); returns 0 as WM_COMMAND does.
LRESULT HandleCommand(HWND window, int id, LPARAM lParam);
