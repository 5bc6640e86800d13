// What the Options dialog's files share: storing the pages on OK and the buttons
// that act at once.
#pragma once
#include "window/hotkeys_dialog.h"

// OK: every page into the settings, what can be applied at once, then the save.
void StoreOptions(HWND dialog);
// Commands of the dialog's controls; false for those it does not handle.
bool HandleOptionsCommand(HWND dialog, int id, int code);
// A row of the hotkey list: the combination, " - " and the action's name.
WString HotkeyRowText(const GlobalHotkey& hotkey);
// The bitrate list is enabled only for MP3 and OGG Vorbis.
void EnableBitrateForFormat(HWND dialog);
