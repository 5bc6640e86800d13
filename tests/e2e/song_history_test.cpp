// The Song History dialog in the real program: Ctrl+Shift+H opens it on the newest
// 100 titles of the table with their local times; Copy and Ctrl+C put the selected
// title on the clipboard, Clear asks first and empties the table; Escape closes it.
#include "gtest_win.h"
#include "e2e/support/session.h"
#include "e2e/support/dialog_controls.h"
#include "e2e/support/keyboard_in_dialog.h"
#include "e2e/support/native_db.h"
#include <ctime>

using namespace e2e;

namespace {

const Keystroke kSongHistory{'H', true, true, 990};
const int kList = 992, kCopy = 993, kClear = 994;

HWND OpenHistory(PlaybackSession& s)
{
    s.Key(kSongHistory);
    HWND dialog = WaitForDialog(s.app->pid, "Song History");
    EXPECT_NE(dialog, nullptr);
    return dialog;
}

std::string LocalStamp(int64_t t)
{
    time_t v = static_cast<time_t>(t);
    struct tm local;
    char text[32] = "";
    if (localtime_r(&v, &local)) strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

struct BoxSearch {
    DWORD pid;
    HWND except;
    HWND found;
};

BOOL CALLBACK FindBox(HWND window, LPARAM param)
{
    BoxSearch* search = reinterpret_cast<BoxSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    WCHAR cls[64] = {0}, caption[256] = {0};
    GetClassNameW(window, cls, 64);
    GetWindowTextW(window, caption, 256);
    if (pid == search->pid && window != search->except && WString(cls) == u"#32770" && IsWindowVisible(window) &&
        WString(caption) == u"Song History") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The question box over the dialog (it has the same caption): its text, and a button pressed on it.
std::string AnswerBox(DWORD pid, HWND dialog, int button)
{
    BoxSearch search{pid, dialog, nullptr};
    WaitUntil(10000, [&] {
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    });
    if (!search.found) return "<no box>";
    std::string text = ControlText(search.found, 0xFFFF);
    PostMessageW(search.found, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    WaitGone(search.found);
    return text;
}

}  // namespace

TEST(SongHistory, ListsTheNewestTitlesCopiesTheSelectedOneAndClearsOnYes)
{
    PlaybackSession s("songs");
    s.Start({}, "1");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    DWORD_PTR ignored = 0;   // the window's creation, which opens the database, is over
    SendMessageTimeoutW(s.Window(), WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
    NativeDb db(s.copy.Path("Quorvelline.db"));
    const int64_t base = 1765000000;
    std::string rows;
    for (int i = 1; i <= 150; ++i)
        rows += std::string(rows.empty() ? "" : ", ") + "(" + NativeDb::Quote("Song " + std::to_string(i) + " – Ünïcode") +
                ", " + std::to_string(base + i * 60) + ")";
    ASSERT_TRUE(db.Exec("INSERT INTO song_history (title, timestamp) VALUES " + rows + ";")) << db.Error();

    HWND dialog = OpenHistory(s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(FocusOf(dialog), GetDlgItem(dialog, kList));
    EXPECT_EQ(TabCycle(dialog), (std::vector<int>{kList, kCopy, kClear, IDCANCEL}));
    EXPECT_TRUE(UnlabelledControls(dialog).empty());
    std::vector<std::string> shown = ListRows(dialog, kList);
    ASSERT_EQ(shown.size(), 100u);
    EXPECT_EQ(shown[0], "Song 150 – Ünïcode\t" + LocalStamp(base + 150 * 60));
    EXPECT_EQ(shown[99], "Song 51 – Ünïcode\t" + LocalStamp(base + 51 * 60));
    EXPECT_EQ(ListSelection(dialog, kList), std::vector<int>{0});

    // Copy: the title alone, without its time.
    PutClipboardText("before");
    SelectListRow(dialog, kList, 2);
    ClickButton(dialog, kCopy);
    EXPECT_EQ(s.LastSaid("Song copied"), "Song copied");
    EXPECT_EQ(ClipboardText(), "Song 148 – Ünïcode");
    // Ctrl+C in the list copies the selected title too.
    SelectListRow(dialog, kList, 5);
    EXPECT_TRUE(KeyboardKeyIn(dialog, kList, 'C', true)) << "the control never had the focus";
    EXPECT_EQ(s.LastSaid("Song copied"), "Song copied");
    EXPECT_EQ(ClipboardText(), "Song 145 – Ünïcode");

    // Clear asks; No keeps everything.
    ClickButton(dialog, kClear);
    EXPECT_EQ(AnswerBox(s.app->pid, dialog, IDNO), "Clear all song history?");
    EXPECT_EQ(ListRows(dialog, kList).size(), 100u);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM song_history;"), 150);
    // Yes empties the table and the list; Copy then copies nothing and says nothing.
    ClickButton(dialog, kClear);
    EXPECT_EQ(AnswerBox(s.app->pid, dialog, IDYES), "Clear all song history?");
    EXPECT_TRUE(WaitUntil(5000, [&] { return ListRows(dialog, kList).empty(); }));
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM song_history;"), 0);
    EXPECT_EQ(FocusOf(dialog), GetDlgItem(dialog, kList));
    PutClipboardText("kept");
    ClickButton(dialog, kCopy);
    EXPECT_TRUE(KeyboardKeyIn(dialog, kList, 'C', true)) << "the control never had the focus";
    EXPECT_EQ(ClipboardText(), "kept");

    // Escape in the list closes the dialog.
    EXPECT_TRUE(PressKeyOn(dialog, VK_ESCAPE)) << "the focus is not in the window";
    EXPECT_TRUE(WaitGone(dialog));
    s.Elapsed();   // every key before it has been handled
    for (const std::string& t : s.Said(0)) EXPECT_NE(t, "Song copied");
}

TEST(SongHistory, AResizeKeepsTheControlsApartAndTheSizeHasAFloor)
{
    PlaybackSession s("songs-resize");
    s.Start({}, "1");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    HWND dialog = OpenHistory(s);
    ASSERT_NE(dialog, nullptr);
    auto rectOf = [&](int id) {
        RECT r = {};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        return r;
    };
    for (SIZE size : {SIZE{900, 700}, SIZE{100, 80}}) {
        SetWindowPos(dialog, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE);
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
        RECT window = {}, list = rectOf(kList), copy = rectOf(kCopy), clear = rectOf(kClear), close = rectOf(IDCANCEL);
        GetWindowRect(dialog, &window);
        if (size.cx < 300) {
            EXPECT_GE(window.right - window.left, 300);
            EXPECT_GE(window.bottom - window.top, 200);
        }
        // The buttons are as tall as text needs, below the list and side by side without overlapping.
        EXPECT_GE(copy.bottom - copy.top, 14);
        EXPECT_LE(list.bottom, copy.top);
        EXPECT_LT(copy.right, clear.left);
        EXPECT_LT(clear.right, close.left);
        EXPECT_EQ(copy.top, close.top);
    }
    EXPECT_TRUE(PressKeyOn(dialog, VK_ESCAPE)) << "the focus is not in the window";
    EXPECT_TRUE(WaitGone(dialog));
}
