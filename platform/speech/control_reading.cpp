// Reading a control as a screen reader does, from its class, style, texts and the
// messages every common control answers.
#include "platform/speech/control_reading.h"
#include "platform/key_names.h"
#include "platform/speech/date_fields.h"
#include "platform/speech/item_views.h"
#include "platform/speech/reader_words.h"
#include <commctrl.h>

namespace {

// Gives the style bits as a LONG; each caller masks out the part it tests.
LONG StyleOf(HWND window) { return GetWindowLongW(window, GWL_STYLE); }

// Matches the class name without regard to case, read through ClassName's 64-character buffer.
bool IsClass(HWND window, const WCHAR* name) { return lstrcmpiW(ClassName(window).c_str(), name) == 0; }

// BS_TYPEMASK keeps only the button's type, so other style flags set beside BS_AUTOCHECKBOX still
// compare equal to it.
LONG ButtonType(HWND button) { return StyleOf(button) & BS_TYPEMASK; }

// Counts two-state and three-state check boxes, manual or automatic; a window of another class is
// rejected whatever its style type reads.
bool IsCheckBox(HWND control)
{
    LONG type = ButtonType(control);
    return IsClass(control, TEXT("Button")) &&
           (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE);
}

bool IsRadio(HWND control)
{
    LONG type = ButtonType(control);
    return IsClass(control, TEXT("Button")) && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
}

// A group box is told apart because ControlName does not take its caption as its own name and
// ControlKind reads it as a grouping.
bool IsGroupBox(HWND control) { return IsClass(control, TEXT("Button")) && ButtonType(control) == BS_GROUPBOX; }

// A static that shows text (not an icon, bitmap or frame).
bool IsTextStatic(HWND control)
{
    // The class is tested first because SS_ type values only mean something for a Static.
    if (!IsClass(control, TEXT("Static"))) return false;
    // Only text layouts pass; icons, bitmaps, frames and rectangles fall out, so a picture before
    // a control is never taken for its label.
    LONG type = StyleOf(control) & SS_TYPEMASK;
    return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
           type == SS_LEFTNOWORDWRAP;
}

// One class name and the word said for it; ControlKind takes the first row whose name matches
// without regard to case.
struct KindRow {
    const WCHAR* className;
    ReaderWord word;
};

// Buttons are not listed, since ControlKind decides them by style first; Edit and RichEdit20W both
// read as an edit, ListBox and SysListView32 both as a list.
const KindRow kKinds[] = {
    {TEXT("Edit"), ReaderWord::Edit},
    {TEXT("RichEdit20W"), ReaderWord::Edit},
    {TEXT("ListBox"), ReaderWord::List},
    {TEXT("SysListView32"), ReaderWord::List},
    {TEXT("ComboBox"), ReaderWord::ComboBox},
    {TEXT("SysTabControl32"), ReaderWord::Tab},
    {TEXT("msctls_trackbar32"), ReaderWord::Slider},
    {TEXT("msctls_hotkey32"), ReaderWord::HotKey},
    {TEXT("SysDateTimePick32"), ReaderWord::DateTime},
    {TEXT("msctls_updown32"), ReaderWord::SpinButton},
    {TEXT("msctls_progress32"), ReaderWord::ProgressBar},
    {TEXT("SysTreeView32"), ReaderWord::TreeView},
    {TEXT("Static"), ReaderWord::Text},
    {TEXT("#32770"), ReaderWord::Dialog},
};

// An item's text of a list box or a combo box, by the pair of messages its class answers.
WString ItemText(HWND control, UINT lengthMessage, UINT textMessage, int index)
{
    // The length comes first so that the buffer is sized to it plus the terminator; a zero or
    // error length returns empty text without asking for the text.
    LRESULT length = SendMessageW(control, lengthMessage, index, 0);
    if (length <= 0) return WString();   // LB_ERR and CB_ERR are negative
    WString text(static_cast<size_t>(length) + 1, 0);
    LRESULT got = SendMessageW(control, textMessage, index, reinterpret_cast<LPARAM>(&text[0]));
    // The text message returns the count it copied, so the string is cut to that, dropping the
    // terminator, or to empty on an error.
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

WString ListItem(HWND list, int index) { return ItemText(list, LB_GETTEXTLEN, LB_GETTEXT, index); }

WString ComboItem(HWND combo, int index) { return ItemText(combo, CB_GETLBTEXTLEN, CB_GETLBTEXT, index); }

// The label is read into a 256-character buffer, so a longer one is cut; a failed TCM_GETITEMW
// gives empty text, and '&' marks are removed as for a button.
WString TabItem(HWND tabs, int index)
{
    WCHAR text[256] = {0};
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 256;
    if (!SendMessageW(tabs, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item))) return WString();
    return WithoutMnemonics(text);
}

WString ListValue(HWND list)
{
    int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    // An empty list, or an error count, has no value at all.
    if (count <= 0) return WString();
    // A list with several selections is read at its caret item, the one the user is on; a
    // single-selection list is read at its current selection.
    bool multiple = StyleOf(list) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL);
    int at = static_cast<int>(SendMessageW(list, multiple ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0));
    // With no current item the count alone is read, through ReaderItemCount.
    if (at < 0 || at >= count) return ReaderItemCount(count);
    WString value = ListItem(list, at) + TEXT(", ");
    // In a list of several choices, an item the caret reaches unselected says so.
    if (multiple && SendMessageW(list, LB_GETSEL, at, 0) <= 0)
        value += WString(ReaderText(ReaderWord::NotSelected)) + TEXT(", ");
    // The position is 1-based: index 2 in a list of 5 gives ReaderPosition(3, 5).
    return value + ReaderPosition(at + 1, count);
}

