// Taking the foreground back from the desktop after a late focus event (focus_return.h).
#include "window/focus_return.h"
#include "base/messages.h"

namespace {

// How long after a box closed its late focus event is still looked for: an X round trip
// on a loaded machine, whose thread may take the X server's events seconds late, and
// short of a user going elsewhere.
const ULONGLONG kLateFocusEventMs = 3000;

struct Handover {
    HWND to = nullptr;   // the window the activation went to
    ULONGLONG at = 0;    // when
};

Handover g_handover;
HHOOK g_hook = nullptr;

bool Ours(HWND window)
{
    DWORD process = 0;
    return window && GetWindowThreadProcessId(window, &process) && process == GetCurrentProcessId();
}

bool Recent() { return g_handover.to && GetTickCount64() - g_handover.at < kLateFocusEventMs; }

LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        HWND to = reinterpret_cast<HWND>(wParam);
        const CBTACTIVATESTRUCT* activation = reinterpret_cast<const CBTACTIVATESTRUCT*>(lParam);
        if (activation && Ours(to) && Ours(activation->hWndActive)) g_handover = {to, GetTickCount64()};
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

void StartFocusReturn()
{
    if (!g_hook) g_hook = SetWindowsHookExW(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
}

void StopFocusReturn()
{
    if (g_hook) UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
    g_handover = Handover();
}

void OnProgramActivation(HWND mainWindow, bool active)
{
    // Posted: the foreground is not changed again inside the change that is telling us.
    if (!active && Recent()) PostMessageW(mainWindow, WM_APP_FOCUS_RETURN, 0, 0);
}

void ReturnLostFocus()
{
    HWND foreground = GetForegroundWindow();
    if (foreground && foreground != GetDesktopWindow()) return;   // another window has it
    if (!Recent()) return;
    HWND to = g_handover.to;
    g_handover = Handover();
    if (IsWindow(to) && IsWindowVisible(to) && IsWindowEnabled(to)) SetForegroundWindow(to);
}
