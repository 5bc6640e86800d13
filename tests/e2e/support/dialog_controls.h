// Driving a program's dialog through its controls from a test: finding it by its
// caption, the control that has the focus, typing into an edit, pressing OK and
// Escape; and the popup menu it shows.
// Include it after gtest_win.h.
#pragma once
#include "e2e/support/driver.h"

namespace e2e {

struct DialogSearch {
    DWORD pid;
    WString caption;
    HWND found;
};

inline BOOL CALLBACK FindDialogProc(HWND window, LPARAM param)
{
    DialogSearch* search = reinterpret_cast<DialogSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    WCHAR cls[64] = {0}, caption[256] = {0};
    GetClassNameW(window, cls, 64);
    GetWindowTextW(window, caption, 256);
    if (pid == search->pid && WString(cls) == u"#32770" && IsWindowVisible(window) && search->caption == caption) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The visible dialog of `pid` with this caption, waiting up to `timeoutMs`.
inline HWND WaitForDialog(DWORD pid, const std::string& caption, DWORD timeoutMs = 10000)
{
    DialogSearch search{pid, W(caption), nullptr};
    WaitUntil(timeoutMs, [&] {
        search.found = nullptr;
        EnumWindows(FindDialogProc, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    });
    return search.found;
}

inline bool WaitGone(HWND dialog, DWORD timeoutMs = 5000)
{
    return WaitUntil(timeoutMs, [&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); });
}

inline std::string ControlText(HWND dialog, int id)
{
    // Sent, not read from the window: another process's control answers with its own text.
    LRESULT length = SendDlgItemMessageW(dialog, id, WM_GETTEXTLENGTH, 0, 0);
    WString text(static_cast<size_t>(length > 0 ? length : 0) + 1, 0);
    GetDlgItemTextW(dialog, id, &text[0], static_cast<int>(text.size()));
    return U8(text.c_str());
}

inline void SetControlText(HWND dialog, int id, const std::string& text)
{
    SetDlgItemTextW(dialog, id, W(text).c_str());
}

inline void PressOk(HWND dialog)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

// The popup menu in front now (the last submenu opened), or null.
inline HWND ShownPopupMenu()
{
    HWND popup = FindWindowW(u"#32768", nullptr);
    return popup && IsWindowVisible(popup) ? popup : nullptr;
}

// The popup menu shown now (class #32768), waiting up to `timeoutMs`.
inline HWND WaitForPopupMenu(DWORD timeoutMs = 10000)
{
    HWND popup = nullptr;
    WaitUntil(timeoutMs, [&] { return (popup = ShownPopupMenu()) != nullptr; });
    return popup;
}

// A key pressed in an open menu, and the menu's answer to it: `reads`, a part of the
// focus reader's reading of the item the key reaches; null for a key that closes the
// popup menu it is pressed in; empty for a key that reaches an item read like the one
// before, of which the reader says nothing new (the next key's answer shows it was
// taken: the keyboard's keys are taken in order).
struct MenuKey {
    WORD key;
    const char* reads;
};

// Keys pressed on the keyboard in the menu open now (it has the keyboard while it is
// shown), one after the other, each once the menu has answered the one before (the
// reading in `transcript`, or the popup gone). False when a key got no answer in time.
inline bool MenuKeys(const WString& transcript, const std::vector<MenuKey>& keys)
{
    for (const MenuKey& k : keys) {
        size_t from = ReadTexts(transcript).size();
        HWND popup = ShownPopupMenu();
        PressKey(k.key);
        bool answered = WaitUntil(5000, [&] {
            if (!k.reads) return !popup || !IsWindowVisible(popup);
            if (!*k.reads) return true;
            for (const std::string& line : ReadTexts(transcript, from))
                if (line.find(k.reads) != std::string::npos) return true;
            return false;
        });
        if (!answered) return false;
    }
    return true;
}

// Keys pressed on the keyboard (SendInput), one after the other: each goes, as a user's
// key does, to the focused control of the foreground window through the program's own
// message loop, which translates it into its character. `window`'s top-level window is
// made the foreground one first when it is not; an open popup menu takes them.
inline bool PressKeys(HWND window, const std::vector<WORD>& keys)
{
    HWND top = GetAncestor(window, GA_ROOT);
    if (GetForegroundWindow() != top) {
        SetForegroundWindow(top);
        if (!WaitUntil(5000, [&] { return GetForegroundWindow() == top; })) return false;
    }
    for (WORD key : keys) {
        INPUT input[2] = {};
        input[0].type = INPUT_KEYBOARD;
        input[0].ki.wVk = key;
        input[0].ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
        input[1] = input[0];
        input[1].ki.dwFlags = KEYEVENTF_KEYUP;
        if (SendInput(2, input, sizeof(INPUT)) != 2) return false;
    }
    return true;
}

// Gives the keyboard focus to a control of the program, as a click would.
inline void FocusControl(HWND control)
{
    DWORD thread = GetWindowThreadProcessId(control, nullptr);
    AttachThreadInput(GetCurrentThreadId(), thread, TRUE);
    SetFocus(control);
    AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
}

// A key pressed on the keyboard (SendInput) with the focus on `control`, put there as a
// click would: it reaches the control through the dialog's own loop, as a user's key.
// False when the window did not come to the front or the control did not get the focus.
inline bool PressKeyIn(HWND control, WORD key)
{
    if (!BringToFront(control)) return false;
    FocusControl(control);
    if (!WaitUntil(5000, [&] { return FocusOf(GetAncestor(control, GA_ROOT)) == control; })) return false;
    return PressKeys(control, {key});
}

// Picks `path` in the common file dialog with this caption.
inline bool PickFile(DWORD pid, const std::string& caption, const WString& path)
{
    HWND dialog = WaitForDialog(pid, caption);
    if (!dialog) return false;
    for (int id : {1152, 1148}) {
        HWND edit = GetDlgItem(dialog, id);
        if (edit) SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    }
    PressOk(dialog);
    return WaitGone(dialog);
}

// ---- List boxes and combo boxes of a dialog ----

inline std::vector<std::string> ListRows(HWND dialog, int id)
{
    std::vector<std::string> rows;
    HWND list = GetDlgItem(dialog, id);
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // With room to spare: a key taken meanwhile may lengthen the row between the two
        // questions, and LB_GETTEXT writes the whole row whatever room it is given.
        LRESULT length = SendMessageW(list, LB_GETTEXTLEN, i, 0);
        WString text(static_cast<size_t>(length > 0 ? length : 0) + 4096, 0);
        if (SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&text[0])) == LB_ERR) continue;
        rows.push_back(U8(text.c_str()));
    }
    return rows;
}

