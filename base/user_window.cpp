// The window the user is in, the test for an open modal dialog, and the boxes of workers
// and timers: posted to the window's thread, held while a modal dialog is open, owned by
// the window the user is in, and followed by the focus given back.
#include "base/user_window.h"
#include "base/window_link.h"
#include "base/messages.h"
#include "base/seams.h"
#include <memory>
#include <new>
#include <vector>

namespace {

struct PostedBox {
    WString text, caption;
    UINT flags = 0;
};

// What waits for the open modal dialogs to close, in arrival order.
std::vector<std::function<void()>> g_waiting;

BOOL CALLBACK FindDisabled(HWND window, LPARAM found)
{
    if (IsWindowVisible(window) && !IsWindowEnabled(window)) {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK RetryWaiting(HWND window, UINT, UINT_PTR id, DWORD)
{
    if (ModalOpen()) return;
    KillTimer(window, id);
    // Taken out first: a box shown here runs a loop in which more may arrive (and wait).
    std::vector<std::function<void()>> due;
    due.swap(g_waiting);
    for (std::function<void()>& show : due) {
        if (ModalOpen()) {
            WhenNoModalOpen(std::move(show));
            continue;
        }
        show();
    }
}

}  // namespace

HWND GetMessageBoxOwner() { return WindowUserIsIn(); }

HWND WindowUserIsIn()
{
    HWND main = GetMainWindow();
    HWND active = GetActiveWindow();
    if (!active || !IsWindowVisible(active)) active = main;
    if (active && !IsWindowEnabled(active)) {
        // A modal dialog over it: the enabled window its owner chain last activated.
        HWND top = GetLastActivePopup(GetAncestor(active, GA_ROOTOWNER));
        if (top && IsWindowEnabled(top) && IsWindowVisible(top)) active = top;
    }
    return active;
}

bool ModalOpen()
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(GetCurrentThreadId(), &info) &&
        (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE)))
        return true;
    bool found = false;
    EnumThreadWindows(GetCurrentThreadId(), FindDisabled, reinterpret_cast<LPARAM>(&found));
    return found;
}

int ShowBoxWhereUserIs(const WString& text, const WString& caption, UINT flags)
{
    HWND owner = WindowUserIsIn();
    HWND focus = GetFocus();
    if (!focus) focus = owner;
    int answer = ShowMessageBox(owner, text, caption, flags);
    // Closing the box activates its owner, which need not give the keyboard back to
    // the control that had it.
    if (focus && IsWindow(focus) && IsWindowEnabled(focus)) {
        HWND top = GetAncestor(focus, GA_ROOT);
        if (top && GetActiveWindow() != top) SetActiveWindow(top);
        if (GetFocus() != focus) SetFocus(focus);
    }
    return answer;
}

void WhenNoModalOpen(std::function<void()> show)
{
    if (!ModalOpen() && g_waiting.empty()) {
        show();
        return;
    }
    g_waiting.push_back(std::move(show));
    if (HWND main = GetMainWindow()) SetTimer(main, TIMER_WAITING_BOXES, 200, RetryWaiting);
}

void PostBoxToWindow(HWND main, const WString& text, const WString& caption, UINT flags)
{
    PostedBox* box = main ? new (std::nothrow) PostedBox : nullptr;
    if (!box) return;
    box->text = text;
    box->caption = caption;
    box->flags = flags;
    if (!PostMessageW(main, WM_APP_SHOW_BOX, 0, reinterpret_cast<LPARAM>(box))) delete box;
}

void OnBoxPosted(LPARAM record)
{
    std::shared_ptr<PostedBox> box(reinterpret_cast<PostedBox*>(record));
    if (!box) return;
    WhenNoModalOpen([box] { ShowBoxWhereUserIs(box->text, box->caption, box->flags); });
}
