// The focus reader's readings: what an edit's keys say (a table of texts, carets and
// keys), what each kind of control reads as (name by its label or own text, kind,
// state, value), menu items, the French words, the READ line, and the reader itself
// hearing a focus move, a list change the program notifies and the popup menus of
// every kind of window.
#include "gtest_win.h"
#include <windows.h>
#include <commctrl.h>
#include <functional>
#include <string>
#include <vector>
#include "platform/speech/control_changes.h"
#include "platform/speech/control_reading.h"
#include "platform/speech/focus_reader.h"
#include "platform/speech/reader_words.h"
#include "platform/speech/transcript.h"
#include "unit/support/speech_transcript.h"

namespace {

std::string U8(const WString& text) { return WideToUtf8(text); }

// Takes the thread's messages for a while, as the program's loop would.
void Pump()
{
    // The wait is a fixed 300 ms, polled every 10 ms, rather than until the queue is empty, so
    // messages posted while it runs are still dispatched before the transcript is read.
    DWORD until = GetTickCount() + 300;
    MSG msg;
    while (GetTickCount() < until) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(10);
    }
}

// The texts of the transcript's READ lines, from the `from`th on.
std::vector<std::string> Reads(const WString& transcript, size_t from = 0)
{
    std::vector<std::string> reads;
    // Only lines that start with READ and a tab count; substr(5) cuts off those five characters.
    for (const std::string& line : SplitLines(ReadWholeFile(transcript)))
        if (line.rfind("READ\t", 0) == 0) reads.push_back(line.substr(5));
    // from is clamped to the count, so asking from past the end gives an empty list instead of an
    // erase beyond it.
    reads.erase(reads.begin(), reads.begin() + static_cast<std::ptrdiff_t>(from < reads.size() ? from : reads.size()));
    return reads;
}

std::string Joined(const std::vector<WString>& lines)
{
    std::string out;
    // The separator is chosen by whether out is still empty. So one piece comes back alone, none
    // gives the empty string the nothing-moved row expects, and empty leading pieces add no
    // separator.
    for (const WString& line : lines) out += (out.empty() ? "" : " | ") + U8(line);
    return out;
}

// One row of the edit table holds the text and selection before and after a key, the key and its
// Ctrl state, whether the edit is multi-line, and the words expected. Offsets count characters,
// with each \r\n counting as two: in the down-a-line row, caret 6 is the w of two.
struct EditCase {
    const char* what;
    const char* before;
    DWORD beforeStart, beforeEnd;
    const char* after;
    DWORD afterStart, afterEnd;
    WORD key;
    bool ctrl;
    bool multiLine;
    const char* said;
};

// Some rows are ones where the text alone would not tell. In the doubled-letter row both a's look
// alike, so the old caret at 2 shows that the a at index 1 went. In the first-digit row a prefix
// compare finds 1 unchanged, yet the typed 1 is said. Shift+right from 0-1 to 0-2 says only the
// newly covered e, and ctrl+right reads the word at the new caret with its trailing blank.
const EditCase kEditCases[] = {
    {"a typed letter", "ab", 2, 2, "abc", 3, 3, 'C', false, false, "c"},
    {"a typed blank", "ab", 2, 2, "ab ", 3, 3, VK_SPACE, false, false, "space"},
    {"a letter typed inside", "ac", 1, 1, "abc", 2, 2, 'B', false, false, "b"},
    {"backspace", "abc", 3, 3, "ab", 2, 2, VK_BACK, false, false, "c"},
    {"delete", "abc", 0, 0, "bc", 0, 0, VK_DELETE, false, false, "a"},
    {"a doubled letter deleted", "aab", 2, 2, "ab", 1, 1, VK_BACK, false, false, "a"},
    {"a paste", "ab", 2, 2, "ab hello", 8, 8, 'V', true, false, " hello"},
    {"a selection typed over", "abc", 0, 3, "x", 1, 1, 'X', false, false, "x"},
    {"a selected time typed over with its first digit", "1:18", 0, 4, "1", 1, 1, '1', false, false, "1"},
    {"a selected address typed over with its first letter", "http://a/b", 0, 10, "h", 1, 1, 'H', false, false, "h"},
    {"the end of a text typed over with its own start", "abcabc", 3, 6, "abca", 4, 4, 'A', false, false, "a"},
    {"a selection deleted", "abcdef", 1, 3, "adef", 1, 1, VK_BACK, false, false, "bc"},
    {"left", "abc", 2, 2, "abc", 1, 1, VK_LEFT, false, false, "b"},
    {"right to the end", "abc", 2, 2, "abc", 3, 3, VK_RIGHT, false, false, "blank"},
    {"right onto a blank", "a b", 0, 0, "a b", 1, 1, VK_RIGHT, false, false, "space"},
    {"ctrl+right", "one two three", 0, 0, "one two three", 4, 4, VK_RIGHT, true, false, "two "},
    {"home", "abc", 3, 3, "abc", 0, 0, VK_HOME, false, false, "abc"},
    {"end", "abc", 0, 0, "abc", 3, 3, VK_END, false, false, "abc"},
    {"down a line", "one\r\ntwo\r\nthree", 1, 1, "one\r\ntwo\r\nthree", 6, 6, VK_DOWN, false, true, "two"},
    {"up to an empty line", "one\r\n\r\nthree", 9, 9, "one\r\n\r\nthree", 5, 5, VK_UP, false, true, "blank"},
    {"end of a line", "one\r\ntwo", 5, 5, "one\r\ntwo", 8, 8, VK_END, false, true, "two"},
    {"ctrl+a", "hello", 2, 2, "hello", 0, 5, 'A', true, false, "hello, selected"},
    {"shift+right grows it", "hello", 0, 1, "hello", 0, 2, VK_RIGHT, false, false, "e, selected"},
    {"shift+left grows it", "hello", 3, 5, "hello", 2, 5, VK_LEFT, false, false, "l, selected"},
    {"nothing moved", "abc", 1, 1, "abc", 1, 1, VK_SHIFT, false, false, ""},
};

