// Global hotkeys and the keyboard's media keys: the hotkey list, its [Hotkeys]
// section and registration on the main window (the dialog that assigns one is
// window/hotkeys_dialog.h).
#pragma once
#include "base/text.h"
#include <cstdint>
#include <vector>

struct GlobalHotkey {
    int32_t id;            // registration id, unique during the run
    uint32_t modifiers;    // MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN
    uint32_t virtualKey;
    int32_t action;        // row of g_hotkeyActions
};

struct HotkeyAction {
    uint32_t commandId;    // main-window command posted
    const WCHAR* name;     // never translated
};

constexpr int kHotkeyActionCount = 39;
extern const HotkeyAction g_hotkeyActions[kHotkeyActionCount];

// The user's hotkeys in their order (that of the [Hotkeys] section).
const std::vector<GlobalHotkey>& GlobalHotkeys();
// Adding, changing (row: its place in the list) and removing a hotkey: afterwards the
// system holds exactly the list as it stands (the user's hotkeys only while enabled)
// and the list is saved. Change and removal do nothing for a row outside the list.
const GlobalHotkey& AddGlobalHotkey(uint32_t modifiers, uint32_t virtualKey, int32_t action);
void ChangeGlobalHotkey(size_t row, uint32_t modifiers, uint32_t virtualKey, int32_t action);
void RemoveGlobalHotkey(size_t row);
// For tests: an empty list, and ids counted from 1 again.
void ResetGlobalHotkeysForTests();

void LoadHotkeys();
void SaveHotkeys();
// Registers the media keys and, when enabled, the user's hotkeys on the main window.
// What this program held before is released first, so a second call never leaves
// an old combination behind. Returns the ids of the user's hotkeys that the system
// refused (held by another program, or earlier in the list).
std::vector<int32_t> RegisterAllHotkeys();
void UnregisterAllHotkeys();
// "Enable global hotkeys" ticked or unticked: on holds the media keys and the user's
// hotkeys; off lets the user's hotkeys go and keeps the media keys.
void SetHotkeysEnabled(bool on);
// Whether the hotkey of this id is registered on the main window now.
bool IsHotkeyRegistered(int32_t id);
// The command id a WM_HOTKEY id stands for, or 0 when none.
int CommandForHotkey(int hotkeyId);
// "Ctrl+Alt+Shift+Win+" as set, then the key's name (or "0x%02X").
WString FormatHotkeyName(uint32_t modifiers, uint32_t virtualKey);
