// Every dialog resource as a screen-reader user meets it: each edit, list, combo box,
// picker and button says what it is (its own text, or a label just before it in tab
// order), and every control that takes input is reached with Tab, or with the arrow
// keys inside a group that Tab reaches.
#include "gtest_win.h"
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "dialog_templates.h"
#include "base/text.h"
#include "resources/options_ids.h"
#include "resources/resource.h"

namespace {

LONG StyleOf(HWND control) { return GetWindowLongW(control, GWL_STYLE); }

bool IsGroupBox(HWND control) { return ClassOf(control) == "Button" && (StyleOf(control) & 0xF) == BS_GROUPBOX; }

bool IsRadio(HWND control)
{
    LONG type = StyleOf(control) & 0xF;
    return ClassOf(control) == "Button" && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
}

// Controls the user types in, chooses from or presses.
bool TakesInput(HWND control)
{
    static const std::set<std::string> kinds = {"Edit", "ListBox", "ComboBox", "Button", "msctls_hotkey32",
                                                "SysDateTimePick32", "SysTabControl32"};
    return kinds.count(ClassOf(control)) && !IsGroupBox(control);
}

// Controls whose name a screen reader takes from the label before them.
bool NeedsLabelBefore(HWND control)
{
    static const std::set<std::string> kinds = {"Edit", "ListBox", "ComboBox", "msctls_hotkey32", "SysDateTimePick32"};
    return kinds.count(ClassOf(control)) > 0;
}

// Where a dialog was drawn so that a control is named otherwise, each with its reason.
const std::set<std::pair<int, int>> kNamedOtherwise = {
    // The text viewer's one edit is named by the dialog's caption.
    {IDD_TEXT_VIEWER, IDC_VIEWER_TEXT},
};

struct Dialog {
    explicit Dialog(int id)
    {
        handle = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), nullptr, PlainProc, 0);
        if (!handle) return;
        // Every page of a tabbed dialog at once: Tab skips hidden controls.
        for (HWND child = GetWindow(handle, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            ShowWindow(child, SW_SHOWNA);
            children.push_back(child);
        }
        ShowWindow(handle, SW_SHOWNA);
    }
    ~Dialog()
    {
        if (handle) DestroyWindow(handle);
    }
    HWND handle = nullptr;
    std::vector<HWND> children;   // in tab order
};

std::string Name(int dialog, HWND control)
{
    return "dialog " + std::to_string(dialog) + ": " + ClassOf(control) + " " + std::to_string(GetDlgCtrlID(control)) +
           " \"" + TextOf(control) + "\"";
}

class DialogAccess : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX icc = {sizeof icc,
                                    ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_TAB_CLASSES | ICC_HOTKEY_CLASS};
        InitCommonControlsEx(&icc);
    }
};

}  // namespace

TEST_F(DialogAccess, EveryResourceIsFound)
{
    std::vector<int> ids = DialogResourceIds();
    for (int id : {IDD_OPTIONS, IDD_ASSIGN_HOTKEY, IDD_OPEN_URL, IDD_JUMP_TO_TIME, IDD_SAVE_PRESET, IDD_TEXT_VIEWER,
                   IDD_BOOKMARKS, IDD_SCHEDULER, IDD_SCHEDULE_EVENT, IDD_PLAYLIST, IDD_SONG_HISTORY, IDD_RADIO,
                   IDD_RADIO_STATION, IDD_PODCASTS, IDD_ADD_PODCAST, IDD_YOUTUBE, IDD_UPDATE_PROGRESS})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
}

TEST_F(DialogAccess, EveryInputControlSaysWhatItIs)
{
    for (int id : DialogResourceIds()) {
        Dialog dialog(id);
        ASSERT_NE(dialog.handle, nullptr) << id;
        for (size_t i = 0; i < dialog.children.size(); ++i) {
            HWND control = dialog.children[i];
            if (!TakesInput(control) || kNamedOtherwise.count({id, GetDlgCtrlID(control)})) continue;
            if (ClassOf(control) == "Button") {
                EXPECT_FALSE(TextOf(control).empty()) << Name(id, control) << " has no text";
            } else if (NeedsLabelBefore(control)) {
                HWND before = i > 0 ? dialog.children[i - 1] : nullptr;
                bool labelled = before && ClassOf(before) == "Static" && !TextOf(before).empty();
                EXPECT_TRUE(labelled) << Name(id, control) << " has no label before it"
                                      << (before ? " (before it: " + Name(id, before) + ")" : std::string());
            }
        }
    }
}

TEST_F(DialogAccess, EveryInputControlIsReachedWithTab)
{
    for (int id : DialogResourceIds()) {
        Dialog dialog(id);
        ASSERT_NE(dialog.handle, nullptr) << id;
        std::vector<HWND> reached;
        for (HWND at = GetNextDlgTabItem(dialog.handle, nullptr, FALSE); at && reached.size() < 200;
             at = GetNextDlgTabItem(dialog.handle, at, FALSE)) {
            if (std::find(reached.begin(), reached.end(), at) != reached.end()) break;
            reached.push_back(at);
        }
        for (size_t i = 0; i < dialog.children.size(); ++i) {
            HWND control = dialog.children[i];
            if (!TakesInput(control)) continue;
            bool byTab = std::find(reached.begin(), reached.end(), control) != reached.end();
            // A radio button is reached with the arrow keys from the one of its group that Tab reaches.
            bool byArrows = false;
            if (!byTab && IsRadio(control)) {
                for (HWND at = GetNextDlgGroupItem(dialog.handle, control, FALSE); at && at != control;
                     at = GetNextDlgGroupItem(dialog.handle, at, FALSE))
                    if (std::find(reached.begin(), reached.end(), at) != reached.end()) byArrows = true;
            }
            EXPECT_TRUE(byTab || byArrows) << Name(id, control) << " is never reached with Tab";
        }
    }
}