// Each test gets a fresh dialog-class parent, and its controls are added in reading order, with
// each label created just before the control it names.
class ReaderWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The tab, trackbar, hot key, date picker, list view and tree view classes need these
        // registrations before they can be created; once per suite is enough.
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_TAB_CLASSES |
                                                    ICC_HOTKEY_CLASS | ICC_BAR_CLASSES};
        InitCommonControlsEx(&icc);
    }
    void SetUp() override
    {
        // French is reset in both SetUp and TearDown, so a test that stops on a failed assertion
        // while French is on does not change the next test's words.
        SetReaderFrench(false);
        parent = CreateWindowExW(0, TEXT("#32770"), TEXT("Reader test"), WS_POPUP | WS_CAPTION, 0, 0, 500, 400,
                                 nullptr, nullptr, nullptr, nullptr);
        // SW_SHOWNA shows the parent without activating it; tests that need the foreground take it
        // themselves.
        ShowWindow(parent, SW_SHOWNA);
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        SetReaderFrench(false);
    }
    HWND Add(const WCHAR* cls, const WCHAR* text, DWORD style, int id = 0)
    {
        // row is incremented first, so children sit at 30, 60 and so on; the control id travels in
        // the HMENU parameter, as it does for any child window.
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 30 * (++row), 200, 24, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    HWND parent = nullptr;
    int row = 0;
};

}  // namespace

TEST(EditReading, EachKeySaysWhatAScreenReaderSays)
{
    for (const EditCase& c : kEditCases) {
        // EditChange takes the texts, selections and key as plain values, so the whole table runs
        // without creating any control.
        std::vector<WString> said = EditChange(Utf8ToWide(c.before), c.beforeStart, c.beforeEnd, Utf8ToWide(c.after),
                                               c.afterStart, c.afterEnd, ReaderKey{c.key, c.ctrl}, c.multiLine);
        EXPECT_EQ(Joined(said), c.said) << c.what;
    }
}

// The reader's numbers and the words around them, in both languages.
TEST(ReaderWords, NumbersInBothLanguages)
{
    // Each case holds a lambda so the call runs only after SetReaderFrench has set its language; a
    // count of 1 takes the singular, while 0 and 12 take the plural.
    struct Case { bool french; std::function<WString()> say; const char* said; } cases[] = {
        {false, [] { return ReaderNumber(40); }, "40"},
        {false, [] { return ReaderNumber(-5); }, "-5"},
        {false, [] { return ReaderPosition(2, 7); }, "2 of 7"},
        {false, [] { return ReaderItemCount(0); }, "0 items"},
        {false, [] { return ReaderItemCount(1); }, "1 item"},
        {false, [] { return ReaderItemCount(12); }, "12 items"},
        {false, [] { return ReaderLevel(3); }, "level 3"},
        {true, [] { return ReaderNumber(40); }, "40"},
        {true, [] { return ReaderPosition(2, 7); }, "2 sur 7"},
        {true, [] { return ReaderItemCount(1); }, "1 élément"},
        {true, [] { return ReaderItemCount(3); }, "3 éléments"},
        {true, [] { return ReaderLevel(1); }, "niveau 1"},
    };
    for (const Case& c : cases) {
        SetReaderFrench(c.french);
        EXPECT_EQ(U8(c.say()), c.said);
    }
    SetReaderFrench(false);
}

