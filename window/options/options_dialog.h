// The Options dialog (resource 500): its procedure, and showing one page at a time.
#pragma once
#include <windows.h>

// Runs the dialog modally, owned by the main window; returns when it ends.
void ShowOptionsDialog();
INT_PTR CALLBACK OptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Shows the controls of `page` (0 .. 12) and hides those of every other page.
void ShowOptionsPage(HWND dialog, int page);
