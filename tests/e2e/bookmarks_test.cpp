// The bookmarks in the real program: M adds one where the item is, Ctrl+M opens
// the Bookmarks dialog, whose filter, Delete and Enter are driven through its
// controls; the jump is heard at the test device, the rows read from the database.
#include "gtest_win.h"
#include "e2e/support/session.h"
#include "e2e/support/dialog_controls.h"
#include "e2e/support/keyboard_in_dialog.h"
#include "e2e/support/native_db.h"
#include "e2e/support/stream_server.h"
#include "native_process.h"

using namespace e2e;
using heard::Heard;
using heard::kRate;

namespace {

const Keystroke kAddBookmark{'M', false, false, 800}, kBookmarks{'M', true, false, 801};
const Keystroke kPlaylist{'P', true, false, 111};
const int kList = 811, kFilter = 812;

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

HWND OpenBookmarks(PlaybackSession& s)
{
    s.Key(kBookmarks);
    HWND dialog = WaitForDialog(s.app->pid, "Bookmarks");
    EXPECT_NE(dialog, nullptr);
    return dialog;
}

}  // namespace

TEST(Bookmarks, AddedFilteredDeletedAndJumpedToWhereTheyWereSet)
{
    PlaybackSession s("bookmarks");
    std::vector<WString> files = MakeSweeps(s.copy);
    // Only the first two are in the playlist; the third is reached by its bookmark.
    s.Start({files[0], files[1]}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    // The device may write silence before the item starts: wait until the item is heard past 1 s.
    ASSERT_TRUE(WaitUntil(20000, [&] {
        Heard h = s.Before(s.Now() + heard::kWindow);
        return h.item == 0 && h.position > 1.0;
    })) << "the first item was not heard past 1 s";

    // M: a bookmark of the current item where it is now.
    s.Key(kAddBookmark);
    ASSERT_EQ(s.LastSaid("Bookmark added"), "Bookmark added");
    NativeDb db(s.copy.Path("Quorvelline.db"));
    std::vector<std::string> added = db.Row("SELECT path, position FROM bookmarks;");
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0], U8(files[0]));
    double addedAt = std::stod(added[1]);
    EXPECT_GT(addedAt, 0.5);

    // More bookmarks, older than that one: the first item's path in other letter
    // case, the second item, and the third file that is not in the playlist.
    const std::string one = Upper(U8(files[0])), two = U8(files[1]), three = U8(files[2]);
    ASSERT_TRUE(db.Exec("INSERT INTO bookmarks (path, position, created) VALUES (" + NativeDb::Quote(one) +
                        ", 5, 100), (" + NativeDb::Quote(two) + ", 20, 90), (" + NativeDb::Quote(three) +
                        ", 12, 80), (" + NativeDb::Quote(two) + ", 30, 70);"));

    // The dialog opens on the current file's bookmarks, newest first, the list focused.
    HWND dialog = OpenBookmarks(s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(FocusOf(dialog), GetDlgItem(dialog, kList));
    EXPECT_EQ(ControlText(dialog, kFilter), "Current file");
    std::string addedRow = "one.wav @ " + std::string(addedAt < 10 ? "0:0" : "0:") +
                           std::to_string(static_cast<int>(addedAt));
    EXPECT_EQ(ListRows(dialog, kList), (std::vector<std::string>{addedRow, "ONE.WAV @ 0:05"}));
    EXPECT_EQ(ListSelection(dialog, kList), std::vector<int>{0});
    EXPECT_EQ(TabCycle(dialog), (std::vector<int>{kList, kFilter, IDCANCEL}));
    EXPECT_TRUE(UnlabelledControls(dialog).empty());

    // All bookmarks, newest first; the list has the focus again.
    ChooseComboItem(dialog, kFilter, 1);
    EXPECT_EQ(ListRows(dialog, kList), (std::vector<std::string>{addedRow, "ONE.WAV @ 0:05", "two.wav @ 0:20",
                                                                 "three.wav @ 0:12", "two.wav @ 0:30"}));
    EXPECT_EQ(FocusOf(dialog), GetDlgItem(dialog, kList));

    // Delete on the last row removes it from the list and the table; the new last row is selected.
    SelectListRow(dialog, kList, 4);
    EXPECT_TRUE(KeyboardKeyIn(dialog, kList, VK_DELETE)) << "the control never had the focus";
    EXPECT_EQ(s.LastSaid("Bookmark removed"), "Bookmark removed");
    EXPECT_EQ(ListRows(dialog, kList).size(), 4u);
    EXPECT_EQ(ListSelection(dialog, kList), std::vector<int>{3});
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM bookmarks WHERE position = 30;"), 0);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM bookmarks;"), 4);

    // Enter on the second item's bookmark plays that item at 0:20, keeping the playlist.
    SelectListRow(dialog, kList, 2);
    EXPECT_TRUE(KeyboardKeyIn(dialog, kList, VK_RETURN)) << "the control never had the focus";
    ASSERT_TRUE(WaitGone(dialog));
    Heard h = s.After(s.Now());
    EXPECT_EQ(h.item, 1);
    EXPECT_NEAR(h.position, 20.5, 1.0);

    // The third file's bookmark replaces the playlist with that file alone, at 0:12.
    dialog = OpenBookmarks(s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ListRows(dialog, kList), std::vector<std::string>{"two.wav @ 0:20"});   // now current
    ChooseComboItem(dialog, kFilter, 1);
    SelectListRow(dialog, kList, 3);
    EXPECT_TRUE(KeyboardKeyIn(dialog, kList, VK_RETURN)) << "the control never had the focus";
    ASSERT_TRUE(WaitGone(dialog));
    h = s.After(s.Now());
    EXPECT_EQ(h.item, 2);
    EXPECT_NEAR(h.position, 12.5, 1.0);
    s.Key(kPlaylist);
    HWND playlist = WaitForDialog(s.app->pid, "Playlist Manager");
    ASSERT_NE(playlist, nullptr);
    EXPECT_EQ(ListRows(playlist, 931), std::vector<std::string>{"1. three.wav"});
    EXPECT_TRUE(PressKeyOn(playlist, VK_ESCAPE)) << "the focus is not in the window";
    ASSERT_TRUE(WaitGone(playlist));

    // Escape closes the dialog and nothing moves.
    dialog = OpenBookmarks(s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ListRows(dialog, kList), std::vector<std::string>{"three.wav @ 0:12"});
    EXPECT_TRUE(PressKeyOn(dialog, VK_ESCAPE)) << "the focus is not in the window";
    EXPECT_TRUE(WaitGone(dialog));
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM bookmarks;"), 4);
    EXPECT_TRUE(DismissDialogs(s.app->pid).empty());
}

