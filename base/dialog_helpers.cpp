// Helpers the dialogs share: control texts, subclassing, dialog-unit layout, list
// selection that a screen reader follows, and the focus moved off a control going away.
#include "base/dialog_helpers.h"
#include <vector>

// GetDlgItemTextW copies at most maxChars characters and a NUL into the maxChars + 1 buffer, so
// with maxChars 5 the text "abcdefg" comes back as "abcde"; n is 0 both for an empty text and for
// a failure, and both give an empty string.
WString DialogItemText(HWND dialog, int id, int maxChars)
{
    std::vector<WCHAR> buffer(static_cast<size_t>(maxChars) + 1, 0);
    int n = GetDlgItemTextW(dialog, id, buffer.data(), maxChars + 1);
    return WString(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

WNDPROC SubclassDialogItem(HWND dialog, int id, WNDPROC proc)
{
    return reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(GetDlgItem(dialog, id), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
}

// A 400 by 800 dialog-unit rectangle mapped to pixels gives the dialog's scale, and the client
// size is scaled back by it. If 400 units map to 600 pixels, a client 900 pixels wide is
// MulDiv(900, 400, 600) = 600 units. A scale of zero leaves that side at zero instead of dividing
// by it.
SIZE ClientDialogUnits(HWND dialog)
{
    RECT client = {};
    GetClientRect(dialog, &client);
    RECT base = {0, 0, 400, 800};   // big enough that the rounding stays small
    MapDialogRect(dialog, &base);
    SIZE units = {0, 0};
    if (base.right > 0) units.cx = MulDiv(client.right, 400, base.right);
    if (base.bottom > 0) units.cy = MulDiv(client.bottom, 800, base.bottom);
    return units;
}

void PlaceInDialogUnits(HWND dialog, int id, int x, int y, int width, int height)
{
    // A negative width or height counts as zero, and both corners are mapped before the size is
    // taken, so the pixel size is the difference of two mapped corners.
    RECT r = {x, y, x + (width > 0 ? width : 0), y + (height > 0 ? height : 0)};
    MapDialogRect(dialog, &r);
    SetWindowPos(GetDlgItem(dialog, id), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetMinimumTrackSize(LPARAM minMaxInfo, int width, int height)
{
    // The WM_GETMINMAXINFO lParam points at the system's MINMAXINFO; only the minimum tracking
    // size is changed, and the other sizes keep what the system put there.
    MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(minMaxInfo);
    info->ptMinTrackSize.x = width;
    info->ptMinTrackSize.y = height;
}

void NotifyListSelection(HWND list)
{
    LRESULT caret = SendMessageW(list, LB_GETCARETINDEX, 0, 0);
    // With no caret (LB_ERR) there is nothing to announce.
    if (caret < 0) return;
    // Accessibility child ids count list items from 1, id 0 being the list itself, so row 0 is
    // child 1.
    LONG child = static_cast<LONG>(caret) + 1;
    NotifyWinEvent(EVENT_OBJECT_SELECTION, list, OBJID_CLIENT, child);
    // The focus event is sent only while the list holds the focus, so a screen reader does not
    // move to a list the user is not in.
    if (GetFocus() == list) NotifyWinEvent(EVENT_OBJECT_FOCUS, list, OBJID_CLIENT, child);
}

void SelectOnlyRow(HWND list, int row)
{
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    // Rows outside the list, and every row of an empty list, are ignored.
    if (row < 0 || row >= count) return;
    if (GetWindowLongW(list, GWL_STYLE) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) {
        // In a multiple-selection list lParam -1 clears every row; then the row alone is selected
        // and the caret is put on it, FALSE asking that it be scrolled fully into view.
        SendMessageW(list, LB_SETSEL, FALSE, -1);
        SendMessageW(list, LB_SETSEL, TRUE, row);
        SendMessageW(list, LB_SETCARETINDEX, row, FALSE);
    } else {
        SendMessageW(list, LB_SETCURSEL, row, 0);
    }
    NotifyListSelection(list);
}

int SelectedRow(HWND list)
{
    LRESULT row = SendMessageW(list, LB_GETCURSEL, 0, 0);
    return row == LB_ERR ? -1 : static_cast<int>(row);
}

void SelectFirstRowIfNone(HWND list)
{
    if (SendMessageW(list, LB_GETCURSEL, 0, 0) < 0 && SendMessageW(list, LB_GETCOUNT, 0, 0) > 0)
        SendMessageW(list, LB_SETCURSEL, 0, 0);
}

void FillListBox(HWND list, const std::vector<WString>& lines)
{
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // Room for every item, at about 32 characters each, is reserved up front so the list does not
    // grow its storage line by line.
    SendMessageW(list, LB_INITSTORAGE, lines.size(), lines.size() * 32 * sizeof(WCHAR));
    for (const WString& line : lines) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    // Turning redrawing back on does not repaint by itself, so the whole list is invalidated and
    // its background erased.
    InvalidateRect(list, nullptr, TRUE);
}

namespace {

bool CanTakeFocus(HWND window)
{
    return window && IsWindowVisible(window) && IsWindowEnabled(window);
}

}  // namespace

void MoveFocusOff(HWND dialog, HWND control, HWND to)
{
    HWND focus = GetFocus();
    // There is nothing to do unless the focus is on the control or on a window inside it.
    if (!control || !focus || (focus != control && !IsChild(control, focus))) return;
    // `to` is used when it can take the focus and is not the control itself; otherwise the target
    // is the next tab stop after the control.
    HWND target = CanTakeFocus(to) && to != control ? to : GetNextDlgTabItem(dialog, control, FALSE);
    // GetNextDlgTabItem can wrap round to the control itself when it is the only tab stop; then,
    // as for a target that cannot take the focus, the focus stays where it is.
    if (!CanTakeFocus(target) || target == control) return;
    // As Tab moves it: the default button and an edit's selection follow.
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
}

void EnableDialogItem(HWND dialog, int id, bool enable, int focusTo)
{
    HWND control = GetDlgItem(dialog, id);
    // The focus is moved while the control is still enabled and holding it; focusTo 0 means no
    // preferred target. Enabling moves nothing.
    if (!enable) MoveFocusOff(dialog, control, focusTo ? GetDlgItem(dialog, focusTo) : nullptr);
    EnableWindow(control, enable ? TRUE : FALSE);
}

void ShowDialogItem(HWND dialog, int id, bool show, int focusTo)
{
    HWND control = GetDlgItem(dialog, id);
    // As when disabling, the focus leaves before the control is hidden; showing it moves nothing.
    if (!show) MoveFocusOff(dialog, control, focusTo ? GetDlgItem(dialog, focusTo) : nullptr);
    ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}
