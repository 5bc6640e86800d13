// The small dialogs: Open URL, Jump to Time, the effect preset menu and preset saving.
#pragma once
#include "app/text.h"
#include <string>

void ShowOpenUrlDialog();
void ShowJumpToTimeDialog();
void ShowEffectPresetMenu(HWND mainWindow);
void SaveEffectPresetCommand();

// The seconds an entry of Jump to Time names ("h:m:s", "m:s" or seconds with a
// fraction), or -1 when it names none (a word, a value that is not finite).
double ParseJumpTime(const std::string& text);
// The position as the dialog shows it: "m:ss" below an hour, else "h:mm:ss".
WString FormatJumpPosition(double seconds);
// Whether a text begins with "http://" or "https://", in any case.
bool IsHttpUrlText(const WString& text);
// The name typed for a preset, trimmed of blanks and tabs, with line breaks,
// '=', '[' and ']' made '_'.
WString CleanPresetName(const WString& text);
