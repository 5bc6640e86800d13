// Reading the changes of the focused control: each snapshot holds what its kind can
// change, and a change is read the way a screen reader reads it.
#include "platform/speech/control_changes.h"
#include "platform/speech/control_reading.h"
#include "platform/speech/date_fields.h"
#include "platform/speech/item_views.h"
#include "platform/speech/reader_words.h"
#include <commctrl.h>

namespace {

bool IsClass(HWND window, const WCHAR* name) { return lstrcmpiW(ClassName(window).c_str(), name) == 0; }

int Send(HWND window, UINT message, WPARAM w = 0, LPARAM l = 0)
{
    return static_cast<int>(SendMessageW(window, message, w, l));
}

bool IsButtonWithState(HWND control)
{
    if (!IsClass(control, TEXT("Button"))) return false;
    LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
           type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// The line of a text that holds position `at` (lines end at CR, LF or CR LF).
WString LineAt(const WString& text, size_t at)
{
    if (at > text.size()) at = text.size();
    size_t start = at;
    while (start > 0 && text[start - 1] != TEXT('\n') && text[start - 1] != TEXT('\r')) --start;
    size_t end = at;
    while (end < text.size() && text[end] != TEXT('\n') && text[end] != TEXT('\r')) ++end;
    return text.substr(start, end - start);
}

bool IsWordChar(WCHAR c) { return c != TEXT(' ') && c != TEXT('\t') && c != TEXT('\r') && c != TEXT('\n'); }

WString WordAt(const WString& text, size_t at)
{
    size_t end = at;
    while (end < text.size() && IsWordChar(text[end])) ++end;
    while (end < text.size() && (text[end] == TEXT(' ') || text[end] == TEXT('\t'))) ++end;
    return at < end ? text.substr(at, end - at) : WString();
}

bool OnlyBlanks(const WString& text)
{
    for (WCHAR c : text)
        if (c != TEXT(' ') && c != TEXT('\t') && c != TEXT('\r') && c != TEXT('\n')) return false;
    return true;
}

// A piece of text read aloud: one character by its name, a longer one as it is.
WString PieceUtterance(const WString& piece)
{
    if (piece.size() == 1 || (piece == TEXT("\r\n"))) return CharacterUtterance(piece, 0);
    if (OnlyBlanks(piece)) return ReaderText(ReaderWord::Blank);
    return piece;
}

WString LineUtterance(const WString& line) { return OnlyBlanks(line) ? ReaderText(ReaderWord::Blank) : line; }

void TakeEditState(HWND edit, ControlSnapshot& s)
{
    s.text = WindowText(edit);
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s.selStart), reinterpret_cast<LPARAM>(&s.selEnd));
}

bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

// A date picker: Left and Right read the field they reach ("day, 16"), Up and Down (and
// Home, End and the page keys, which take it to an end) its new value; any other change
// the whole value. The picker selects no field as it takes the focus.
std::vector<WString> DatePickerChange(const ControlSnapshot& before, ControlSnapshot& after, ReaderKey key)
{
    std::vector<WString> out;
    HWND picker = after.control;
    std::vector<DateField> fields = DateFieldsOf(DatePickerFormat(picker));
    int count = static_cast<int>(fields.size());
    after.field = before.field;
    after.fieldPress = before.fieldPress;
    bool sideways = key.virtualKey == VK_LEFT || key.virtualKey == VK_RIGHT;
    if (sideways && key.press != before.fieldPress && SameTime(before.time, after.time)) {
        after.fieldPress = key.press;
        after.field = NextDateField(before.field, count, key.virtualKey == VK_RIGHT);
        if (after.field < 0) out.push_back(after.text);
        else out.push_back(WString(ReaderText(fields[after.field].word)) + TEXT(", ") +
                           DateFieldText(fields[after.field], after.time));
        return out;
    }
    if (after.text == before.text && SameTime(before.time, after.time)) return out;
    int changed = ChangedDateField(fields, before.time, after.time, before.field);
    bool fieldKey = key.virtualKey == VK_UP || key.virtualKey == VK_DOWN || key.virtualKey == VK_HOME ||
                    key.virtualKey == VK_END || key.virtualKey == VK_PRIOR || key.virtualKey == VK_NEXT;
    if (fieldKey && changed >= 0) {
        after.field = changed;
        out.push_back(DateFieldText(fields[changed], after.time));
    } else if (!after.text.empty()) {
        out.push_back(after.text);
    }
    return out;
}

}  // namespace

