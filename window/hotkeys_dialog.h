// The Assign Global Hotkey dialog and the hotkey control's value it shows and reads.
#pragma once
#include "window/hotkeys.h"

// What the Assign Global Hotkey dialog starts from and hands back.
struct HotkeyEditRequest {
    uint32_t modifiers;
    uint32_t virtualKey;
    int32_t action;
    bool isEdit;
};

// The hotkey control's value (key in the low byte, HOTKEYF_* in the high byte)
// and the RegisterHotKey form of it; the Win key cannot be shown and is dropped.
WORD HotkeyControlValue(uint32_t modifiers, uint32_t virtualKey);
void HotkeyFromControlValue(WORD value, uint32_t& modifiers, uint32_t& virtualKey);

// Dialog 600, run modally with a HotkeyEditRequest* as the creation parameter.
INT_PTR CALLBACK AssignHotkeyDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs dialog 600 owned by `owner`; 1 for OK (the request holds the choice), 2 for Cancel.
INT_PTR ShowAssignHotkeyDialog(HWND owner, HotkeyEditRequest& request);