TEST_F(ReaderWindows, EachKindOfControlReadsItsNameKindStateAndValue)
{
    // The & before a letter marks a mnemonic and is not read, while && is read as one &, as in the
    // check box's expected Shuffle & repeat.
    Add(TEXT("Static"), TEXT("&Volume step:"), SS_LEFT);
    HWND edit = Add(TEXT("Edit"), TEXT("12"), WS_TABSTOP);
    HWND check = Add(TEXT("Button"), TEXT("&Shuffle && repeat"), BS_AUTOCHECKBOX | WS_TABSTOP);
    SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
    HWND radio = Add(TEXT("Button"), TEXT("&Daily"), BS_AUTORADIOBUTTON | WS_TABSTOP);
    // A label hidden with another page is passed over for the one shown before it.
    Add(TEXT("Static"), TEXT("Playlists:"), SS_LEFT);
    ShowWindow(Add(TEXT("Static"), TEXT("Hidden page label"), SS_LEFT), SW_HIDE);
    HWND list = Add(TEXT("ListBox"), TEXT(""), WS_TABSTOP | LBS_NOTIFY);
    for (const WCHAR* item : {TEXT("Rock"), TEXT("Jazz"), TEXT("Folk")})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // Selection index 1 is Jazz, read as 2 of 3: positions are counted from 1.
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    Add(TEXT("Static"), TEXT("Files:"), SS_LEFT);
    HWND multi = Add(TEXT("ListBox"), TEXT(""), WS_TABSTOP | LBS_EXTENDEDSEL);
    for (const WCHAR* item : {TEXT("a.mp3"), TEXT("b.mp3")}) SendMessageW(multi, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // Only the caret is set, with nothing selected, so the extended-selection list reads the
    // caret's item as not selected.
    SendMessageW(multi, LB_SETCARETINDEX, 1, 0);
    Add(TEXT("Static"), TEXT("Device:"), SS_LEFT);
    HWND combo = Add(TEXT("ComboBox"), TEXT(""), WS_TABSTOP | CBS_DROPDOWNLIST);
    for (const WCHAR* item : {TEXT("Speakers"), TEXT("Headphones")})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    // No label precedes the tabs, so they read their current tab, the first, with its & dropped.
    HWND tabs = Add(WC_TABCONTROLW, TEXT(""), WS_TABSTOP);
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<WCHAR*>(TEXT("&Playback"));
    SendMessageW(tabs, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    item.pszText = const_cast<WCHAR*>(TEXT("Recording"));
    SendMessageW(tabs, TCM_INSERTITEMW, 1, reinterpret_cast<LPARAM>(&item));
    Add(TEXT("Static"), TEXT("Balance:"), SS_LEFT);
    HWND slider = Add(TRACKBAR_CLASSW, TEXT(""), WS_TABSTOP);
    SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendMessageW(slider, TBM_SETPOS, TRUE, 40);
    Add(TEXT("Static"), TEXT("Notes:"), SS_LEFT);
    HWND notes = Add(TEXT("Edit"), TEXT("line"), ES_MULTILINE | ES_READONLY | WS_TABSTOP);
    HWND off = Add(TEXT("Button"), TEXT("Remove"), BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED);
    // The empty icon static stands right before the last edit, so that edit finds no label and
    // reads only its kind and text.
    HWND icon = Add(TEXT("Static"), TEXT(""), SS_ICON);
    HWND unlabelled = Add(TEXT("Edit"), TEXT("x"), WS_TABSTOP);
    (void)icon;

    struct Expected {
        HWND control;
        const char* reading;
    } cases[] = {
        {edit, "Volume step:, edit, 12"},
        {check, "Shuffle & repeat, check box, checked"},
        {radio, "Daily, radio button, not checked"},
        {list, "Playlists:, list, Jazz, 2 of 3"},
        {multi, "Files:, list, b.mp3, not selected, 2 of 2"},
        {combo, "Device:, combo box, Headphones"},
        {tabs, "Playback, tab, 1 of 2"},
        {slider, "Balance:, slider, 40"},
        {notes, "Notes:, edit, read only, multi line, line"},
        {off, "Remove, button, unavailable"},
        {unlabelled, "edit, x"},
        {parent, "Reader test, dialog"},
    };
    // The parent, of the dialog class, reads as its caption and the dialog kind, both as a focus
    // and as a caption.
    for (const Expected& e : cases) EXPECT_EQ(U8(FocusUtterance(e.control)), e.reading);
    EXPECT_EQ(U8(CaptionUtterance(parent)), "Reader test, dialog");
}

// A dialog gives its first control the focus before it is shown itself: the label is
// found all the same.
// A hot key control's combination, each key as its key cap says it, whether or not the
// control flags the key as an extended one (here it never does).
TEST_F(ReaderWindows, AHotKeyIsReadByTheNamesOnItsKeyCaps)
{
    HWND hotkey = Add(HOTKEY_CLASSW, TEXT(""), WS_TABSTOP);
    struct Case {
        WORD key, modifiers;
        const char* reads;
    } cases[] = {
        {VK_LEFT, HOTKEYF_CONTROL | HOTKEYF_ALT, "Ctrl+Alt+Left"},
        {VK_LEFT, HOTKEYF_CONTROL | HOTKEYF_ALT | HOTKEYF_EXT, "Ctrl+Alt+Left"},
        {VK_HOME, HOTKEYF_SHIFT, "Shift+Home"},
        {VK_PRIOR, HOTKEYF_CONTROL, "Ctrl+Page Up"},
        {VK_NUMPAD4, HOTKEYF_CONTROL, "Ctrl+Num 4"},
        {VK_F13, HOTKEYF_CONTROL | HOTKEYF_SHIFT, "Ctrl+Shift+F13"},
        {VK_DIVIDE, HOTKEYF_ALT, "Alt+Num /"},
        {'K', HOTKEYF_CONTROL | HOTKEYF_ALT, "Ctrl+Alt+K"},
    };
    for (const Case& c : cases) {
        // MAKEWORD puts the virtual key in the low byte and the modifier flags in the high byte,
        // the layout HKM_SETHOTKEY takes; numeric-pad keys read with Num before them.
        SendMessageW(hotkey, HKM_SETHOTKEY, MAKEWORD(c.key, c.modifiers), 0);
        // Streaming c.key names the failing row by its key code.
        EXPECT_EQ(U8(ControlValue(hotkey)), c.reads) << c.key;
    }
}

TEST_F(ReaderWindows, AControlOfADialogNotYetShownIsNamedByItsLabel)
{
    // The parent is hidden before the controls are added, so finding the label cannot rest on the
    // dialog being visible. The hidden Other page: label is still passed over and leaves the list
    // with no name.
    ShowWindow(parent, SW_HIDE);
    Add(TEXT("Static"), TEXT("Station &name:"), SS_LEFT);
    HWND edit = Add(TEXT("Edit"), TEXT(""), WS_TABSTOP);
    ShowWindow(Add(TEXT("Static"), TEXT("Other page:"), SS_LEFT), SW_HIDE);
    HWND list = Add(TEXT("ListBox"), TEXT(""), WS_TABSTOP);
    EXPECT_EQ(U8(FocusUtterance(edit)), "Station name:, edit");
    EXPECT_EQ(U8(FocusUtterance(list)), "list");
}

// The system's controls that its common dialogs are made of: a file list (a list view,
// named by the folder its dialog shows), a folder tree, the file-name box (a ComboBoxEx32
// around a combo box around an edit), a date picker in each of its formats, and lists
// with items of which none is current.
TEST_F(ReaderWindows, CommonDialogControlsReadTheirItemsStatesAndValues)
{
    Add(TEXT("Static"), TEXT("Playlists:"), SS_LEFT);
    HWND list = Add(TEXT("ListBox"), TEXT(""), WS_TABSTOP | LBS_NOTIFY);
    for (const WCHAR* item : {TEXT("Rock"), TEXT("Jazz"), TEXT("Folk")})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));

    // The file list further down is expected to take its name from this box's current text: Music
    // now, and Rock once the box changes.
    HWND lookIn = Add(TEXT("ComboBox"), TEXT(""), CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0x471);
    SendMessageW(lookIn, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TEXT("Music")));
    SendMessageW(lookIn, CB_SETCURSEL, 0, 0);
    // The shell view's own window around its list.
    WNDCLASSW viewClass = {};
    // A plain class registered under the shell view's class name gives the list view that parent
    // without a real shell view behind it.
    viewClass.lpfnWndProc = DefWindowProcW;
    viewClass.hInstance = GetModuleHandleW(nullptr);
    viewClass.lpszClassName = TEXT("SHELLDLL_DefView");
    RegisterClassW(&viewClass);
    HWND view = Add(TEXT("SHELLDLL_DefView"), TEXT(""), 0, 0x461);
    ASSERT_NE(view, nullptr);
    // The list is created inside the view rather than through Add, so it is a grandchild of the
    // dialog and takes no row of its own.
    HWND files = CreateWindowExW(0, WC_LISTVIEWW, TEXT(""), WS_CHILD | WS_VISIBLE | LVS_LIST | LVS_SINGLESEL, 0, 0, 200,
                                 100, view, nullptr, nullptr, nullptr);
    const WCHAR* names[] = {TEXT("Alpha"), TEXT("one.wav"), TEXT("two.wav")};
    for (int i = 0; i < 3; ++i) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<WCHAR*>(names[i]);
        SendMessageW(files, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }

    HWND tree = Add(WC_TREEVIEWW, TEXT(""), TVS_HASBUTTONS | TVS_HASLINES | WS_TABSTOP);
    auto insert = [&](HTREEITEM under, const WCHAR* text) {
        TVINSERTSTRUCTW in = {};
        in.hParent = under;
        in.hInsertAfter = TVI_LAST;
        in.item.mask = TVIF_TEXT;
        in.item.pszText = const_cast<WCHAR*>(text);
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    };
    // Desktop holds Music and Video, and only Music has a child, so Music reads as collapsed or
    // expanded while Video reads no such state.
    HTREEITEM desktop = insert(TVI_ROOT, TEXT("Desktop"));
    HTREEITEM music = insert(desktop, TEXT("Music"));
    HTREEITEM video = insert(desktop, TEXT("Video"));
    insert(music, TEXT("Rock"));
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(desktop));

    Add(TEXT("Static"), TEXT("File &name:"), SS_LEFT);
    HWND outer = Add(WC_COMBOBOXEXW, TEXT(""), CBS_DROPDOWN | WS_TABSTOP);
    // The ComboBoxEx32 wraps an inner combo box that wraps the edit. The edit is reported as the
    // inner combo box, which is then named by the label before the outer one.
    HWND inner = reinterpret_cast<HWND>(SendMessageW(outer, CBEM_GETCOMBOCONTROL, 0, 0));
    HWND nameEdit = reinterpret_cast<HWND>(SendMessageW(outer, CBEM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(nameEdit, nullptr);
    SetWindowTextW(nameEdit, TEXT("one.wav"));

    SYSTEMTIME when = {};
    when.wYear = 2026;
    when.wMonth = 12;
    when.wDay = 16;
    when.wHour = 23;
    when.wMinute = 11;
    Add(TEXT("Static"), TEXT("Date:"), SS_LEFT);
    HWND date = Add(DATETIMEPICK_CLASSW, TEXT(""), DTS_SHORTDATECENTURYFORMAT | WS_TABSTOP);
    Add(TEXT("Static"), TEXT("Time:"), SS_LEFT);
    HWND time = Add(DATETIMEPICK_CLASSW, TEXT(""), DTS_TIMEFORMAT | WS_TABSTOP);
    for (HWND picker : {date, time}) SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&when));

    // With no current item the list reads its count instead of an item.
    EXPECT_EQ(U8(FocusUtterance(list)), "Playlists:, list, 3 items");
    EXPECT_EQ(U8(FocusUtterance(files)), "Music, list, 3 items");
    // The tree has no caret item yet, so only its kind is read; once Desktop is selected it reads
    // 1 of 1 among the root items, at level 1.
    EXPECT_EQ(U8(FocusUtterance(tree)), "tree view");
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(desktop));
    EXPECT_EQ(U8(FocusUtterance(tree)), "tree view, Desktop, expanded, 1 of 1, level 1");
    EXPECT_EQ(ReportedControl(nameEdit), inner);
    EXPECT_EQ(U8(FocusUtterance(ReportedControl(nameEdit))), "File name:, combo box, one.wav");
    EXPECT_EQ(U8(FocusUtterance(date)), "Date:, date and time, 12/16/2026");
    // Hour 23 and minute 11 read as 11:11:00 PM in the time format.
    EXPECT_EQ(U8(FocusUtterance(time)), "Time:, date and time, 11:11:00 PM");

    // Each step changes one control and reads the difference between its snapshots under a key.
    // The third ReaderKey value rises from step to step, except for the two Right presses on the
    // date that share 10, and the second of those says nothing. In the name box, caret 7 is the
    // end of the seven-character one.wav; typing x there and then clearing 7 to 8 each say x.
    struct Step {
        HWND control;
        std::function<void()> change;
        ReaderKey key;
        const char* said;
    } steps[] = {
        {files, [&] { ListView_SetItemState(files, 1, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED); },
         ReaderKey{VK_DOWN, false, 1}, "one.wav, 2 of 3"},
        {files, [&] { SendMessageW(lookIn, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(TEXT("Rock")));
                      // The file list's own items do not change here, yet with the box's new text
                      // the list is read in full under its new name.
                      SendMessageW(lookIn, CB_SETCURSEL, 0, 0); },
         ReaderKey{VK_RETURN, false, 2}, "Rock, list, one.wav, 2 of 3"},
        {tree, [&] { SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(music)); },
         ReaderKey{VK_DOWN, false, 3}, "Music, collapsed, 1 of 2, level 2"},
        {tree, [&] { SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(music)); },
         ReaderKey{VK_RIGHT, false, 4}, "expanded"},
        {tree, [&] { SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(music)); },
         ReaderKey{VK_LEFT, false, 5}, "collapsed"},
        {tree, [&] { SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(video)); },
         ReaderKey{'V', false, 6}, "Video, 2 of 2, level 2"},
        {inner, [&] { SendMessageW(nameEdit, EM_SETSEL, 7, 7); }, ReaderKey{VK_END, false, 7}, "one.wav"},
        {inner, [&] { SendMessageW(nameEdit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(TEXT("x"))); },
         ReaderKey{'X', false, 8}, "x"},
        {inner, [&] { SendMessageW(nameEdit, EM_SETSEL, 7, 8); SendMessageW(nameEdit, WM_CLEAR, 0, 0); },
         ReaderKey{VK_BACK, false, 9}, "x"},
        // Right reaches the first field, once for one press; Up changes it.
        {date, [] {}, ReaderKey{VK_RIGHT, false, 10}, "month, 12"},
        {date, [] {}, ReaderKey{VK_RIGHT, false, 10}, ""},
        {date, [] {}, ReaderKey{VK_RIGHT, false, 11}, "day, 16"},
        {date, [&] { SYSTEMTIME t = when; t.wDay = 17;
                     // Up turns the day from 16 to 17 and reads only the new value. The next Right
                     // presses pass the year and come back round to the month, and Left is then
                     // expected to read the whole value instead of a field.
                     SendMessageW(date, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t)); },
         ReaderKey{VK_UP, false, 12}, "17"},
        {date, [] {}, ReaderKey{VK_RIGHT, false, 13}, "year, 2026"},
        {date, [] {}, ReaderKey{VK_RIGHT, false, 14}, "month, 12"},
        {date, [] {}, ReaderKey{VK_LEFT, false, 15}, "12/17/2026"},
        {time, [] {}, ReaderKey{VK_RIGHT, false, 16}, "hour, 11"},
        {time, [&] { SYSTEMTIME t = when; t.wHour = 0;
                     // Hour 0 reads as 12 in this 12-hour format.
                     SendMessageW(time, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t)); },
         ReaderKey{VK_UP, false, 17}, "12"},
    };
    ControlSnapshot last;
    for (const Step& step : steps) {
        // The previous step's after-snapshot is reused when the control is the same, so each step
        // is compared with what the one before left; a step on another control starts from a fresh
        // snapshot.
        ControlSnapshot before = last.control == step.control ? last : TakeSnapshot(step.control);
        step.change();
        ControlSnapshot after = TakeSnapshot(step.control);
        EXPECT_EQ(Joined(ChangeUtterances(before, after, step.key)), step.said) << step.said;
        last = after;
    }
    SetReaderFrench(true);
    EXPECT_EQ(U8(FocusUtterance(list)), "Playlists:, liste, 3 éléments");
    // Video is still the tree's caret item from the last step, so the French reading gives it at 2
    // of 2, level 2.
    EXPECT_EQ(U8(FocusUtterance(tree)), "arborescence, Video, 2 sur 2, niveau 2");
    // The view is destroyed before its class is unregistered, since a class cannot be unregistered
    // while windows of it exist.
    DestroyWindow(view);
    UnregisterClassW(TEXT("SHELLDLL_DefView"), GetModuleHandleW(nullptr));
}

