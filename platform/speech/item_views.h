// Reading the system's item views as a screen reader does: a list view's item under the
// caret with its place (a file dialog's file list), and a tree view's (the folder tree
// of the folder picker) with its state, place and level.
#pragma once
#include "platform/paths.h"
#include <commctrl.h>

// A list view's item under the caret (-1 for none), read as "item, N of M" ("not
// selected" before the place in a list of several choices), or "N items" when no item
// has the caret.
int ListViewCaret(HWND list);
WString ListViewValue(HWND list);
// The "Look in" box of the file dialog a control is in (null outside one), and the
// folder it shows (empty outside one).
HWND FileDialogFolderBox(HWND control);
WString FileDialogFolder(HWND control);

// A tree view's caret item (null for none), its expanded state (1 expanded, 0 collapsed,
// -1 for an item without children), and the item read as "name, collapsed, N of M,
// level L" (the state only where it has one).
HTREEITEM TreeCaret(HWND tree);
int TreeExpansion(HWND tree, HTREEITEM item);
WString TreeItemUtterance(HWND tree, HTREEITEM item);
