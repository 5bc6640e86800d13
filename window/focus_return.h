// The keyboard kept in the player when wine's X11 driver gives it away as a box closes.
//
// Word from the X server that the X focus left a window (for the box shown over it)
// can come in after that box has closed and the window under it is active again. The
// driver then looks where the X focus is, finds the box's X window, which is gone and no
// longer wine's, and gives the foreground to the desktop: no window of the player has
// the keyboard, nothing is read, and keys go nowhere. A loss of the foreground to the
// desktop within a moment of the activation passing between two windows of the player
// is taken for that late word, and the foreground is given back to the window the
// activation went to. Later, a move to the desktop or another program is the user's
// and is left alone.
#pragma once
#include <windows.h>

// Follows the activations between the windows of this thread (the main window's).
void StartFocusReturn();
void StopFocusReturn();
// The main window's WM_ACTIVATEAPP: `active` false when the program lost the foreground.
void OnProgramActivation(HWND mainWindow, bool active);
// The main window's WM_APP_FOCUS_RETURN, posted by the above.
void ReturnLostFocus();
