// Check box, list and edit helpers of the Options dialog.
#include "window/options/controls.h"
#include <vector>

// Sends control messages by dialog and control id so the Options dialog can read and set check
// boxes, edit texts and drop-down lists. AddListItem stores a data value beside each item, and
// SelectedListData reads it back through the index SelectedListItem returns, giving the caller's
// `none` when nothing is selected.
bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void SetChecked(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

int AddListItem(HWND dialog, int id, const WString& text, LPARAM data)
{
    HWND list = GetDlgItem(dialog, id);
    LRESULT index = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // A negative result means the add failed; no data is set then, and that negative value is what
    // the caller gets back.
    if (index >= 0) SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
    return static_cast<int>(index);
}

void SelectListItem(HWND dialog, int id, int index)
{
    SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int SelectedListItem(HWND dialog, int id)
{
    LRESULT index = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? -1 : static_cast<int>(index);
}

LPARAM SelectedListData(HWND dialog, int id, LPARAM none)
{
    int index = SelectedListItem(dialog, id);
    if (index < 0) return none;
    return static_cast<LPARAM>(SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

void SetEditText(HWND dialog, int id, const WString& text) { SetDlgItemTextW(dialog, id, text.c_str()); }
