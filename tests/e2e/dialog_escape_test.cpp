// Escape closes every dialog of the real program, whichever of its controls has the
// keyboard: each dialog is opened as the user opens it (its command, or the button of
// the dialog it belongs to), and Escape is pressed in each of its controls in turn.
#include "gtest_win.h"
#include <memory>
#include <set>
#include "e2e/support/dialog_openings.h"

using namespace e2e;

namespace {

bool TakesInput(HWND control)
{
    static const std::set<std::string> kinds = {"Edit", "ListBox", "ComboBox", "Button", "msctls_hotkey32",
                                                "SysDateTimePick32", "SysTabControl32"};
    WCHAR cls[64] = {0};
    GetClassNameW(control, cls, 64);
    bool groupBox = WString(cls) == u"Button" && (GetWindowLongW(control, GWL_STYLE) & 0xF) == BS_GROUPBOX;
    return kinds.count(U8(cls)) && !groupBox && IsWindowVisible(control) && IsWindowEnabled(control);
}

std::vector<int> InputControls(HWND dialog)
{
    std::vector<int> ids;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (TakesInput(child)) ids.push_back(GetDlgCtrlID(child));
    return ids;
}

// Escape on the keyboard where the focus is, once the dialog is in front and has it (it
// comes back to a dialog a moment after the one opened from it has gone).
bool EscapeInFocus(HWND dialog)
{
    bool ready = BringToFront(dialog) && WaitUntil(5000, [&] {
        HWND focus = FocusOf(dialog);
        return focus == dialog || IsChild(dialog, focus);
    });
    if (ready) PressKey(VK_ESCAPE);
    return ready;
}

// Escape on the keyboard in `control`, given the focus as the dialog's Tab gives it;
// the key goes once the dialog is in front and the control (or its edit) has it.
bool EscapeIn(HWND dialog, HWND control)
{
    if (!BringToFront(dialog)) return false;
    PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    bool ready = WaitUntil(5000, [&] {
        HWND focus = FocusOf(dialog);
        return focus == control || IsChild(control, focus);
    });
    if (ready) PressKey(VK_ESCAPE);
    return ready;
}

class DialogEscape : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartOptions options;
        // The radio dialog loads its country list: from a closed local port, never the web.
        options.env["QUORVELLINE_ENDPOINT_RADIOBROWSER"] = "http://127.0.0.1:1";
        options.env["QUORVELLINE_ENDPOINT_ITUNES"] = "http://127.0.0.1:1";
        app.reset(new App(Start(copy, options)));
        ASSERT_NE(app->window, nullptr);
    }
    void TearDown() override
    {
        if (!app || !app->window) return;
        DismissDialogs(app->pid, IDCANCEL);
        Close(app->window);
        EXPECT_EQ(WaitForExit(*app), 0);
    }
    HWND Open(const Opening& how, HWND* outer) { return OpenDialog(app->pid, app->window, how, outer); }
    PortableCopy copy{"escape"};
    std::unique_ptr<App> app;
};

}  // namespace

TEST_F(DialogEscape, EscapeInAnyControlClosesEveryDialog)
{
    int pressed = 0;
    for (const Opening& how : kDialogs) {
        HWND outer = nullptr;
        HWND dialog = Open(how, &outer);
        ASSERT_NE(dialog, nullptr) << how.name << " did not open";
        std::vector<int> ids = InputControls(dialog);
        EXPECT_FALSE(ids.empty()) << how.name;
        // First where the dialog put the focus, then in each control that takes input.
        EXPECT_TRUE(EscapeInFocus(dialog)) << how.name << ": the focus is not in the dialog";
        EXPECT_TRUE(WaitGone(dialog)) << how.name << ": Escape where the focus starts";
        for (int id : ids) {
            if (outer) {
                EXPECT_TRUE(EscapeInFocus(outer)) << how.name << ": the focus is not in the dialog it came from";
                ASSERT_TRUE(WaitGone(outer)) << how.name << ": the dialog it came from";
            }
            dialog = Open(how, &outer);
            ASSERT_NE(dialog, nullptr) << how.name;
            HWND control = GetDlgItem(dialog, id);
            if (control && TakesInput(control)) {
                EXPECT_TRUE(EscapeIn(dialog, control)) << how.name << ": control " << id << " never had the focus";
                ++pressed;
                EXPECT_TRUE(WaitGone(dialog)) << how.name << ": Escape in control " << id;
            }
            if (!WaitGone(dialog, 100)) {
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                WaitGone(dialog);
            }
        }
        // The dialog it was opened from stays, and Escape closes it in turn.
        if (outer) {
            EXPECT_TRUE(IsWindowVisible(outer)) << how.name;
            EXPECT_TRUE(EscapeInFocus(outer)) << how.name << ": the focus is not in the dialog it came from";
            EXPECT_TRUE(WaitGone(outer)) << how.name << ": the dialog it came from";
        }
        EXPECT_TRUE(WaitUntil(5000, [&] { return DismissDialogs(app->pid, IDCANCEL).empty(); })) << how.name;
    }
    // Not a few controls: Options alone shows some twenty on its first page.
    EXPECT_GT(pressed, 80);
}