TEST_F(ReaderWindows, ChangesOfAControlAreReadOnce)
{
    HWND list = Add(TEXT("ListBox"), TEXT(""), LBS_NOTIFY);
    for (const WCHAR* item : {TEXT("Rock"), TEXT("Jazz")}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    HWND multi = Add(TEXT("ListBox"), TEXT(""), LBS_NOTIFY | LBS_EXTENDEDSEL);
    for (const WCHAR* item : {TEXT("a.mp3"), TEXT("b.mp3")}) SendMessageW(multi, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageW(multi, LB_SETCARETINDEX, 1, 0);
    HWND check = Add(TEXT("Button"), TEXT("Loop"), BS_AUTOCHECKBOX);
    HWND tabs = Add(WC_TABCONTROLW, TEXT(""), 0);
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    for (const WCHAR* page : {TEXT("One"), TEXT("Two"), TEXT("Three")}) {
        item.pszText = const_cast<WCHAR*>(page);
        // Index 9 is past the end, so each tab is appended and the order stays One, Two, Three.
        SendMessageW(tabs, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&item));
    }
    // Every step here uses a default ReaderKey, so each reading comes from the state change alone;
    // the list's empty row checks that an unchanged control says nothing.
    struct Step {
        HWND control;
        std::function<void()> change;
        const char* said;
    } steps[] = {
        {list, [&] { SendMessageW(list, LB_SETCURSEL, 1, 0); }, "Jazz, 2 of 2"},
        {list, [] {}, ""},
        // In a list of several choices, Ctrl+Space on the caret's item.
        {multi, [&] { SendMessageW(multi, LB_SETSEL, TRUE, 1); }, "selected"},
        {multi, [&] { SendMessageW(multi, LB_SETSEL, FALSE, 1); }, "not selected"},
        {multi, [&] { SendMessageW(multi, LB_SETCARETINDEX, 0, 0); }, "a.mp3, not selected, 1 of 2"},
        {check, [&] { SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0); }, "checked"},
        {check, [&] { SendMessageW(check, BM_SETCHECK, BST_UNCHECKED, 0); }, "not checked"},
        {tabs, [&] { SendMessageW(tabs, TCM_SETCURSEL, 2, 0); }, "Three, 3 of 3"},
    };
    for (const Step& step : steps) {
        ControlSnapshot before = TakeSnapshot(step.control);
        step.change();
        ControlSnapshot after = TakeSnapshot(step.control);
        EXPECT_EQ(Joined(ChangeUtterances(before, after, ReaderKey{})), step.said) << step.said;
    }
}

