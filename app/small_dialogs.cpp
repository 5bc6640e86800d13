// The small dialogs: Open URL, Jump to Time, the effect preset menu and preset saving. Stand-ins for now: they do nothing and give empty results.
#include "app/small_dialogs.h"

void ShowOpenUrlDialog() {}
void ShowJumpToTimeDialog() {}
void ShowEffectPresetMenu(HWND) {}
void SaveEffectPresetCommand() {}
