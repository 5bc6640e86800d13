// Helpers the dialogs share: a control's text, putting a procedure in front of a
// control's, placing controls in dialog units on a resize, and moving a list's
// selection so that a screen reader hears the new row.
#pragma once
#include <windows.h>
#include "app/text.h"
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

// Empties a list box and fills it with `lines`, its redrawing held off meanwhile: a
// shown list redrawn (and its scroll bar set) after each line took Wine about 45 ms a
// line, minutes for a few thousand.
void FillListBox(HWND list, const std::vector<WString>& lines);
