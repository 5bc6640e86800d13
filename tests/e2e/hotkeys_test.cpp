// Global hotkeys of the real program: registered from the settings file and pressed on
// the keyboard (SendInput), reaching the player only through their registration; the
// program acts only on ids it holds, and the media keys are held even with the user's
// hotkeys off. Wine does not refuse one
// process a combination that another holds, so what the system holds is checked
// in the unit test, in one process.
#include "gtest_win.h"
#include "e2e/support/session.h"
#include "e2e/support/dialog_controls.h"
#include <algorithm>
#include <string>
#include <vector>

using namespace e2e;

namespace {

bool Ran(const PlaybackSession& s, int command)
{
    return WaitUntil(5000, [&] {
        std::vector<int> ids = s.Commands();
        return std::find(ids.begin(), ids.end(), command) != ids.end();
    });
}

// The chord pressed on the keyboard (SendInput) with the player's window in front,
// where wine hands a registered hotkey to its window (the window itself has no
// accelerator on the chords used here: a chord it does not hold does nothing).
bool Chord(PlaybackSession& s, WORD key, bool ctrl = false, bool shift = false, bool alt = false)
{
    if (!BringToFront(s.Window())) return false;
    PressKey(key, ctrl, shift, alt);
    return true;
}

}  // namespace

TEST(GlobalHotkeys, RegisteredFromTheSettingsFileActWhenPressed)
{
    PlaybackSession s("hotkeys");
    s.copy.WriteIni("Hotkeys", "Enabled", "1");
    s.copy.WriteIni("Hotkeys", "Count", "3");
    s.copy.WriteIni("Hotkeys", "Hotkey0", "3,75,16");    // Ctrl+Alt+K: Speak Now Playing
    s.copy.WriteIni("Hotkeys", "Hotkey1", "2,65");       // broken: skipped
    s.copy.WriteIni("Hotkeys", "Hotkey2", "6,76,36");    // Ctrl+Shift+L: Toggle Shuffle
    s.Start({}, "1");
    ASSERT_NE(s.Window(), nullptr) << s.State();

    // Ctrl+Shift+L toggles shuffle, the Next Track media key moves on.
    ASSERT_TRUE(Chord(s, 'L', true, true));
    EXPECT_TRUE(Ran(s, 215));
    EXPECT_EQ(s.LastSaid("Shuffle on"), "Shuffle on");
    ASSERT_TRUE(Chord(s, VK_MEDIA_NEXT_TRACK));
    EXPECT_TRUE(Ran(s, 204));
    // The loaded hotkeys took ids 1 and 2: a message of an id the program does not
    // hold does nothing.
    PostMessageW(s.Window(), WM_HOTKEY, 3, 0);
    ASSERT_TRUE(Chord(s, 'K', true, false, true));   // Ctrl+Alt+K
    EXPECT_TRUE(Ran(s, 214));
    std::vector<int> ids = s.Commands();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 215), 1);

    Close(s.Window());
    EXPECT_EQ(WaitForExit(*s.app), 0);
    s.app.reset();
    // The [Hotkeys] section is the hotkey list's own: the exit save leaves it as it was.
    EXPECT_EQ(s.copy.ReadIni("Hotkeys", "Hotkey1"), "2,65");
    EXPECT_EQ(s.copy.ReadIni("Playback", "Shuffle"), "1");
}

TEST(GlobalHotkeys, SwitchedOffTheMediaKeysStillWorkAndTheUsersAreNotHeld)
{
    PlaybackSession s("hotkeys-off");
    s.copy.WriteIni("Hotkeys", "Enabled", "0");
    s.copy.WriteIni("Hotkeys", "Count", "1");
    s.copy.WriteIni("Hotkeys", "Hotkey0", "6,76,36");
    s.Start({}, "1");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    // The user's Ctrl+Shift+L, then the Next Track media key: the keys are taken in
    // order, so once Next Track ran a held Ctrl+Shift+L would have run before it.
    ASSERT_TRUE(Chord(s, 'L', true, true));
    ASSERT_TRUE(Chord(s, VK_MEDIA_NEXT_TRACK));
    EXPECT_TRUE(Ran(s, 204));
    std::vector<int> ids = s.Commands();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 215), 0);
}