TEST(MenuReading, ItemsReadWithAcceleratorSubmenuCheckAndAvailability)
{
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 1, TEXT("(Empty)"));
    AppendMenuW(menu, MF_STRING, 10, TEXT("&Open...\tCtrl+O"));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), TEXT("Recent &Files"));
    // Text after the tab is read after the name as the item's shortcut, before its checked state.
    AppendMenuW(menu, MF_STRING | MF_CHECKED, 11, TEXT("S&huffle\tH"));
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 12, TEXT("&Rip && burn"));
    // The item is a command id for plain items but a position for the submenu, which sits at 2
    // after the separator at position 1. 0xFFFF is the flags value WM_MENUSELECT carries when a
    // menu closes, and like the separator it reads as nothing.
    struct {
        UINT item;
        UINT flags;
        const char* said;
    } cases[] = {
        {10, MF_HILITE, "Open..., Ctrl+O"},
        {2, MF_POPUP | MF_HILITE, "Recent Files, submenu"},
        {11, MF_HILITE | MF_CHECKED, "Shuffle, H, checked"},
        {12, MF_HILITE | MF_GRAYED, "Rip & burn, unavailable"},
        {1, MF_POPUP | MF_SEPARATOR, ""},
        {0, 0xFFFF, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(U8(MenuItemUtterance(menu, c.item, c.flags)), c.said) << c.said;
    SetReaderFrench(true);
    // Submenu and unavailable have French words; the item texts themselves are read as they are.
    EXPECT_EQ(U8(MenuItemUtterance(menu, 2, MF_POPUP)), "Recent Files, sous-menu");
    EXPECT_EQ(U8(MenuItemUtterance(menu, 12, MF_GRAYED)), "Rip & burn, indisponible");
    SetReaderFrench(false);
    DestroyMenu(menu);
}

TEST_F(ReaderWindows, FrenchWordsForKindsStatesAndPositions)
{
    SetReaderFrench(true);
    HWND check = Add(TEXT("Button"), TEXT("Boucle"), BS_AUTOCHECKBOX);
    Add(TEXT("Static"), TEXT("Listes :"), SS_LEFT);
    HWND list = Add(TEXT("ListBox"), TEXT(""), LBS_NOTIFY);
    for (const WCHAR* item : {TEXT("Rock"), TEXT("Jazz")}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    EXPECT_EQ(U8(FocusUtterance(check)), "Boucle, case à cocher, non coché");
    EXPECT_EQ(U8(FocusUtterance(list)), "Listes :, liste, Jazz, 2 sur 2");
    EXPECT_EQ(U8(CaptionUtterance(parent)), "Reader test, boîte de dialogue");
    // Right at the end of the text says vide, the French for the blank said in the English table.
    EXPECT_EQ(Joined(EditChange(TEXT("ab"), 0, 0, TEXT("ab"), 2, 2, ReaderKey{VK_RIGHT, false}, false)), "vide");
}

TEST(ReadLine, OneLineForEachReading)
{
    // Each \r\n and each lone \n becomes one space, so a reading with line breaks still makes one
    // line ending in \n.
    EXPECT_EQ(TranscriptReadLine(TEXT("Loaded: a\r\nb\nc")), "READ\tLoaded: a b c\n");
}

// The reader running in this process: a focus moved to a labelled edit is read, and a
// list change the program tells of with NotifyWinEvent is read once.
TEST_F(ReaderWindows, TheReaderHearsFocusAndNotifiedChanges)
{
    ASSERT_TRUE(StartFocusReader());
    WString transcript = StartSpeechTranscript("focus-reader-test");
    Add(TEXT("Static"), TEXT("Name:"), SS_LEFT);
    HWND edit = Add(TEXT("Edit"), TEXT("Ada"), WS_TABSTOP);
    HWND list = Add(TEXT("ListBox"), TEXT(""), LBS_NOTIFY | WS_TABSTOP);
    for (const WCHAR* item : {TEXT("Rock"), TEXT("Jazz")}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    // The expected readings start with the dialog's caption, then the edit named by its Name:
    // label.
    SetForegroundWindow(parent);
    SetFocus(edit);
    Pump();
    // The list follows the edit rather than a label, so it reads with no name.
    SetFocus(list);
    Pump();
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    // Child id 2 is item index 1 counted from 1, as accessibility child ids are. The selection and
    // focus events for that one change must give a single reading.
    NotifyWinEvent(EVENT_OBJECT_SELECTION, list, OBJID_CLIENT, 2);
    NotifyWinEvent(EVENT_OBJECT_FOCUS, list, OBJID_CLIENT, 2);
    Pump();
    std::vector<std::string> expected = {"Reader test, dialog", "Name:, edit, Ada", "list, Rock, 1 of 2", "Jazz, 2 of 2"};
    EXPECT_EQ(Reads(transcript), expected);
    // Clearing the variable and deleting the file leave no transcript behind for later tests.
    SetEnvironmentVariableW(TEXT("QUORVELLINE_SPEECH_LOG"), nullptr);
    DeleteFileW(transcript.c_str());
}

namespace {

// Counts the menu-select messages that reach the subclass, then passes each message on to the
// window's own handling.
int g_menuSelectsSeen = 0;
LRESULT CALLBACK CountMenuSelects(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_MENUSELECT) ++g_menuSelectsSeen;
    return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

// A popup menu is read whatever window of the thread owns it: a dialog, one of its
// controls, a window with narrow texts (which stays narrow), a message-only window, and
// a window the program subclasses itself (which still gets the menu's messages).
TEST_F(ReaderWindows, PopupMenusAreReadWhateverWindowOwnsThem)
{
    ASSERT_TRUE(StartFocusReader());
    WNDCLASSA narrowClass = {};
    narrowClass.lpfnWndProc = DefWindowProcA;
    narrowClass.hInstance = GetModuleHandleA(nullptr);
    narrowClass.lpszClassName = "ReaderTestNarrow";
    RegisterClassA(&narrowClass);
    // An ANSI class and CreateWindowExA make a window whose texts are narrow; at the end it is
    // checked to be still narrow and to keep its title.
    HWND narrow = CreateWindowExA(0, "ReaderTestNarrow", "Narrow", WS_POPUP | WS_CAPTION, 0, 0, 200, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    HWND button = Add(TEXT("Button"), TEXT("Go"), BS_PUSHBUTTON);
    // HWND_MESSAGE makes a message-only window, which is never shown, so its row below gives the
    // dialog the foreground instead.
    HWND messageOnly = CreateWindowExW(0, TEXT("Static"), TEXT(""), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    HWND subclassed = CreateWindowExW(0, TEXT("Static"), TEXT("Own"), WS_POPUP | WS_CAPTION, 0, 0, 200, 100, nullptr,
                                      nullptr, nullptr, nullptr);
    ASSERT_TRUE(SetWindowSubclass(subclassed, CountMenuSelects, 1, 0));
    ShowWindow(narrow, SW_SHOWNA);
    ShowWindow(subclassed, SW_SHOWNA);
    EXPECT_FALSE(IsWindowUnicode(narrow));
    EXPECT_TRUE(IsWindowUnicode(button));

    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, TEXT("&Play"));
    AppendMenuW(menu, MF_STRING, 2, TEXT("&Stop"));
    WString transcript = StartSpeechTranscript("focus-reader-menus");
    struct {
        const char* owner;
        HWND window;
        HWND foreground;
    } owners[] = {{"a dialog", parent, parent},           {"a control", button, parent},
                  {"a narrow window", narrow, narrow},    {"a message-only window", messageOnly, parent},
                  {"a subclassed window", subclassed, subclassed}};
    for (const auto& o : owners) {
        SetForegroundWindow(o.foreground);
        Pump();
        // Readings already in the transcript are counted first, so only those for this owner are
        // compared.
        size_t from = Reads(transcript).size();
        // The posted keys wait in the queue until TrackPopupMenu's own loop takes them. Down
        // highlights Play and Escape closes the menu, while TPM_RETURNCMD returns the choice
        // instead of sending a command.
        PostMessageW(o.window, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(o.window, WM_KEYDOWN, VK_ESCAPE, 0);
        TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, o.window, nullptr);
        Pump();
        // The menu's items, then the focus read again once the menu has gone.
        std::vector<std::string> expected = {"menu", "Play", "leaving menu"};
        HWND focus = GetFocus();
        // The last reading depends on where focus ended: a top-level window reads its caption, a
        // child reads the control reported for it.
        if (focus)
            expected.push_back(U8(focus == GetAncestor(focus, GA_ROOT) ? CaptionUtterance(focus)
                                                                       : FocusUtterance(ReportedControl(focus))));
        EXPECT_EQ(Reads(transcript, from), expected) << o.owner;
    }
    // The subclass still received the menu's select messages with the reader running.
    EXPECT_GT(g_menuSelectsSeen, 0);
    EXPECT_FALSE(IsWindowUnicode(narrow));
    char title[16] = {};
    GetWindowTextA(narrow, title, sizeof title);
    EXPECT_STREQ(title, "Narrow");

    DestroyMenu(menu);
    RemoveWindowSubclass(subclassed, CountMenuSelects, 1);
    for (HWND w : {narrow, messageOnly, subclassed}) DestroyWindow(w);
    UnregisterClassA("ReaderTestNarrow", GetModuleHandleA(nullptr));
    SetEnvironmentVariableW(TEXT("QUORVELLINE_SPEECH_LOG"), nullptr);
    DeleteFileW(transcript.c_str());
}
