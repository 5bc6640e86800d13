// List view and tree view items read from the messages every such control answers.
#include "platform/speech/item_views.h"
#include "platform/speech/control_reading.h"
#include "platform/speech/reader_words.h"

namespace {

// Both IDs are looked up with GetDlgItem on the root dialog, and the shell view must be present
// before the "Look in" box is used.
const int kLookInBox = 0x471;   // a file dialog's "Look in" box (cmb2)
const int kShellView = 0x461;   // and the shell's view of the folder (lst2)

// The comparison ignores case, so a class name matches whatever case the system reports it in.
bool IsClass(HWND window, const WCHAR* name) { return lstrcmpiW(ClassName(window).c_str(), name) == 0; }

// Reads column 0 only; the buffer starts zeroed, so a failed query returns empty, and the control
// cuts longer texts to 511 characters.
WString ListViewItemText(HWND list, int item)
{
    WCHAR text[512] = {0};
    LVITEMW row = {};
    row.iSubItem = 0;
    row.pszText = text;
    row.cchTextMax = 512;
    SendMessageW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&row));
    return text;
}

// The message returns null when there is no item in that direction, and that null ends each walk
// in TreeItemUtterance.
HTREEITEM TreeNext(HWND tree, HTREEITEM item, UINT how)
{
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

// Empty parts are skipped, so the result never has a leading or doubled ", ": appending "" and
// then "3 of 5" to "" gives "3 of 5".
void Append(WString& out, const WString& part)
{
    if (part.empty()) return;
    if (!out.empty()) out += TEXT(", ");
    out += part;
}

}  // namespace

int ListViewCaret(HWND list)
{
    // A start of -1 searches from the first item; the result is -1 when no item has the focus.
    return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

WString ListViewValue(HWND list)
{
    int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    if (count <= 0) return WString();
    int at = ListViewCaret(list);
    // A list of 4 items with no focused item reads "4 items"; an empty list reads nothing.
    if (at < 0 || at >= count) return ReaderItemCount(count);
    WString value = ListViewItemText(list, at);
    // "not selected" is added only in multi-selection lists, for example "name, not selected, 2 of
    // 5".
    bool single = GetWindowLongW(list, GWL_STYLE) & LVS_SINGLESEL;
    if (!single && !(SendMessageW(list, LVM_GETITEMSTATE, at, LVIS_SELECTED) & LVIS_SELECTED))
        Append(value, ReaderText(ReaderWord::NotSelected));
    Append(value, ReaderPosition(at + 1, count));
    return value;
}

HWND FileDialogFolderBox(HWND control)
{
    HWND dialog = GetAncestor(control, GA_ROOT);
    if (!dialog || !IsClass(dialog, TEXT("#32770"))) return nullptr;
    HWND view = GetDlgItem(dialog, kShellView);
    // The shell view check keeps other dialogs that have a control with the same ID from counting
    // as a file dialog.
    if (!view || !IsClass(view, TEXT("SHELLDLL_DefView"))) return nullptr;
    return GetDlgItem(dialog, kLookInBox);
}

WString FileDialogFolder(HWND control)
{
    HWND lookIn = FileDialogFolderBox(control);
    return lookIn ? WindowText(lookIn) : WString();
}

HTREEITEM TreeCaret(HWND tree) { return TreeNext(tree, nullptr, TVGN_CARET); }

int TreeExpansion(HWND tree, HTREEITEM item)
{
    if (!item) return -1;
    TVITEMW info = {};
    info.mask = TVIF_CHILDREN | TVIF_STATE;
    info.hItem = item;
    info.stateMask = TVIS_EXPANDED;
    if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info))) return -1;
    // An item counts as having children if either its cChildren field is nonzero or it really has
    // a first child; otherwise it gets -1, not collapsed.
    if (info.cChildren == 0 && !TreeNext(tree, item, TVGN_CHILD)) return -1;
    return (info.state & TVIS_EXPANDED) ? 1 : 0;
}

WString TreeItemUtterance(HWND tree, HTREEITEM item)
{
    if (!item) return WString();
    WCHAR text[512] = {0};
    TVITEMW info = {};
    info.mask = TVIF_TEXT;
    info.hItem = item;
    info.pszText = text;
    info.cchTextMax = 512;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info));
    WString out = text;
    int expansion = TreeExpansion(tree, item);
    if (expansion >= 0) Append(out, ReaderText(expansion ? ReaderWord::Expanded : ReaderWord::Collapsed));
    // position is 1 plus the previous siblings; count starts from position and adds the next
    // siblings; level is 1 plus the ancestors. Third of five items under a top item: "name,
    // collapsed, 3 of 5, level 2".
    int position = 1, count = 1, level = 1;
    for (HTREEITEM i = TreeNext(tree, item, TVGN_PREVIOUS); i; i = TreeNext(tree, i, TVGN_PREVIOUS)) ++position;
    count = position;
    for (HTREEITEM i = TreeNext(tree, item, TVGN_NEXT); i; i = TreeNext(tree, i, TVGN_NEXT)) ++count;
    for (HTREEITEM i = TreeNext(tree, item, TVGN_PARENT); i; i = TreeNext(tree, i, TVGN_PARENT)) ++level;
    Append(out, ReaderPosition(position, count));
    Append(out, ReaderLevel(level));
    return out;
}
