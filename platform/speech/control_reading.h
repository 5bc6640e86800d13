// What a screen reader says of a control, from the control alone: its name (its own
// text, or the label static before it), its kind, its state and its value; and the
// state a later change is measured against.
#pragma once
#include "platform/paths.h"
#include <vector>

// The control a screen reader reports for a focused window: the combo box for the
// edit inside it, else the window itself.
HWND ReportedControl(HWND focus);
// The edit of a combo box that has one (its own, or the one a ComboBoxEx32 puts in it).
HWND ComboEdit(HWND combo);

// The name by the accessibility rule: a button, check box or radio button by its own
// text; a tab strip by its current page; anything else by the nearest visible window
// before it in tab order when that is a static text (its label; a ComboBoxEx32's for the
// combo box inside it); a file dialog's file list by its folder. '&' marks removed.
WString ControlName(HWND control);
// The kind word ("edit", "list", "check box"...); empty for a window of no known kind.
WString ControlKind(HWND control);
// State words, in order: checked or not, unavailable, read only, multi line, protected.
std::vector<WString> ControlStates(HWND control);
// The value: an edit's text (a multi-line edit's caret line), a list's current item with "N of M" (its size, "N items",
// with none), a combo box's choice or its edit's text, a tree's item, a tab's position,
// a slider's position, a hot key, a date or time.
WString ControlValue(HWND control);

// The line of a multi-line edit that holds its caret, as the edit shows it (a long line
// wrapped is several).
WString EditCaretLine(HWND edit);

// Name, kind, states and value joined by ", ", the empty parts left out.
WString FocusUtterance(HWND control);
// A window's caption as read when it opens: "<caption>, dialog" for a dialog.
WString CaptionUtterance(HWND root);
// A message box's text (its static 0xFFFF), empty for any other window.
WString MessageBoxText(HWND root);

// A menu item as read when the arrows reach it: its label, its accelerator, then
// "submenu", "checked", "unavailable" where they apply; empty for a separator. `item`
// and `flags` as WM_MENUSELECT gives them.
WString MenuItemUtterance(HMENU menu, UINT item, UINT flags);

// Text helpers the readings share.
WString WindowText(HWND window);
WString ClassName(HWND window);
WString WithoutMnemonics(const WString& text);   // "&&" stays one '&'
// One character as read aloud: "space" for a blank, "blank" for none.
WString CharacterUtterance(const WString& text, size_t at);
