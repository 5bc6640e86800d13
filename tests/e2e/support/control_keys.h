// A key pressed on the keyboard (SendInput) with the focus in one control of a dialog,
// the focus given to it as the dialog's own Tab gives it (WM_NEXTDLGCTL).
#pragma once
#include "e2e/support/driver.h"

namespace e2e {

// `dialog` brought to the front, `control` given the focus unless it (or its edit) has
// it already, and the key with its modifiers sent once it has. False, and no key sent,
// when the window did not come to the front or the focus did not come there in time.
// The key is taken later, by the dialog's loop: the caller waits for what it does.
inline bool PressKeyInControl(HWND dialog, HWND control, WORD key, bool ctrl = false, bool shift = false,
                              bool alt = false)
{
    if (!control || !BringToFront(dialog)) return false;
    auto focused = [&] {
        HWND focus = FocusOf(dialog);
        return focus && (focus == control || IsChild(control, focus));
    };
    if (!focused()) PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    if (!WaitUntil(5000, focused)) return false;
    PressKey(key, ctrl, shift, alt);
    return true;
}

}  // namespace e2e
