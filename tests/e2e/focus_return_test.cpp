// The keyboard after a box of the player closes. Under wine's X11 driver, word that the
// X focus left the main window can come in after a box shown and closed in a moment is
// gone; the driver then finds the X focus on no window of wine's and gives the
// foreground to the desktop, where no key reaches the player. Here the X focus is moved
// off wine's windows right after the Open URL box closes, as that late word leaves it:
// the player takes the foreground back and its keys answer. Long after a box closed the
// same move is the user going elsewhere, and the player stays where it was left.
#include "gtest_win.h"
#include "e2e/support/session.h"
#include "e2e/support/dialog_controls.h"
#include "native_process.h"

using namespace e2e;

namespace {

// The X windows the focus is moved between: the player's and the screen's root window,
// which is no window of wine's. Found before the box opens, so that the move after it
// closes is one quick run.
struct XWindows {
    std::string player, root;
};

XWindows FindXWindows(PlaybackSession& s)
{
    std::string list = UnixPath(s.copy.Path("xwindows.txt"));
    pid_t finder = SpawnWritingTo({"sh", "-c",
                                   "timeout 10 xdotool search --sync --onlyvisible --name '^Quorvelline$' | head -n 1; "
                                   "xwininfo -root | awk '/Window id/ {print $4}'"},
                                  list);
    int status = 0;
    if (finder) waitpid(finder, &status, 0);
    std::string text = ReadAll(list);
    XWindows w;
    size_t line = text.find('\n');
    if (line == std::string::npos) return w;
    w.player = text.substr(0, line);
    w.root = text.substr(line + 1, text.find('\n', line + 1) - line - 1);
    return w;
}

// The X focus given to the player's window and then to the root: the driver hears the
// focus leave the player for nothing of its own.
bool MoveXFocusOffWine(const XWindows& w, HWND player)
{
    if (RunNative({"xdotool", "windowfocus", "--sync", w.player, "windowfocus", w.root}) != 0) return false;
    // The player's thread reads the X server's events as it takes its messages: once it
    // has answered one, it has heard the focus go (and lost the foreground, for now).
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(player, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored) != 0;
}

bool OnTheDesktop() { return GetForegroundWindow() == GetDesktopWindow(); }

// Ctrl+U, then Escape in the Open URL box, by the keyboard.
bool OpenAndCloseABox(PlaybackSession& s)
{
    if (!BringToFront(s.Window()) || !WaitUntil(5000, [&] { return GetForegroundWindow() == s.Window(); }))
        return false;
    PressKey('U', true);
    HWND box = WaitForDialog(s.app->pid, "Open URL");
    if (!box || !WaitUntil(5000, [&] { return GetForegroundWindow() == box; })) return false;
    PressKey(VK_ESCAPE);
    return WaitGone(box) && WaitUntil(5000, [&] { return GetForegroundWindow() == s.Window(); });
}

TEST(FocusReturn, AFocusLostAsABoxClosesComesBackToThePlayer)
{
    PlaybackSession s("focus-return");
    s.Start({}, "1");
    ASSERT_TRUE(s.Window()) << s.State();
    XWindows x = FindXWindows(s);
    ASSERT_FALSE(x.player.empty() || x.root.empty());

    ASSERT_TRUE(OpenAndCloseABox(s));
    ASSERT_TRUE(MoveXFocusOffWine(x, s.Window()));
    EXPECT_TRUE(WaitUntil(5000, [&] {
        HWND focus = FocusOf(s.Window());
        return GetForegroundWindow() == s.Window() && (focus == s.Window() || IsChild(s.Window(), focus));
    })) << "foreground on the desktop: " << OnTheDesktop();
    // The player's keys answer there: H turns shuffle on. (A key without modifiers: the
    // X server's word of the keyboard's state, as the X focus moves, knows nothing of the
    // modifiers a test presses through wine.)
    PressKey('H');
    EXPECT_TRUE(WaitForSpeech(s.speech, "Shuffle on", 5000));

    // Long after the box, the X focus moved elsewhere is the user's: it is left there.
    ASSERT_TRUE(OpenAndCloseABox(s));
    Sleep(4000);   // longer than a late focus event is waited for
    ASSERT_TRUE(MoveXFocusOffWine(x, s.Window()));
    ASSERT_TRUE(WaitUntil(5000, OnTheDesktop));
    EXPECT_FALSE(WaitUntil(2000, [&] { return GetForegroundWindow() == s.Window(); }));
}

}  // namespace