// The selected rows of a list box, single or multiple selection.
inline std::vector<int> ListSelection(HWND dialog, int id)
{
    std::vector<int> rows;
    HWND list = GetDlgItem(dialog, id);
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (SendMessageW(list, LB_GETSEL, i, 0) > 0) rows.push_back(static_cast<int>(i));
    return rows;
}

inline void SelectListRow(HWND dialog, int id, int row)
{
    HWND list = GetDlgItem(dialog, id);
    if (GetWindowLongW(list, GWL_STYLE) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) {
        SendMessageW(list, LB_SETSEL, FALSE, -1);
        SendMessageW(list, LB_SETSEL, TRUE, row);
        SendMessageW(list, LB_SETCARETINDEX, row, FALSE);
    } else {
        SendMessageW(list, LB_SETCURSEL, row, 0);
    }
}

// A combo box choice as the user makes it: the item selected and the dialog told.
inline void ChooseComboItem(HWND dialog, int id, int index)
{
    HWND combo = GetDlgItem(dialog, id);
    SendMessageW(combo, CB_SETCURSEL, index, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

inline void ClickButton(HWND dialog, int id)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The controls Tab reaches from the focused one, in order, by id.
inline std::vector<int> TabCycle(HWND dialog)
{
    std::vector<int> ids;
    HWND start = FocusOf(dialog), at = start;
    for (int i = 0; at && i < 64; ++i) {
        ids.push_back(GetDlgCtrlID(at));
        at = GetNextDlgTabItem(dialog, at, FALSE);
        if (at == start) break;
    }
    return ids;
}

// Tab stops a screen reader would announce without a name: neither a button with
// its own text nor a control right after a static text (its label).
inline std::vector<int> UnlabelledControls(HWND dialog)
{
    std::vector<int> ids;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!(GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP) || !IsWindowVisible(c)) continue;
        WCHAR cls[32] = {0}, text[256] = {0};
        GetClassNameW(c, cls, 32);
        GetWindowTextW(c, text, 256);
        if (WString(cls) == u"Button" && text[0]) continue;
        HWND before = GetWindow(c, GW_HWNDPREV);
        WCHAR beforeCls[32] = {0}, label[256] = {0};
        if (before) {
            GetClassNameW(before, beforeCls, 32);
            GetWindowTextW(before, label, 256);
        }
        if (!(before && WString(beforeCls) == u"Static" && label[0])) ids.push_back(GetDlgCtrlID(c));
    }
    return ids;
}

inline std::string ClipboardText()
{
    std::string out;
    if (!OpenClipboard(nullptr)) return out;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const WCHAR* text = static_cast<const WCHAR*>(GlobalLock(data))) {
            out = U8(text);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return out;
}

// Puts the text on the clipboard; false when the clipboard could not be opened.
inline bool PutClipboardText(const std::string& utf8)
{
    WString text = W(utf8);
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
    memcpy(GlobalLock(data), text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    GlobalUnlock(data);
    SetClipboardData(CF_UNICODETEXT, data);
    CloseClipboard();
    return true;
}

}  // namespace e2e