WString HotKeyValue(HWND control)
{
    // HKM_GETHOTKEY packs the virtual key into the low byte of its low word and the HOTKEYF_ flags
    // into the high byte.
    LRESULT keys = SendMessageW(control, HKM_GETHOTKEY, 0, 0);
    UINT key = LOBYTE(LOWORD(keys)), modifiers = HIBYTE(LOWORD(keys));
    // With no key the value is the none word, whatever modifier flags are set.
    if (!key) return ReaderText(ReaderWord::None);
    // Each key as its key cap says it: the control here reports no extended-key flag, and
    // the system's key names are X's ("KP_Left" for Left).
    WString text;
    // Each part adds its name and a '+'; a key with neither a key-cap name nor a system name is
    // left out altogether.
    auto part = [&](UINT virtualKey) {
        WString name = KeyCapName(virtualKey);
        if (name.empty()) {
            WCHAR system[64] = {0};
            // GetKeyNameTextW takes the scan code in bits 16 to 23, hence the shift; no
            // extended-key bit is set.
            LONG scan = static_cast<LONG>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
            if (GetKeyNameTextW(scan, system, 64) <= 0) return;
            name = system;
        }
        text += name;
        text += TEXT("+");
    };
    // The modifiers come in a fixed order, Ctrl, Shift, then Alt, before the key itself, whatever
    // order the user pressed them in.
    if (modifiers & HOTKEYF_CONTROL) part(VK_CONTROL);
    if (modifiers & HOTKEYF_SHIFT) part(VK_SHIFT);
    if (modifiers & HOTKEYF_ALT) part(VK_MENU);
    part(key);
    // Drops the '+' the last part left behind.
    if (!text.empty()) text.pop_back();
    return text;
}

// The picker's own text, as it shows it; else its time in its format.
WString DateTimeValue(HWND control)
{
    WString shown = WindowText(control);
    if (!shown.empty()) return shown;
    SYSTEMTIME time = {};
    // When the picker has no valid time to give, the value read is the none word.
    if (SendMessageW(control, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) != GDT_VALID)
        return ReaderText(ReaderWord::None);
    WString text;
    // Each field of the format the style selects is formatted alone and joined by spaces, so
    // literal separators between fields are not read.
    for (const DateField& field : DateFieldsOf(DatePickerFormat(control))) {
        if (!text.empty()) text += TEXT(" ");
        text += DateFieldText(field, time);
    }
    return text;
}

// Joins with ", " and skips empty parts, so a missing name or value leaves no stray comma: "OK",
// "" and "button" give "OK, button".
void Append(WString& out, const WString& part)
{
    if (part.empty()) return;
    if (!out.empty()) out += TEXT(", ");
    out += part;
}

}  // namespace

