// The tray icon in the real program: Ctrl+H hides the window to it, a double click
// on it restores the window (visible and in front), the Toggle Window command
// switches between the two, the icon is added once and again after the shell
// restarts, and Exit from its menu runs the whole shutdown.
#include "gtest_win.h"
#include "e2e/support/session.h"
#include "e2e/support/dialog_controls.h"
#include "native_process.h"
#include <shellapi.h>

using namespace e2e;

namespace {

const UINT kTrayNotify = WM_USER + 10;
const int kToggleWindow = 702, kTrayExit = 701;

// Whether the notification area holds the program's icon (owner the window, id 1).
bool IconShown(HWND window)
{
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = 1;
    data.uFlags = NIF_TIP;
    lstrcpyW(data.szTip, u"Quorvelline");
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

bool Shown(HWND window) { return IsWindowVisible(window) != FALSE; }

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& l : lines) all += (all.empty() ? "" : " | ") + l;
    return all;
}

// Whether the main window's title ("Quorvelline", nothing playing) was read after `from`.
bool ReadAgain(PlaybackSession& s, size_t from)
{
    return WaitUntil(5000, [&] {
        for (const std::string& line : ReadTexts(s.speech, from))
            if (line == "Quorvelline") return true;
        return false;
    });
}

TEST(Tray, HideRestoreAndToggleWithOneIcon)
{
    PlaybackSession s("tray");
    s.Start({}, "4");
    HWND w = s.Window();
    ASSERT_NE(w, nullptr) << s.State();
    EXPECT_TRUE(WaitUntil(5000, [&] { return Shown(w); }));
    EXPECT_FALSE(IconShown(w));   // no icon before the first hide

    s.Key({'H', true, false, 106});
    EXPECT_TRUE(WaitUntil(5000, [&] { return !Shown(w); }));
    EXPECT_TRUE(IconShown(w));

    PostMessageW(w, kTrayNotify, 1, WM_MOUSEMOVE);   // other mouse messages do nothing
    Sleep(200);
    EXPECT_FALSE(Shown(w));
    PostMessageW(w, kTrayNotify, 1, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitUntil(5000, [&] { return Shown(w) && GetForegroundWindow() == w; }))
        << "visible " << Shown(w) << ", foreground " << (GetForegroundWindow() == w);
    EXPECT_TRUE(IconShown(w));   // the icon stays while the window is shown

    PostCommand(w, kToggleWindow);
    EXPECT_TRUE(WaitUntil(5000, [&] { return !Shown(w); }));
    // The X server's focus change for the hidden window reaches wine a moment later; one
    // that came after the window was back in front would take the front from it. No
    // user toggles this fast.
    Sleep(300);
    PostCommand(w, kToggleWindow);
    EXPECT_TRUE(WaitUntil(5000, [&] { return Shown(w) && GetForegroundWindow() == w; }))
        << "visible " << Shown(w) << ", foreground " << (GetForegroundWindow() == w);

    // A minimised window comes back in its normal size.
    RECT normal;
    GetWindowRect(w, &normal);
    ShowWindowAsync(w, SW_MINIMIZE);
    WaitUntil(5000, [&] { return IsIconic(w) != FALSE; });
    PostMessageW(w, kTrayNotify, 1, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitUntil(5000, [&] { return Shown(w) && !IsIconic(w); }));
    // The restore ends the iconic state before the window has its size back.
    RECT back;
    WaitUntil(5000, [&] {
        GetWindowRect(w, &back);
        return back.right - back.left == normal.right - normal.left;
    });
    EXPECT_EQ(back.right - back.left, normal.right - normal.left);
    EXPECT_EQ(back.bottom - back.top, normal.bottom - normal.top);

    // Hiding again keeps the one icon: after it is gone, a second hide adds none.
    s.Key({'H', true, false, 106});
    EXPECT_TRUE(WaitUntil(5000, [&] { return !Shown(w); }));
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof data;
    data.hWnd = w;
    data.uID = 1;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));   // as a restarting shell loses it
    EXPECT_FALSE(IconShown(w));
    // The shell announces its restart: the icon comes back.
    PostMessageW(w, RegisterWindowMessageW(u"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(WaitUntil(5000, [&] { return IconShown(w); }));
    EXPECT_FALSE(Shown(w));

    // Exit from the tray menu: the full shutdown, the icon removed, settings written.
    DeleteFileW(s.copy.IniPath().c_str());
    PostCommand(w, kTrayExit);
    EXPECT_EQ(WaitForExit(*s.app), 0);
    EXPECT_FALSE(IconShown(w));
    EXPECT_NE(s.copy.ReadIni("Playback", "Volume"), "");
    s.app.reset();
}

// The tray menu opened on the icon while the window is hidden takes the keyboard: the
// keys (real X key events, through xdotool) go to the window in front, which was the
// notification area's when the icon was clicked; the menu is read item by item and
// Enter on Restore brings the window back.
// Ctrl+H by its real key, and the way back by the global hotkey for Toggle Window
// (Ctrl+Alt+W), pressed while the keyboard is with the notification area: the window
// comes back and its title is read.
TEST(Tray, TheWindowHiddenByCtrlHComesBackHeardByItsHotkey)
{
    PlaybackSession s("tray-heard");
    s.copy.WriteIni("Hotkeys", "Enabled", "1");
    s.copy.WriteIni("Hotkeys", "Count", "1");
    s.copy.WriteIni("Hotkeys", "Hotkey0", "3,87,33");   // Ctrl+Alt+W: Toggle Window
    s.Start({}, "4");
    HWND w = s.Window();
    ASSERT_NE(w, nullptr) << s.State();
    ASSERT_TRUE(BringToFront(w));
    ASSERT_TRUE(ReadAgain(s, 0));
    PressKey('H', true);
    ASSERT_TRUE(WaitUntil(5000, [&] { return !Shown(w); }));
    size_t from = ReadTexts(s.speech).size();
    // The keyboard goes to the notification area's window when the player hides.
    RunNative({"timeout", "5", "xdotool", "search", "--sync", "--onlyvisible", "--name", "Wine System Tray",
               "windowfocus", "--sync"});
    EXPECT_EQ(RunNative({"xdotool", "key", "ctrl+alt+w"}), 0);
    EXPECT_TRUE(WaitUntil(5000, [&] { return Shown(w); }));
    EXPECT_TRUE(ReadAgain(s, from)) << Joined(ReadTexts(s.speech, from));
}

TEST(Tray, ItsMenuAnswersTheKeysWhileTheWindowIsHidden)
{
    PlaybackSession s("tray-keys");
    s.Start({}, "4");
    HWND w = s.Window();
    ASSERT_NE(w, nullptr) << s.State();
    // In front before the key: a window activated while its key is on the way takes the
    // keyboard's real state (no Ctrl) from the X server, and the key would be a plain H.
    // After the test before, the notification area's window may still have the keyboard.
    ASSERT_TRUE(BringToFront(w));
    s.Key({'H', true, false, 106});
    ASSERT_TRUE(WaitUntil(5000, [&] { return !Shown(w); }));
    // A window of the test's own stands for the notification area, which has the
    // keyboard when its icon is clicked.
    HWND area = CreateWindowExW(0, u"Static", u"Notification area", WS_POPUP | WS_VISIBLE, 0, 0, 200, 30, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(BringToFront(area));
    size_t from = ReadTexts(s.speech).size();
    PostMessageW(w, kTrayNotify, 1, WM_RBUTTONUP);
    HWND popup = WaitForPopupMenu();
    ASSERT_NE(popup, nullptr);
    Sleep(300);
    EXPECT_EQ(RunNative({"xdotool", "key", "Down"}), 0);
    bool heard = WaitUntil(5000, [&] {
        for (const std::string& line : ReadTexts(s.speech, from))
            if (line == "Restore") return true;
        return false;
    });
    EXPECT_TRUE(heard) << ReadTexts(s.speech, from).size() << " readings";
    from = ReadTexts(s.speech).size();
    EXPECT_EQ(RunNative({"xdotool", "key", "Return"}), 0);
    EXPECT_TRUE(WaitUntil(5000, [&] { return Shown(w); }));
    // The window back in front is read by its title, as the focus lands in it.
    EXPECT_TRUE(ReadAgain(s, from)) << Joined(ReadTexts(s.speech, from));
    // A menu Return left open (a failure above) is closed with Escape, as the user would.
    if (HWND still = FindWindowW(u"#32768", nullptr); still && IsWindowVisible(still)) {
        RunNative({"xdotool", "key", "Escape"});
        WaitGone(still);
    }
    DestroyWindow(area);
}

}  // namespace
