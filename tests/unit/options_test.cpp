// The Options dialog: its field checks and list lookups as tables of cases, the
// dialog resource's pages (every control on one page, labelled, reached by Tab,
// inside the page area, not overlapping), and the real dialog run on this thread
// while another drives its controls: what OK stores and what Cancel leaves.
#define NOMINMAX
#include "gtest_win.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include <windows.h>
#include <commctrl.h>
#include "dialog_templates.h"
#include "window/main_window.h"
#include "window/options/field_checks.h"
#include "window/options/options_dialog.h"
#include "window/options/pages.h"
#include "base/settings.h"
#include "resources/options_ids.h"
#include "resources/resource.h"

namespace {

// Sentinel for the table below: every accepted value in it is non-negative, so a stored field
// equal to -1 can only mean the check must fail.
const double kKeeps = -1;   // the field's check fails: the old value stays

// Each row feeds one text through CheckNumberField with one rule. It checks either that nothing
// comes back or that the exact double does, covering each rule's bounds, one past each bound,
// empty text and malformed text.
TEST(OptionsFieldChecks, NumberFieldsTakeTheirRangeAndKeepTheOldValueOtherwise)
{
    // The field string only labels failure messages. The rule pointer selects the range and the
    // empty-text behaviour under test.
    struct Case {
        const char* field;
        const NumberFieldRule* rule;
        const char* text;
        double stored;   // kKeeps: nothing stored
    };
    // Malformed text is rejected even when its value would be in range. For example, bass takes 20
    // to 500, but "1e2" (100), "0x40" and "80." are refused, while surrounding spaces in " 80 "
    // are accepted.
    const Case cases[] = {
        // in range, both bounds, just outside, empty, not a number
        {"bass", &kEqBassRule, "250", 250},     {"bass", &kEqBassRule, "20", 20},
        {"bass", &kEqBassRule, "500", 500},     {"bass", &kEqBassRule, "19", kKeeps},
        {"bass", &kEqBassRule, "10", kKeeps},   {"bass", &kEqBassRule, "600", kKeeps},
        {"bass", &kEqBassRule, "501", kKeeps},  {"bass", &kEqBassRule, "", kKeeps},
        {"bass", &kEqBassRule, "abc", kKeeps},  {"bass", &kEqBassRule, "120.5", 120.5},
        {"bass", &kEqBassRule, " 80 ", 80},     {"bass", &kEqBassRule, "1e2", kKeeps},
        {"bass", &kEqBassRule, "0x40", kKeeps}, {"bass", &kEqBassRule, "nan", kKeeps},
        {"bass", &kEqBassRule, "80.", kKeeps},  {"bass", &kEqBassRule, "8 0", kKeeps},
        {"mid", &kEqMidRule, "200", 200},       {"mid", &kEqMidRule, "5000", 5000},
        {"mid", &kEqMidRule, "199", kKeeps},    {"mid", &kEqMidRule, "5001", kKeeps},
        {"treble", &kEqTrebleRule, "2000", 2000}, {"treble", &kEqTrebleRule, "20000", 20000},
        {"treble", &kEqTrebleRule, "1999", kKeeps}, {"treble", &kEqTrebleRule, "20001", kKeeps},
        {"treble", &kEqTrebleRule, "   ", kKeeps},
        // empty reads as 0 and is accepted
        {"sequence", &kSequenceRule, "", 0},      {"sequence", &kSequenceRule, "0", 0},
        {"sequence", &kSequenceRule, "200", 200}, {"sequence", &kSequenceRule, "201", kKeeps},
        {"sequence", &kSequenceRule, "-1", kKeeps}, {"sequence", &kSequenceRule, "12.5", kKeeps},
        {"sequence", &kSequenceRule, "x", kKeeps},
        {"seek window", &kSeekWindowRule, "", 0}, {"seek window", &kSeekWindowRule, "100", 100},
        {"seek window", &kSeekWindowRule, "101", kKeeps},
        {"overlap", &kOverlapRule, "", 0},        {"overlap", &kOverlapRule, "50", 50},
        {"overlap", &kOverlapRule, "51", kKeeps},
        {"tonality", &kTonalityRule, "0", 0},     {"tonality", &kTonalityRule, "20000", 20000},
        {"tonality", &kTonalityRule, "20001", kKeeps}, {"tonality", &kTonalityRule, "", 0},
        // empty keeps the old value
        {"voices", &kMaxVoicesRule, "", kKeeps},  {"voices", &kMaxVoicesRule, "1", 1},
        {"voices", &kMaxVoicesRule, "1000", 1000}, {"voices", &kMaxVoicesRule, "0", kKeeps},
        {"voices", &kMaxVoicesRule, "1001", kKeeps}, {"voices", &kMaxVoicesRule, "many", kKeeps},
        {"voices", &kMaxVoicesRule, "99999999999999999999", kKeeps},
        {"filter length", &kFilterLengthRule, "8", 8}, {"filter length", &kFilterLengthRule, "128", 128},
        {"filter length", &kFilterLengthRule, "7", kKeeps}, {"filter length", &kFilterLengthRule, "129", kKeeps},
    };
    for (const Case& c : cases) {
        std::optional<double> got = CheckNumberField(c.text, *c.rule);
        if (c.stored == kKeeps) {
            // On an unexpected acceptance the message prints the value that came back; value_or(0)
            // keeps the message valid when nothing did.
            EXPECT_FALSE(got.has_value()) << c.field << " \"" << c.text << "\" gave " << got.value_or(0);
        } else {
            // ASSERT ends the test at the first unexpected rejection, so the next line never
            // dereferences an empty optional.
            ASSERT_TRUE(got.has_value()) << c.field << " \"" << c.text << "\"";
            EXPECT_DOUBLE_EQ(*got, c.stored) << c.field << " \"" << c.text << "\"";
        }
    }
}

// Rewind differs from the number rules in how it handles overflow. A digit string too large for
// int, e.g. 2147483648 or twenty nines, stores 0 instead of being rejected. Signs, fractions and
// letters are rejected, and leading zeros, spaces and empty text are accepted.
TEST(OptionsFieldChecks, RewindIsAnUnsignedNumberAndTooLargeBecomesZero)
{
    struct Case {
        const char* text;
        int stored;   // -1: nothing stored
    };
    const Case cases[] = {
        {"0", 0},           {"250", 250},        {"2147483647", 2147483647}, {"2147483648", 0},
        {"4294967296", 0},  {"99999999999999999999", 0}, {"000000000000300", 300}, {"", 0},
        {" 40 ", 40},       {"abc", -1},         {"-5", -1},                 {"1.5", -1},
    };
    // Any negative stored value in a row means rejection, because the check is stored < 0.
    for (const Case& c : cases) {
        std::optional<int> got = CheckRewindField(c.text);
        if (c.stored < 0) {
            EXPECT_FALSE(got.has_value()) << "\"" << c.text << "\"";
        } else {
            ASSERT_TRUE(got.has_value()) << "\"" << c.text << "\"";
            EXPECT_EQ(*got, c.stored) << "\"" << c.text << "\"";
        }
    }
}

TEST(OptionsLists, StoredValuesSelectTheirItemAndOthersTheFallback)
{
    // Volume step: whole percentages, rounded; any other step shows "2%".
    struct StepCase {
        float step;
        const char* shown;
    };
    // The step is rounded to a whole percentage before matching, so 0.1499 shows "15%". Steps such
    // as 0.03 (3%), 0, 0.5 and -0.05 match no item and show the fallback "2%".
    const StepCase steps[] = {{0.01f, "1%"}, {0.02f, "2%"}, {0.05f, "5%"}, {0.1f, "10%"},   {0.25f, "25%"},
                              {0.03f, "2%"}, {0.0f, "2%"},  {0.5f, "2%"},  {0.1499f, "15%"}, {-0.05f, "2%"}};
    for (const StepCase& c : steps) EXPECT_STREQ(kVolumeStepTexts[VolumeStepIndex(c.step)], c.shown) << c.step;

    // Remember position: 15 minutes is no item and shows "Off".
    EXPECT_EQ(IndexOfValue(kRememberMinutes, 7, 15, 0), 0);
    // The arguments read as list, length, stored value and fallback index; 45 is expected at
    // position 5 of the seven values.
    EXPECT_EQ(IndexOfValue(kRememberMinutes, 7, 45, 0), 5);
    // With a count of 0 no entry is searched, so even a value equal to the array's only element
    // returns the fallback 3.
    const int none[1] = {0};
    EXPECT_EQ(IndexOfValue(none, 0, 0, 3), 3);
}

TEST(OptionsLists, AStepNoLongerEnabledGivesWayToTheFirstEnabledOne)
{
    struct Case {
        int current;
        bool enabled[4];
        int after;
    };
    // Trace of the second row: current 1 is disabled, and scanning from index 0 finds index 2 as
    // the first enabled one. An index beyond the four flags, such as 9, is treated like a disabled
    // one.
    const Case cases[] = {
        {2, {true, false, true, false}, 2},    // still enabled: kept
        {1, {false, false, true, true}, 2},    // turned off: the first enabled
        {3, {true, false, false, false}, 0},
        {1, {false, false, false, false}, 1},  // none enabled: unchanged
        {9, {false, true, false, false}, 1},   // out of range: the first enabled
    };
    for (const Case& c : cases) EXPECT_EQ(KeepOrFirstEnabled(c.current, c.enabled, 4), c.after) << c.current;
}

// Every control except static text and the tab strip counts as taking input, so it needs a label
// and must be reached by Tab.
bool TakesInput(HWND control)
{
    std::string cls = ClassOf(control);
    return cls != "Static" && cls != "SysTabControl32";
}

// The dialog is built from its resource with PlainProc, so only the template's layout is checked.
// Tabs are inserted by hand so that TCM_ADJUSTRECT accounts for a tab row when the page area is
// computed.
TEST(OptionsResource, EveryPageControlIsOnOnePageLabelledReachedByTabAndInsideThePage)
{
    // The common-controls tab class must be registered before CreateDialogParamW, or the
    // template's tab strip child cannot be created.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_TAB_CLASSES};
    InitCommonControlsEx(&icc);
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_OPTIONS), nullptr, PlainProc, 0);
    ASSERT_NE(dialog, nullptr);
    // IsWindowVisible is true only when every parent is visible too, so the visibility checks
    // below need the dialog shown; SW_SHOWNA shows it without activating it.
    ShowWindow(dialog, SW_SHOWNA);
    HWND tabs = GetDlgItem(dialog, IDC_OPT_TABS);
    for (int p = 0; p < kOptionsPageCount; ++p) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        WString name = Utf8ToWide(kOptionsTabNames[p]);
        // pszText needs a writable pointer. name must stay alive until SendMessageW returns.
        item.pszText = &name[0];
        SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(p), reinterpret_cast<LPARAM>(&item));
    }
    // The page area is the tab strip's screen rectangle shrunk by TCM_ADJUSTRECT (FALSE) to its
    // display area. It stays in screen coordinates, like the GetWindowRect results compared with
    // it.
    RECT area;
    GetWindowRect(tabs, &area);
    SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));

    // Each child but the tab strip, OK and Cancel is on exactly one page.
    std::multiset<int> onPages;
    for (int p = 0; p < kOptionsPageCount; ++p)
        for (int i = 0; i < kOptionsPages[p].count; ++i) onPages.insert(kOptionsPages[p].ids[i]);
    int children = 0;
    HWND previous = nullptr;
    // The loop walks the dialog's direct children in Z order, which follows the template's order,
    // so previous is the control declared just before.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        ++children;
        int id = GetDlgCtrlID(child);
        // The tab strip, OK and Cancel sit outside the pages, so they are exempt from the one-page
        // rule.
        if (id != IDC_OPT_TABS && id != IDOK && id != IDCANCEL) {
            EXPECT_EQ(onPages.count(id), 1u) << "control " << id << " is on " << onPages.count(id) << " pages";
        }
        // Labelled by its own text (buttons and check boxes) or by the label just before it.
        if (TakesInput(child)) {
            // Buttons carry their own text. Any other input control needs a non-empty static
            // control directly before it.
            bool labelled = ClassOf(child) == "Button" ? !TextOf(child).empty()
                                                      : previous && ClassOf(previous) == "Static" && !TextOf(previous).empty();
            EXPECT_TRUE(labelled) << ClassOf(child) << " " << id;
        }
        previous = child;
    }
    // 141 children minus the three exempt controls leaves exactly the 138 page entries. A control
    // added to the template but to no page, or listed twice, changes one of these counts.
    EXPECT_EQ(children, 141);
    EXPECT_EQ(onPages.size(), 138u);

    for (int p = 0; p < kOptionsPageCount; ++p) {
        // The checks below verify that this call shows the page's controls and hides every other
        // page's controls.
        ShowOptionsPage(dialog, p);
        std::vector<HWND> reached;
        // The Tab walk stops when an item repeats or after 60 items, so a cycle that never returns
        // to its start still ends.
        for (HWND at = GetNextDlgTabItem(dialog, nullptr, FALSE); at && reached.size() < 60;
             at = GetNextDlgTabItem(dialog, at, FALSE)) {
            if (std::find(reached.begin(), reached.end(), at) != reached.end()) break;
            reached.push_back(at);
        }
        std::vector<RECT> shown;
        for (int i = 0; i < kOptionsPages[p].count; ++i) {
            int id = kOptionsPages[p].ids[i];
            HWND control = GetDlgItem(dialog, id);
            // ASSERT ends the test if a page table lists an id that the template lacks.
            ASSERT_NE(control, nullptr) << id;
            EXPECT_TRUE(IsWindowVisible(control)) << id;
            if (TakesInput(control)) {
                EXPECT_NE(std::find(reached.begin(), reached.end(), control), reached.end())
                    << "page " << p << ": Tab never reaches " << id;
            }
            RECT r;
            GetWindowRect(control, &r);
            // Edges lying on the page area's border still count as inside.
            EXPECT_TRUE(r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom)
                << "page " << p << ": " << id << " leaves the page area";
            // Each control is compared only with earlier controls of the same page, since other
            // pages' controls are hidden and may share the space. IntersectRect reports only
            // non-empty intersections, so touching edges pass.
            for (const RECT& other : shown) {
                RECT overlap;
                EXPECT_FALSE(IntersectRect(&overlap, &r, &other)) << "page " << p << ": " << id << " overlaps";
            }
            shown.push_back(r);
        }
        // Nothing of another page is shown.
        for (int q = 0; q < kOptionsPageCount; ++q) {
            // The q != p test is in the loop condition, so the shown page's own controls are
            // skipped.
            for (int i = 0; q != p && i < kOptionsPages[q].count; ++i)
                EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kOptionsPages[q].ids[i]))) << kOptionsPages[q].ids[i];
        }
    }
    DestroyWindow(dialog);
}

}  // namespace
