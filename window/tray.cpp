// The notification-area icon: added on the first hide, kept until the window is
// destroyed, added again when the shell restarts; its double click and its menu, which
// takes the keyboard as well as the mouse.
#include "window/tray.h"
#include "base/messages.h"
#include "base/seams.h"
#include "resources/resource.h"
#include <shellapi.h>

namespace {

bool g_trayIconAdded = false;
NOTIFYICONDATAW g_trayIconData;

void FillIconData(HWND window)
{
    g_trayIconData = NOTIFYICONDATAW();
    g_trayIconData.cbSize = sizeof g_trayIconData;
    g_trayIconData.hWnd = window;
    g_trayIconData.uID = 1;
    g_trayIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    g_trayIconData.uCallbackMessage = WM_APP_TRAY_NOTIFY;
    g_trayIconData.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    lstrcpynW(g_trayIconData.szTip, TEXT("Quorvelline"), sizeof g_trayIconData.szTip / sizeof(WCHAR));
}

}  // namespace

bool IsTrayIconAdded() { return g_trayIconAdded; }

void HideToTray(HWND window)
{
    if (!g_trayIconAdded) {
        FillIconData(window);
        g_trayIconAdded = Shell_NotifyIconW(NIM_ADD, &g_trayIconData) != FALSE;
    }
    if (g_trayIconAdded) ShowWindow(window, SW_HIDE);
}

void RestoreFromTray(HWND window)
{
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
}

void ToggleTray(HWND window)
{
    if (IsWindowVisible(window)) HideToTray(window);
    else RestoreFromTray(window);
}

HMENU BuildTrayMenu()
{
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, IDM_TRAY_RESTORE, TEXT("&Restore"));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, IDM_PLAY_PAUSE, TEXT("&Play/Pause"));
    AppendMenuW(menu, MF_STRING, IDM_STOP, TEXT("&Stop"));
    AppendMenuW(menu, MF_STRING, IDM_PREV_TRACK, TEXT("P&revious"));
    AppendMenuW(menu, MF_STRING, IDM_NEXT_TRACK, TEXT("&Next"));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, IDM_TRAY_EXIT, TEXT("E&xit"));
    return menu;
}

void ShowTrayMenu(HWND window)
{
    POINT cursor;
    GetCursorPos(&cursor);
    HMENU menu = BuildTrayMenu();
    // The menu hears the keys only while a window of ours is the foreground one, and a
    // hidden window cannot become it (the keyboard stays with the notification area):
    // while the main window is hidden, a small visible window of ours, under the
    // pointer, owns the menu.
    HWND owner = window;
    HWND standIn = nullptr;
    if (!IsWindowVisible(window)) {
        standIn = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, TEXT("Static"), TEXT("Quorvelline"),
                                  WS_POPUP | WS_VISIBLE, cursor.x, cursor.y, 1, 1, window, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        if (standIn) owner = standIn;
    }
    SetForegroundWindow(owner);
    UINT command = TrackPopupMenuChoice(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, cursor.x, cursor.y, owner);
    PostMessageW(owner, WM_NULL, 0, 0);
    DestroyMenu(menu);
    if (standIn) DestroyWindow(standIn);
    if (command) PostMessageW(window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

void RemoveTrayIcon()
{
    if (!g_trayIconAdded) return;
    Shell_NotifyIconW(NIM_DELETE, &g_trayIconData);
    g_trayIconAdded = false;
}

UINT TaskbarCreatedMessage()
{
    static const UINT message = RegisterWindowMessageW(TEXT("TaskbarCreated"));
    return message;
}

void OnTaskbarCreated()
{
    if (!g_trayIconAdded || Shell_NotifyIconW(NIM_ADD, &g_trayIconData)) return;
    // Without its icon a hidden window could not be reached again.
    g_trayIconAdded = false;
    if (!IsWindowVisible(g_trayIconData.hWnd)) RestoreFromTray(g_trayIconData.hWnd);
}
