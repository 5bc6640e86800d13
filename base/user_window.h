// Where the user is: the window that has the keyboard, whether a modal dialog, box or
// menu of the window's thread is open, and the boxes and prompts that a worker or a
// timer wants, shown by the window's thread where the user is and leaving the keyboard
// where it was.
#pragma once
#include "base/text.h"
#include <functional>

// Window's thread: the window the user is in: the thread's active window (the main
// window when it has none), or, when that one is disabled under a modal dialog, the
// enabled window in front of it.
HWND WindowUserIsIn();
// Window's thread: whether a modal dialog or box (any window of the thread disabled
// under one) or a menu is open now.
bool ModalOpen();
// Window's thread: a box owned by the window the user is in; the keyboard focus goes
// back where it was when the box closes. The box's answer.
int ShowBoxWhereUserIs(const WString& text, const WString& caption, UINT flags);
// Window's thread: runs `show` (which shows a box or a prompt) now when no modal dialog,
// box or menu is open, else once the last one has closed: a prompt never takes the
// keys typed into a dialog.
void WhenNoModalOpen(std::function<void()> show);
// Any thread: the box is handed to the main window's thread (WM_APP_SHOW_BOX posted to
// `mainWindow`), which shows it as WhenNoModalOpen and ShowBoxWhereUserIs do. The
// caller gets no answer.
void PostBoxToWindow(HWND mainWindow, const WString& text, const WString& caption, UINT flags);
// The main window's answer to WM_APP_SHOW_BOX (it frees the record).
void OnBoxPosted(LPARAM record);
