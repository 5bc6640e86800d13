// Small helpers over the Options dialog's controls: check boxes, drop-down lists
// with item data, and edit texts.
#pragma once
#include "base/text.h"
#include <string>

bool IsChecked(HWND dialog, int id);
void SetChecked(HWND dialog, int id, bool on);
// Appends an item with its data; returns its index.
int AddListItem(HWND dialog, int id, const WString& text, LPARAM data);
void SelectListItem(HWND dialog, int id, int index);
int SelectedListItem(HWND dialog, int id);   // -1 when none
// The selected item's data, or `none` when nothing is selected.
LPARAM SelectedListData(HWND dialog, int id, LPARAM none);
void SetEditText(HWND dialog, int id, const WString& text);
