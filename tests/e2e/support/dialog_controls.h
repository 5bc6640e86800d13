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

// The window that has the keyboard focus in the thread that owns `window`.
inline HWND FocusOf(HWND window)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

inline std::string ControlText(HWND dialog, int id)
{
    WCHAR text[2048] = {0};
    GetDlgItemTextW(dialog, id, text, 2048);
    return U8(text);
}

inline void SetControlText(HWND dialog, int id, const std::string& text)
{
    SetDlgItemTextW(dialog, id, W(text).c_str());
}

inline void PressOk(HWND dialog)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

// Escape as the user presses it, in the control that has the focus.
inline void PressEscape(HWND dialog)
{
    HWND target = FocusOf(dialog);
    if (!target) target = dialog;
    PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageW(target, WM_KEYUP, VK_ESCAPE, 0xC0000001);
}

// The popup menu shown now (class #32768), waiting up to `timeoutMs`.
inline HWND WaitForPopupMenu(DWORD timeoutMs = 10000)
{
    HWND popup = nullptr;
    WaitUntil(timeoutMs, [&] { return (popup = FindWindowW(u"#32768", nullptr)) && IsWindowVisible(popup); });
    return popup && IsWindowVisible(popup) ? popup : nullptr;
}

// Keys pressed in the open popup menu, one after the other.
inline void MenuKeys(HWND popup, const std::vector<WORD>& keys)
{
    for (WORD key : keys) {
        HWND target = FindWindowW(u"#32768", nullptr);
        PostMessageW(target ? target : popup, WM_KEYDOWN, key, 0);
        Sleep(150);
    }
}

}  // namespace e2e
