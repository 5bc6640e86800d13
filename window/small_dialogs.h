// The small dialogs: Open URL, Jump to Time, the effect preset menu and preset saving.
#pragma once
#include "base/text.h"
#include <string>

void ShowOpenUrlDialog();
void ShowJumpToTimeDialog();
void ShowEffectPresetMenu(HWND mainWindow);
void SaveEffectPresetCommand();

// The seconds an entry of Jump to Time names ("h:m:s", "m:s" or seconds with a
// fraction), or -1 when it names none (a word, a value that is not finite).
double ParseJumpTime(const std::string& text);
// The name typed for a preset, trimmed of blanks and tabs, with line breaks,
// '=', '[' and ']' made '_'.
WString CleanPresetName(const WString& text);
