// Keys pressed on the keyboard (SendInput) in a dialog, as the user presses them there:
// the dialog in front, the focus moved to a control as the dialog's Tab moves it, and
// the key sent only once the focus has come there.
#pragma once
#include <windows.h>
#include "driver.h"

namespace e2e {

// Waits until `control`, or a window inside it (a combo box's edit), has the focus.
inline bool WaitForFocusIn(HWND control, DWORD timeoutMs = 5000)
{
    return WaitUntil(timeoutMs, [&] {
        HWND focus = FocusOf(control);
        return focus && (focus == control || IsChild(control, focus));
    });
}

// `dialog` brought to the front and the focus moved to `control` by the dialog itself,
// unless it (or its edit) has it already.
inline bool FocusControlOf(HWND dialog, HWND control)
{
    if (!control || !BringToFront(dialog)) return false;
    if (!WaitForFocusIn(control, 0)) PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    return WaitForFocusIn(control);
}

// The same with the control's handle, the key pressed once the focus is there. The key is
// taken later, by the dialog's loop: the caller waits for what it does.
inline bool PressKeyInControl(HWND dialog, HWND control, WORD key, bool ctrl = false, bool shift = false,
                              bool alt = false)
{
    if (!FocusControlOf(dialog, control)) return false;
    PressKey(key, ctrl, shift, alt);
    return true;
}

// A key (with its modifiers) pressed with the focus in control `id` of `dialog`.
// False, and no key sent, when the focus did not come there in time.
inline bool KeyboardKeyIn(HWND dialog, int id, WORD key, bool ctrl = false, bool shift = false, bool alt = false)
{
    HWND control = GetDlgItem(dialog, id);
    return FocusControlOf(dialog, control) && PressKeyOn(control, key, ctrl, shift, alt);
}

}  // namespace e2e