// Unticking "Enable global hotkeys" in Options with real keys lets the user's hotkeys
// go and leaves the media keys working: the Next Track key pressed on the keyboard
// afterwards still moves on.
TEST(GlobalHotkeys, UntickedInOptionsTheMediaKeysStillWork)
{
    PlaybackSession s("hotkeys-unticked");
    s.copy.WriteIni("Hotkeys", "Enabled", "1");
    s.copy.WriteIni("Hotkeys", "Count", "1");
    s.copy.WriteIni("Hotkeys", "Hotkey0", "6,76,36");
    s.Start({}, "1");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    PostCommand(s.Window(), 103);
    HWND options = WaitForDialog(s.app->pid, "Options");
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(BringToFront(options));
    HWND box = GetDlgItem(options, 544);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Right to the sixth page, Global Hotkeys, then Tab to the box; Space unticks it.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(PressKeys(options, {VK_RIGHT}));
    for (int i = 0; i < 8 && FocusOf(options) != box; ++i) {
        ASSERT_TRUE(PressKeys(options, {VK_TAB}));
        WaitUntil(1000, [&] { return FocusOf(options) == box; });
    }
    ASSERT_EQ(FocusOf(options), box);
    ASSERT_TRUE(PressKeys(options, {VK_SPACE}));
    ASSERT_TRUE(WaitUntil(5000, [&] { return s.copy.ReadIni("Hotkeys", "Enabled") == "0"; }));
    PressKeys(options, {VK_ESCAPE});
    ASSERT_TRUE(WaitGone(options));

    // The media key, pressed with the main window in front.
    ASSERT_TRUE(PressKeys(s.Window(), {VK_MEDIA_NEXT_TRACK}));
    EXPECT_TRUE(Ran(s, 204));
    std::vector<int> ids = s.Commands();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 215), 0);
}

// The Options dialog's list of hotkeys, reached with real keys, names a hotkey on an
// arrow or on a key above the arrows by that key, as the user pressed it (the system
// names them as the number pad's keys unless told they are the others).
TEST(GlobalHotkeys, TheOptionsListNamesEachKeyAsItIsPressed)
{
    PlaybackSession s("hotkey-names");
    s.copy.WriteIni("Hotkeys", "Enabled", "1");
    s.copy.WriteIni("Hotkeys", "Count", "3");
    s.copy.WriteIni("Hotkeys", "Hotkey0", "3,37,16");   // Ctrl+Alt+Left
    s.copy.WriteIni("Hotkeys", "Hotkey1", "2,36,16");   // Ctrl+Home
    s.copy.WriteIni("Hotkeys", "Hotkey2", "2,34,16");   // Ctrl+Page Down
    s.Start({}, "1");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    PostCommand(s.Window(), 103);
    HWND options = WaitForDialog(s.app->pid, "Options");
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(BringToFront(options));
    HWND list = GetDlgItem(options, 540);
    // The tab strip has the focus: Right to the sixth page, Global Hotkeys, then Tab to
    // its list.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(PressKeys(options, {VK_RIGHT}));
    for (int i = 0; i < 8 && FocusOf(options) != list; ++i) {
        ASSERT_TRUE(PressKeys(options, {VK_TAB}));
        WaitUntil(1000, [&] { return FocusOf(options) == list; });
    }
    ASSERT_EQ(FocusOf(options), list);
    std::vector<std::string> rows;
    // Nothing is selected yet: the first Down selects the first row.
    for (WORD key : {VK_DOWN, VK_DOWN, VK_DOWN}) {
        size_t from = ReadTexts(s.speech).size();
        ASSERT_TRUE(PressKeys(options, {key}));
        std::vector<std::string> lines;
        WaitUntil(5000, [&] {
            lines = ReadTexts(s.speech, from);
            return !lines.empty() && lines.back().find(" - ") != std::string::npos;
        });
        ASSERT_FALSE(lines.empty()) << "nothing read after key " << key;
        rows.push_back(lines.back().substr(0, lines.back().find(" - ")));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"Ctrl+Alt+Left", "Ctrl+Home", "Ctrl+Page Down"}));
    PressKeys(options, {VK_ESCAPE});
    EXPECT_TRUE(WaitGone(options));
}
