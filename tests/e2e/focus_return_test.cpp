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

// The X focus given to the player's window and then to the screen's root window, which
// is no window of wine's: the driver hears the focus leave the player for nothing of its own.
bool MoveXFocusOffWine()
{
    return RunNative({"sh", "-c",
                      "xdotool search --onlyvisible --name '^Quorvelline$' windowfocus --sync && "
                      "xdotool windowfocus $(xwininfo -root | awk '/Window id/ {print $4}')"}) == 0;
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

    ASSERT_TRUE(OpenAndCloseABox(s));
    ASSERT_TRUE(MoveXFocusOffWine());
    EXPECT_TRUE(WaitUntil(5000, [&] { return GetForegroundWindow() == s.Window(); }))
        << "foreground on the desktop: " << OnTheDesktop();
    // The player's keys answer there: Ctrl+Shift+E says that nothing plays.
    size_t from = SpokenTexts(s.speech).size();
    PressKey('E', true, true);
    EXPECT_TRUE(WaitForSpeech(s.speech, "Nothing playing", 5000, from));

    // Long after the box, the X focus moved elsewhere is the user's: it is left there.
    ASSERT_TRUE(OpenAndCloseABox(s));
    Sleep(3000);   // longer than a late focus event takes
    ASSERT_TRUE(MoveXFocusOffWine());
    ASSERT_TRUE(WaitUntil(5000, OnTheDesktop));
    EXPECT_FALSE(WaitUntil(2000, [&] { return GetForegroundWindow() == s.Window(); }));
}

}  // namespace