ControlSnapshot TakeSnapshot(HWND control)
{
    ControlSnapshot s;
    s.control = control;
    if (!control) return s;
    if (IsClass(control, TEXT("Edit"))) {
        TakeEditState(control, s);
    } else if (IsClass(control, TEXT("ListBox"))) {
        s.count = Send(control, LB_GETCOUNT);
        bool multiple = GetWindowLongW(control, GWL_STYLE) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL);
        s.item = Send(control, multiple ? LB_GETCARETINDEX : LB_GETCURSEL);
        if (multiple && s.item >= 0 && s.item < s.count) s.selected = Send(control, LB_GETSEL, s.item) > 0;
        if (s.item >= 0 && s.item < s.count) s.text = ControlValue(control);
    } else if (IsClass(control, TEXT("ComboBox"))) {
        s.count = Send(control, CB_GETCOUNT);
        s.item = Send(control, CB_GETCURSEL);
        if (HWND edit = ComboEdit(control)) TakeEditState(edit, s);
        else s.text = WindowText(control);
    } else if (IsClass(control, TEXT("SysListView32"))) {
        s.count = Send(control, LVM_GETITEMCOUNT);
        s.item = ListViewCaret(control);
        s.text = ListViewValue(control);
    } else if (IsClass(control, TEXT("SysTreeView32"))) {
        HTREEITEM caret = TreeCaret(control);
        s.treeItem = reinterpret_cast<LPARAM>(caret);
        s.expansion = TreeExpansion(control, caret);
        s.text = TreeItemUtterance(control, caret);
    } else if (IsClass(control, TEXT("SysDateTimePick32"))) {
        s.text = ControlValue(control);
        SendMessageW(control, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&s.time));
    } else if (IsClass(control, TEXT("SysTabControl32"))) {
        s.count = Send(control, TCM_GETITEMCOUNT);
        s.item = Send(control, TCM_GETCURSEL);
    } else if (IsClass(control, TEXT("msctls_trackbar32"))) {
        s.item = Send(control, TBM_GETPOS);
    } else if (IsClass(control, TEXT("msctls_hotkey32"))) {
        s.text = ControlValue(control);
    } else if (IsButtonWithState(control)) {
        s.check = SendMessageW(control, BM_GETCHECK, 0, 0);
    }
    if (IsClass(control, TEXT("SysListView32")) || IsClass(control, TEXT("ComboBox")) || IsClass(control, TEXT("Edit")))
        s.name = FileDialogFolder(control);
    return s;
}

std::vector<WString> EditChange(const WString& oldText, DWORD oldStart, DWORD oldEnd, const WString& newText,
                                DWORD newStart, DWORD newEnd, ReaderKey key, bool multiLine, const WString* shownLine)
{
    std::vector<WString> out;
    if (oldText != newText) {
        // Typing over a selection replaces it: what stands where it stood is what was typed.
        if (oldEnd > oldStart && oldEnd <= oldText.size()) {
            size_t kept = oldText.size() - (oldEnd - oldStart);
            if (newText.size() > kept && newText.compare(0, oldStart, oldText, 0, oldStart) == 0 &&
                newText.compare(newText.size() - (oldText.size() - oldEnd), WString::npos, oldText, oldEnd,
                                WString::npos) == 0) {
                out.push_back(PieceUtterance(newText.substr(oldStart, newText.size() - kept)));
                return out;
            }
        }
        size_t prefix = 0;
        while (prefix < oldText.size() && prefix < newText.size() && oldText[prefix] == newText[prefix]) ++prefix;
        size_t suffix = 0;
        while (suffix < oldText.size() - prefix && suffix < newText.size() - prefix &&
               oldText[oldText.size() - 1 - suffix] == newText[newText.size() - 1 - suffix])
            ++suffix;
        WString removed = oldText.substr(prefix, oldText.size() - prefix - suffix);
        WString inserted = newText.substr(prefix, newText.size() - prefix - suffix);
        // Typed or pasted text is echoed; text deleted is read as it goes.
        if (!inserted.empty()) out.push_back(PieceUtterance(inserted));
        else if (!removed.empty()) out.push_back(PieceUtterance(removed));
        return out;
    }
    if (newStart == oldStart && newEnd == oldEnd) return out;
    size_t size = newText.size();
    if (newStart > size) newStart = static_cast<DWORD>(size);
    if (newEnd > size) newEnd = static_cast<DWORD>(size);
    if (newEnd > newStart) {
        // A selection made or grown: what it takes in (all of it for Ctrl+A).
        DWORD from = newStart, to = newEnd;
        if (oldEnd > oldStart && newStart == oldStart && newEnd > oldEnd) from = oldEnd;
        else if (oldEnd > oldStart && newEnd == oldEnd && newStart < oldStart) to = oldStart;
        out.push_back(PieceUtterance(newText.substr(from, to - from)) + TEXT(", ") +
                      ReaderText(ReaderWord::Selected));
        return out;
    }
    // The caret moved: the line for Up, Down, Home, End and the page keys; the word
    // for Ctrl with the arrows; else the character reached.
    switch (key.virtualKey) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
        out.push_back(LineUtterance(!multiLine ? newText : shownLine ? *shownLine : LineAt(newText, newStart)));
        break;
    default:
        if (key.ctrl && (key.virtualKey == VK_LEFT || key.virtualKey == VK_RIGHT)) {
            WString word = WordAt(newText, newStart);
            out.push_back(word.empty() ? WString(ReaderText(ReaderWord::Blank)) : word);
        } else {
            out.push_back(CharacterUtterance(newText, newStart));
        }
    }
    return out;
}