// The bookmark of a URL that is not playing: its stream opens with little of the file
// there, so a seek at once would be refused; the jump lands at the bookmark as soon as
// the bytes there arrive, not at 0:00.
TEST(Bookmarks, AJumpIntoAStreamStillDownloadingLandsAtTheBookmark)
{
    PlaybackSession s("bookmark-stream");
    std::vector<WString> files = MakeSweeps(s.copy);
    // The first sweep as a 128 kbit/s MP3 (16 KB a second), sent at 64 KB a second:
    // its 0:20 arrives after about 5 s.
    WString mp3 = s.copy.Path("one.mp3");
    ASSERT_EQ(RunNative({"sox", UnixPath(files[0]), "-C", "128", UnixPath(mp3)}), 0);
    StreamServer server(s.copy, mp3);
    ASSERT_TRUE(server.Running());
    const std::string url = U8(server.Url("/slow?head=16384&rate=64000&for=30&length=1"));
    s.Start({files[1]}, "1");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    ASSERT_TRUE(WaitUntil(20000, [&] { return s.Before(s.Now() + heard::kWindow).item == 1; }));
    NativeDb db(s.copy.Path("Quorvelline.db"));
    ASSERT_TRUE(db.Exec("INSERT INTO bookmarks (path, position, created) VALUES (" + NativeDb::Quote(url) +
                        ", 20, 100);"))
        << db.Error();

    HWND dialog = OpenBookmarks(s);
    ASSERT_NE(dialog, nullptr);
    ChooseComboItem(dialog, kFilter, 1);
    ASSERT_EQ(ListRows(dialog, kList).size(), 1u);
    size_t mark = s.Now();
    SelectListRow(dialog, kList, 0);
    EXPECT_TRUE(KeyboardKeyIn(dialog, kList, VK_RETURN)) << "the control never had the focus";
    ASSERT_TRUE(WaitGone(dialog));

    // The first two stretches of the stream heard one after the other past 0:15: the
    // first of them is where the jump landed (a stretch across the jump mixes both).
    const double step = static_cast<double>(heard::kWindow) / kRate;
    Heard landed;
    bool jumped = WaitUntil(20000, [&] {
        wav::Audio a = wav::Read(s.wav);
        for (size_t at = mark; at + 2 * heard::kWindow <= a.Frames(); at += heard::kWindow) {
            Heard h = heard::Measure(a, at), next = heard::Measure(a, at + heard::kWindow);
            if (h.item == 0 && h.position > 15 && next.item == 0 && std::fabs(next.position - h.position - step) < 0.2) {
                landed = h;
                return true;
            }
        }
        return false;
    });
    ASSERT_TRUE(jumped) << "the stream was never heard past 0:15";
    EXPECT_NEAR(landed.position, 20, 1.0);
    EXPECT_TRUE(DismissDialogs(s.app->pid).empty());
}