WString WindowText(HWND window)
{
    // The buffer is sized from the reported length, then cut to the count GetWindowTextW actually
    // copied.
    int length = GetWindowTextLengthW(window);
    if (length <= 0) return WString();
    WString text(static_cast<size_t>(length) + 1, 0);
    int got = GetWindowTextW(window, &text[0], length + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

WString ClassName(HWND window)
{
    // A longer class name comes back cut to 63 characters; a failed call leaves the zeroed buffer,
    // an empty name.
    WCHAR name[64] = {0};
    GetClassNameW(window, name, 64);
    return name;
}

// A single '&' is dropped and a doubled one becomes one: "Save && &Quit" gives "Save & Quit".
WString WithoutMnemonics(const WString& text)
{
    WString out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == TEXT('&')) {
            // A lone '&' at the very end is dropped as well.
            if (i + 1 < text.size() && text[i + 1] == TEXT('&')) out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

WString CharacterUtterance(const WString& text, size_t at)
{
    // A position past the end, or on a line break, reads as blank, as an empty line or the end of
    // the text does.
    if (at >= text.size() || text[at] == TEXT('\r') || text[at] == TEXT('\n')) return ReaderText(ReaderWord::Blank);
    if (text[at] == TEXT(' ') || text[at] == TEXT('\t')) return ReaderText(ReaderWord::Space);
    return text.substr(at, 1);
}

// Looks only among the combo box's direct children, taking the first Edit; a combo box without one
// gives null.
HWND ComboEdit(HWND combo) { return FindWindowExW(combo, nullptr, TEXT("Edit"), nullptr); }

// Only an Edit whose parent is a ComboBox is replaced, so the focus, the snapshot and the change
// comparison all use the combo box.
HWND ReportedControl(HWND focus)
{
    HWND parent = GetParent(focus);
    if (parent && IsClass(focus, TEXT("Edit")) && IsClass(parent, TEXT("ComboBox"))) return parent;
    return focus;
}

WString ControlName(HWND control)
{
    // A button's own caption wins; a group box, or a button with no text, falls through to the
    // searches below.
    if (IsClass(control, TEXT("Button")) && !IsGroupBox(control)) {
        WString own = WithoutMnemonics(WindowText(control));
        if (!own.empty()) return own;
    }
    // A tab strip is named by its current page's label; with no current page it falls through to
    // the label search.
    if (IsClass(control, TEXT("SysTabControl32"))) {
        int current = static_cast<int>(SendMessageW(control, TCM_GETCURSEL, 0, 0));
        if (current >= 0) return TabItem(control, current);
    }
    // A static names itself, even when empty; no label is looked for.
    if (IsClass(control, TEXT("Static"))) return WithoutMnemonics(WindowText(control));
    if (IsClass(control, TEXT("SysListView32"))) {
        // A list view for which FileDialogFolder finds a folder is named by that folder.
        WString folder = FileDialogFolder(control);
        if (!folder.empty()) return folder;
    }
    // A combo box inside a ComboBoxEx32 is labelled as the outer box.
    HWND parent = GetParent(control);
    if (parent && IsClass(parent, TEXT("ComboBoxEx32"))) control = parent;
    // The label: the nearest window before it that is shown, when that is a static text.
    // Shown by its own style: a dialog sets its first focus before it is itself shown.
    for (HWND before = GetWindow(control, GW_HWNDPREV); before; before = GetWindow(before, GW_HWNDPREV)) {
        // Hidden siblings are passed over, so a hidden window between a label and its control does
        // not hide the label.
        if (!(StyleOf(before) & WS_VISIBLE)) continue;
        if (IsTextStatic(before)) return WithoutMnemonics(WindowText(before));
        // The first visible sibling that is not a text static ends the search: a control after a
        // button or an edit gets no label.
        break;
    }
    return WString();
}

WString ControlKind(HWND control)
{
    // One class covers push buttons, check boxes, radio buttons and group boxes, so the style
    // decides; any other button type reads as a button.
    if (IsClass(control, TEXT("Button"))) {
        if (IsCheckBox(control)) return ReaderText(ReaderWord::CheckBox);
        if (IsRadio(control)) return ReaderText(ReaderWord::RadioButton);
        if (IsGroupBox(control)) return ReaderText(ReaderWord::Grouping);
        return ReaderText(ReaderWord::Button);
    }
    WString name = ClassName(control);
    for (const KindRow& row : kKinds)
        if (lstrcmpiW(name.c_str(), row.className) == 0) return ReaderText(row.word);
    // A class not in the table reads as a window only when it is top-level (no parent, or no
    // WS_CHILD); a child of unknown class has no kind word.
    if (!GetParent(control) || (StyleOf(control) & WS_CHILD) == 0) return ReaderText(ReaderWord::Window);
    return WString();
}

std::vector<WString> ControlStates(HWND control)
{
    std::vector<WString> states;
    // Any check state other than checked or indeterminate reads as not checked.
    if (IsCheckBox(control) || IsRadio(control)) {
        LRESULT check = SendMessageW(control, BM_GETCHECK, 0, 0);
        states.push_back(ReaderText(check == BST_CHECKED         ? ReaderWord::Checked
                                    : check == BST_INDETERMINATE ? ReaderWord::HalfChecked
                                                                 : ReaderWord::NotChecked));
    }
    if (!IsWindowEnabled(control)) states.push_back(ReaderText(ReaderWord::Unavailable));
    // The edit states are read for the Edit class only, so a RichEdit20W reports none of them.
    if (IsClass(control, TEXT("Edit"))) {
        LONG style = StyleOf(control);
        if (style & ES_READONLY) states.push_back(ReaderText(ReaderWord::ReadOnly));
        if (style & ES_MULTILINE) states.push_back(ReaderText(ReaderWord::MultiLine));
        if (style & ES_PASSWORD) states.push_back(ReaderText(ReaderWord::Protected));
    }
    return states;
}

WString EditCaretLine(HWND edit)
{
    DWORD start = 0, end = 0;
    // The selection's end stands for the caret, so with a selection the line holding its end is
    // read.
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // EM_LINEFROMCHAR and EM_LINEINDEX count lines as the edit wraps them, so a wrapped paragraph
    // is read one shown line at a time.
    int line = static_cast<int>(SendMessageW(edit, EM_LINEFROMCHAR, end, 0));
    int first = static_cast<int>(SendMessageW(edit, EM_LINEINDEX, line, 0));
    if (first < 0) return WString();
    int length = static_cast<int>(SendMessageW(edit, EM_LINELENGTH, first, 0));
    WString text = WindowText(edit);
    // The whole window text is cut by index; a line start beyond it gives empty text.
    if (static_cast<size_t>(first) > text.size()) return WString();
    WString shown = text.substr(static_cast<size_t>(first), static_cast<size_t>(length > 0 ? length : 0));
    // A wrapped line keeps the blank it was broken at, which is not read.
    while (!shown.empty() && (shown.back() == TEXT(' ') || shown.back() == TEXT('\r') || shown.back() == TEXT('\n')))
        shown.pop_back();
    return shown;
}

WString ControlValue(HWND control)
{
    if (IsClass(control, TEXT("Edit"))) {
        // A password edit's text is never read.
        if (StyleOf(control) & ES_PASSWORD) return WString();
        // A multi-line edit is read at its caret's line, as the user reads it line by line.
        if (!(StyleOf(control) & ES_MULTILINE)) return WindowText(control);
        // A line holding only spaces and tabs reads as blank when the edit has any text at all; an
        // empty edit gives an empty value, so nothing is said.
        WString line = EditCaretLine(control);
        bool blank = true;
        for (WCHAR c : line)
            if (c != TEXT(' ') && c != TEXT('\t')) blank = false;
        if (blank && GetWindowTextLengthW(control) > 0) return ReaderText(ReaderWord::Blank);
        return line;
    }
    if (IsClass(control, TEXT("ListBox"))) return ListValue(control);
    if (IsClass(control, TEXT("ComboBox"))) {
        // An editable combo box reads what is typed in its edit; one without an edit reads its
        // current item, and with none chosen its window text.
        if (HWND edit = ComboEdit(control)) return WindowText(edit);
        int current = static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0));
        if (current >= 0) return ComboItem(control, current);
        return WindowText(control);
    }
    if (IsClass(control, TEXT("SysListView32"))) return ListViewValue(control);
    if (IsClass(control, TEXT("SysTreeView32"))) return TreeItemUtterance(control, TreeCaret(control));
    if (IsClass(control, TEXT("SysTabControl32"))) {
        int current = static_cast<int>(SendMessageW(control, TCM_GETCURSEL, 0, 0));
        int count = static_cast<int>(SendMessageW(control, TCM_GETITEMCOUNT, 0, 0));
        // The value is only the page's position, 1-based: page 0 of 4 gives position 1 of 4; its
        // label is already the name.
        return current >= 0 ? ReaderPosition(current + 1, count) : WString();
    }
    if (IsClass(control, TEXT("msctls_trackbar32")))
        return ReaderNumber(static_cast<int>(SendMessageW(control, TBM_GETPOS, 0, 0)));
    if (IsClass(control, TEXT("msctls_hotkey32"))) return HotKeyValue(control);
    if (IsClass(control, TEXT("SysDateTimePick32"))) return DateTimeValue(control);
    if (IsClass(control, TEXT("msctls_progress32")))
        return ReaderNumber(static_cast<int>(SendMessageW(control, PBM_GETPOS, 0, 0)));
    return WString();
}

WString FocusUtterance(HWND control)
{
    WString out;
    WString kind = ControlKind(control);
    // A window read as itself is named by its caption.
    if (kind == ReaderText(ReaderWord::Window) || kind == ReaderText(ReaderWord::Dialog))
        Append(out, WindowText(control));
    else
        Append(out, ControlName(control));
    Append(out, kind);
    for (const WString& state : ControlStates(control)) Append(out, state);
    Append(out, ControlValue(control));
    return out;
}

WString CaptionUtterance(HWND root)
{
    // The dialog word follows the caption; with an empty caption Append gives the word alone.
    WString out = WindowText(root);
    if (IsClass(root, TEXT("#32770"))) Append(out, ReaderText(ReaderWord::Dialog));
    return out;
}

WString MessageBoxText(HWND root)
{
    if (!IsClass(root, TEXT("#32770"))) return WString();
    // The text is read only when the child with id 0xFFFF is a text static; any other such child
    // gives empty text.
    HWND text = GetDlgItem(root, 0xFFFF);
    return text && IsTextStatic(text) ? WindowText(text) : WString();
}

WString MenuItemUtterance(HMENU menu, UINT item, UINT flags)
{
    // A null menu, or the 0xFFFF flags WM_MENUSELECT gives as the menu closes, reads nothing.
    if (!menu || (flags == 0xFFFF)) return WString();
    WCHAR text[512] = {0};
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU;
    info.dwTypeData = text;
    // One less than the buffer, leaving room for the terminator.
    info.cch = 511;
    // For a popup entry `item` is a position in the menu, otherwise a command id, so the
    // by-position argument follows MF_POPUP.
    if (!GetMenuItemInfoW(menu, item, (flags & MF_POPUP) ? TRUE : FALSE, &info)) return WString();
    if (info.fType & MFT_SEPARATOR) return WString();
    WString label = text, accelerator;
    // The accelerator follows a tab in the item's text: "Open\tCtrl+O" splits into the label
    // "Open" and the accelerator "Ctrl+O".
    size_t tab = label.find(TEXT('\t'));
    if (tab != WString::npos) {
        accelerator = label.substr(tab + 1);
        label.resize(tab);
    }
    WString out = WithoutMnemonics(label);
    // A label that is empty once its '&' marks are gone reads nothing, accelerator included.
    if (out.empty()) return WString();
    Append(out, accelerator);
    if (info.hSubMenu) Append(out, ReaderText(ReaderWord::Submenu));
    if (info.fState & MFS_CHECKED) Append(out, ReaderText(ReaderWord::Checked));
    if (info.fState & (MFS_DISABLED | MFS_GRAYED)) Append(out, ReaderText(ReaderWord::Unavailable));
    return out;
}