std::vector<WString> ChangeUtterances(const ControlSnapshot& before, ControlSnapshot& after, ReaderKey key)
{
    std::vector<WString> out;
    HWND control = after.control;
    if (!control || before.control != control) return out;
    // A file dialog that has gone to another folder (Enter on a folder's name): the folder
    // is said, or the file list read anew.
    if (after.name != before.name && !after.name.empty()) {
        HWND lookIn = FileDialogFolderBox(control);
        out.push_back(FocusUtterance(IsClass(control, TEXT("SysListView32")) || !lookIn ? control : lookIn));
        return out;
    }
    if (IsClass(control, TEXT("Edit"))) {
        bool multiLine = GetWindowLongW(control, GWL_STYLE) & ES_MULTILINE;
        WString shown = multiLine ? EditCaretLine(control) : WString();
        return EditChange(before.text, before.selStart, before.selEnd, after.text, after.selStart, after.selEnd, key,
                          multiLine, multiLine ? &shown : nullptr);
    }
    if (IsClass(control, TEXT("ListBox"))) {
        // The item under the caret selected or let go, in a list of several choices: its
        // new state alone (its text holds the state too, so it is looked at first).
        bool sameItem = after.item == before.item && after.count == before.count;
        if (sameItem && after.selected != before.selected && after.selected >= 0 && before.selected >= 0)
            out.push_back(ReaderText(after.selected ? ReaderWord::Selected : ReaderWord::NotSelected));
        else if ((after.item != before.item || after.text != before.text) && !after.text.empty())
            out.push_back(after.text);
        return out;
    }
    if (IsClass(control, TEXT("ComboBox"))) {
        // Typing in a combo box's edit reads as in any edit; a choice from its list whole.
        if (after.item == before.item && ComboEdit(control))
            return EditChange(before.text, before.selStart, before.selEnd, after.text, after.selStart, after.selEnd,
                              key, false);
        if (after.item != before.item || after.text != before.text) {
            WString value = ControlValue(control);
            if (!value.empty()) out.push_back(value);
        }
        return out;
    }
    if (IsClass(control, TEXT("SysListView32"))) {
        if (after.text != before.text && !after.text.empty()) out.push_back(after.text);
        return out;
    }
    if (IsClass(control, TEXT("SysTreeView32"))) {
        // Another item whole; the same one opened or closed by its new state.
        if (after.treeItem == before.treeItem && after.expansion != before.expansion && after.expansion >= 0)
            out.push_back(ReaderText(after.expansion ? ReaderWord::Expanded : ReaderWord::Collapsed));
        else if ((after.treeItem != before.treeItem || after.text != before.text) && !after.text.empty())
            out.push_back(after.text);
        return out;
    }
    if (IsClass(control, TEXT("SysDateTimePick32"))) return DatePickerChange(before, after, key);
    if (IsClass(control, TEXT("SysTabControl32"))) {
        if (after.item != before.item && after.item >= 0)
            out.push_back(ControlName(control) + TEXT(", ") + ReaderPosition(after.item + 1, after.count));
        return out;
    }
    if (after.check != before.check && after.check >= 0) {
        out.push_back(ReaderText(after.check == BST_CHECKED         ? ReaderWord::Checked
                                 : after.check == BST_INDETERMINATE ? ReaderWord::HalfChecked
                                                                    : ReaderWord::NotChecked));
        return out;
    }
    if (after.item != before.item || after.text != before.text) {
        WString value = ControlValue(control);
        if (!value.empty()) out.push_back(value);
    }
    return out;
}
