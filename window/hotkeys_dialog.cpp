// The Assign Global Hotkey dialog: the hotkey control's value and the combination it
// stands for, the checks of a chosen combination, and the dialog itself.
#include "window/hotkeys_dialog.h"
#include "base/l10n.h"
#include "base/seams.h"
#include "resources/resource.h"
#include <commctrl.h>

// Each MOD_* flag becomes its HOTKEYF_* flag; MOD_WIN has none and is lost, and only the key's low
// byte is kept: Ctrl+Alt+K (0x4B) gives low byte 0x4B with HOTKEYF_CONTROL|HOTKEYF_ALT above it.
WORD HotkeyControlValue(uint32_t modifiers, uint32_t virtualKey)
{
    BYTE flags = 0;
    if (modifiers & MOD_SHIFT) flags |= HOTKEYF_SHIFT;
    if (modifiers & MOD_CONTROL) flags |= HOTKEYF_CONTROL;
    if (modifiers & MOD_ALT) flags |= HOTKEYF_ALT;
    return MAKEWORD(static_cast<BYTE>(virtualKey), flags);
}

// Only Shift, Ctrl and Alt are mapped back; other high-byte flags the control sets are dropped.
void HotkeyFromControlValue(WORD value, uint32_t& modifiers, uint32_t& virtualKey)
{
    virtualKey = LOBYTE(value);
    BYTE flags = HIBYTE(value);
    modifiers = 0;
    if (flags & HOTKEYF_SHIFT) modifiers |= MOD_SHIFT;
    if (flags & HOTKEYF_CONTROL) modifiers |= MOD_CONTROL;
    if (flags & HOTKEYF_ALT) modifiers |= MOD_ALT;
}

namespace {

void Refuse(HWND dialog, const WCHAR* text)
{
    ShowMessageBox(dialog, text, TEXT("Error"), MB_OK | MB_ICONWARNING);
}

// Why the chosen combination cannot be taken, or null when it can. Only a key and a
// modifier are asked for: a combination the list holds already, or another program
// does, is taken all the same.
const WCHAR* CheckChosenHotkey(const HotkeyEditRequest& r)
{
    // A key of 0 is what an empty hotkey control reads as.
    if (r.virtualKey == 0) return TEXT("Please enter a hotkey.");
    // Shift alone is enough; Win cannot arrive from the control at all.
    if ((r.modifiers & (MOD_CONTROL | MOD_ALT | MOD_SHIFT)) == 0)
        return TEXT("Global hotkeys require at least one modifier key (Ctrl, Alt, or Shift).");
    return nullptr;
}

}  // namespace

INT_PTR CALLBACK AssignHotkeyDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        LocalizeDialog(dialog);
        // Kept in DWLP_USER for WM_COMMAND; the request outlives the dialog, since the dialog runs
        // modally on the caller's reference.
        auto* request = reinterpret_cast<HotkeyEditRequest*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(request));
        HWND combo = GetDlgItem(dialog, IDC_HOTKEY_ACTION);
        // Strings go in table order, so a selection index is read back as the action row.
        for (const HotkeyAction& a : g_hotkeyActions)
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(a.name));
        // An action outside the table starts the combo on row 0.
        int action = request->action >= 0 && request->action < kHotkeyActionCount ? request->action : 0;
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(action), 0);
        // With no key, as for a new hotkey, the control stays empty.
        if (request->virtualKey != 0)
            SendDlgItemMessageW(dialog, IDC_HOTKEY_KEY, HKM_SETHOTKEY,
                                HotkeyControlValue(request->modifiers, request->virtualKey), 0);
        SetWindowTextW(dialog, request->isEdit ? TEXT("Edit Global Hotkey") : TEXT("Add Global Hotkey"));
        return TRUE;
    }
    case WM_COMMAND: {
        // Messages that come before WM_INITDIALOG find no request and are left to the default
        // handling.
        auto* request = reinterpret_cast<HotkeyEditRequest*>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (!request) break;
        if (LOWORD(wParam) == IDOK) {
            HotkeyEditRequest& r = *request;
            LRESULT selected = SendDlgItemMessageW(dialog, IDC_HOTKEY_ACTION, CB_GETCURSEL, 0, 0);
            // No selection (CB_ERR, -1) counts as row 0.
            r.action = selected >= 0 && selected < kHotkeyActionCount ? static_cast<int32_t>(selected) : 0;
            WORD value = LOWORD(SendDlgItemMessageW(dialog, IDC_HOTKEY_KEY, HKM_GETHOTKEY, 0, 0));
            // The request is overwritten before the check, so after a refusal and then Cancel it
            // holds the refused values; only an IDOK result means it holds a valid choice.
            HotkeyFromControlValue(value, r.modifiers, r.virtualKey);
            const WCHAR* refusal = CheckChosenHotkey(r);
            if (refusal) {
                Refuse(dialog, refusal);
                SetFocus(GetDlgItem(dialog, IDC_HOTKEY_KEY));
                // TRUE without EndDialog keeps the dialog open for another try.
                return TRUE;
            }
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

INT_PTR ShowAssignHotkeyDialog(HWND owner, HotkeyEditRequest& request)
{
    // The hotkey control's class must be registered before the dialog template creates it.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_HOTKEY_CLASS};
    InitCommonControlsEx(&icc);
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ASSIGN_HOTKEY), owner,
                           AssignHotkeyDlgProc, reinterpret_cast<LPARAM>(&request));
}
