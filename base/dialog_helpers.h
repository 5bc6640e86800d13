// Helpers the dialogs share: a control's text, putting a procedure in front of a
// control's, placing controls in dialog units on a resize, moving a list's selection
// so that a screen reader hears the new row, and disabling or hiding a control without
// stranding the keyboard focus on it.
#pragma once
#include <windows.h>
#include "base/text.h"
#include <vector>

// The text of control `id`, at most `maxChars` characters.
WString DialogItemText(HWND dialog, int id, int maxChars);
// Makes `proc` control `id`'s window procedure and returns the one it replaces, which
// is put back the same way when the dialog is destroyed.
WNDPROC SubclassDialogItem(HWND dialog, int id, WNDPROC proc);

// The client area of a dialog in dialog units.
SIZE ClientDialogUnits(HWND dialog);
// Moves and sizes control `id` to a rectangle given in dialog units.
void PlaceInDialogUnits(HWND dialog, int id, int x, int y, int width, int height);
// Keeps the dialog's window at least `width` by `height` pixels (WM_GETMINMAXINFO).
void SetMinimumTrackSize(LPARAM minMaxInfo, int width, int height);

// Makes `row` the only selected row of a list box, single or extended selection,
// with the caret on it, scrolled into view, and tells accessibility clients.
void SelectOnlyRow(HWND list, int row);
// Tells accessibility clients that the list's caret and selection moved.
void NotifyListSelection(HWND list);
// The list's selected row (single selection), or -1.
int SelectedRow(HWND list);
// A single-selection list that takes the focus (LBN_SETFOCUS) with lines and none
// selected starts on its first line, which a screen reader then reads and Enter takes.
void SelectFirstRowIfNone(HWND list);

// Empties a list box and fills it with `lines`, its redrawing held off meanwhile: a
// shown list redrawn (and its scroll bar set) after each line took Wine about 45 ms a
// line, minutes for a few thousand.
void FillListBox(HWND list, const std::vector<WString>& lines);
// Before a dialog's control is disabled or hidden: when it (or a child of it) holds the
// keyboard focus, the focus moves to `to` when that can take it, else to the next tab
// stop. A disabled or hidden control keeps the focus but answers no key, Tab and
// Escape included, and the user is left with nothing to press.
void MoveFocusOff(HWND dialog, HWND control, HWND to = nullptr);
// EnableWindow / ShowWindow for control `id`, moving the focus off it first (to control
// `focusTo` when given) when it is disabled or hidden.
void EnableDialogItem(HWND dialog, int id, bool enable, int focusTo = 0);
void ShowDialogItem(HWND dialog, int id, bool show, int focusTo = 0);
