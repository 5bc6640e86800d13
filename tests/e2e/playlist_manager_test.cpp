// The Playlist Manager in the real program: Ctrl+P opens it on the playlist with
// the current entry selected; Alt+Up/Down, Delete, Ctrl+A, Ctrl+V and Enter are
// pressed in its list, Save writes the M3U through the save dialog; the rows, the
// spoken counts, the file's bytes and what the device played show the result.
#include "gtest_win.h"
#include <algorithm>
#include "e2e/support/session.h"
#include "e2e/support/dialog_controls.h"
#include "e2e/support/keyboard_in_dialog.h"
#include "e2e/support/native_db.h"
#include "native_process.h"
#include <ctime>

using namespace e2e;
using heard::Heard;
using heard::kRate;

namespace {

const Keystroke kPlaylist{'P', true, false, 111};
const int kList = 931, kSave = 932;

HWND OpenManager(PlaybackSession& s)
{
    s.Key(kPlaylist);
    HWND dialog = WaitForDialog(s.app->pid, "Playlist Manager");
    EXPECT_NE(dialog, nullptr);
    return dialog;
}

// Chooses `path` in the save dialog the Save button opened.
bool SaveAs(DWORD pid, const WString& path)
{
    HWND picker = WaitForDialog(pid, "Save As");
    if (!picker) return false;
    HWND name = GetDlgItem(picker, 0x47c);   // the file name box
    if (!name) return false;
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PressOk(picker);
    return WaitGone(picker);
}

std::vector<std::string> Rows(HWND dialog) { return ListRows(dialog, kList); }

// The list's rows once a move has been carried out. A key pressed on the keyboard is
// taken by the dialog's loop a while later, so the list is waited for, not read at once.
::testing::AssertionResult RowsBecome(HWND dialog, const std::vector<std::string>& expected)
{
    std::vector<std::string> rows;
    if (WaitUntil(5000, [&] { return (rows = Rows(dialog)) == expected; }))
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "the rows are";
    for (const std::string& row : rows) failure << " \"" << row << "\"";
    return failure;
}

// A key pressed on the keyboard in the dialog's list, with Ctrl or Alt held when asked.
void ListKey(HWND dialog, WORD key, bool ctrl = false, bool alt = false)
{
    ASSERT_TRUE(PressKeyInControl(dialog, GetDlgItem(dialog, kList), key, ctrl, false, alt))
        << "the list never had the focus";
}

// Escape on the keyboard where the dialog has the focus.
void Escape(HWND dialog)
{
    ASSERT_TRUE(PressKeyOn(dialog, VK_ESCAPE)) << "the focus is not in the dialog";
}

void Settle(HWND dialog)
{
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
}

}  // namespace

TEST(PlaylistManager, MovesRemovesPastesPlaysAndSavesThePlaylist)
{
    PlaybackSession s("playlist");
    std::vector<WString> files = MakeSweeps(s.copy);
    WString four = s.copy.MakeFile("four.mp3"), five = s.copy.MakeFile("five.mp3");
    s.Start({files[0], files[1], files[2], four, five}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    s.Played(kRate / 2);

    HWND dialog = OpenManager(s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(FocusOf(dialog), GetDlgItem(dialog, kList));
    EXPECT_EQ(TabCycle(dialog), (std::vector<int>{kList, kSave}));
    EXPECT_TRUE(UnlabelledControls(dialog).empty());
    EXPECT_EQ(Rows(dialog),
              (std::vector<std::string>{"1. one.wav", "2. two.wav", "3. three.wav", "4. four.mp3", "5. five.mp3"}));
    EXPECT_EQ(ListSelection(dialog, kList), std::vector<int>{0});

    // Alt+Down moves the playing entry down; it stays selected and current.
    ListKey(dialog, VK_DOWN, false, true);
    EXPECT_TRUE(RowsBecome(dialog, {"1. two.wav", "2. one.wav", "3. three.wav", "4. four.mp3", "5. five.mp3"}));
    EXPECT_EQ(ListSelection(dialog, kList), std::vector<int>{1});
    // Alt+Up with two rows selected moves both; at the top another Alt+Up moves nothing.
    HWND list = GetDlgItem(dialog, kList);
    SendMessageW(list, LB_SETSEL, TRUE, 2);
    ListKey(dialog, VK_UP, false, true);
    ListKey(dialog, VK_UP, false, true);
    EXPECT_TRUE(RowsBecome(dialog, {"1. one.wav", "2. three.wav", "3. two.wav", "4. four.mp3", "5. five.mp3"}));
    EXPECT_EQ(ListSelection(dialog, kList), (std::vector<int>{0, 1}));
    // Keys are taken in order: once the Down after them has left one row selected, the
    // second Alt+Up was taken too, and it moved nothing.
    ListKey(dialog, VK_DOWN);
    EXPECT_TRUE(WaitUntil(5000, [&] { return ListSelection(dialog, kList).size() == 1; }));
    EXPECT_EQ(Rows(dialog),
              (std::vector<std::string>{"1. one.wav", "2. three.wav", "3. two.wav", "4. four.mp3", "5. five.mp3"}));

    // Delete removes the rows 4 and 5 selected together.
    SelectListRow(dialog, kList, 3);
    SendMessageW(list, LB_SETSEL, TRUE, 4);
    ListKey(dialog, VK_DELETE);
    EXPECT_EQ(s.LastSaid("2 removed"), "2 removed");
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"1. one.wav", "2. three.wav", "3. two.wav"}));
    EXPECT_EQ(ListSelection(dialog, kList), std::vector<int>{2});

    // Ctrl+V pastes a file and a stream URL after the caret row.
    SelectListRow(dialog, kList, 0);
    PutClipboardText(U8(four) + "\r\nhttp://127.0.0.1:9/radio/live.mp3\r\n");
    ListKey(dialog, 'V', true);
    EXPECT_EQ(s.LastSaid("2 files pasted"), "2 files pasted");
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"1. one.wav", "2. four.mp3", "3. live.mp3",
                                                                 "4. three.wav", "5. two.wav"}));
    EXPECT_EQ(ListSelection(dialog, kList), std::vector<int>{1});

    // Save writes the playlist as it now stands, byte for byte.
    WString saved = s.copy.Path("saved.m3u");
    ClickButton(dialog, kSave);
    ASSERT_TRUE(SaveAs(s.app->pid, saved));
    EXPECT_EQ(s.LastSaid("Playlist saved"), "Playlist saved");
    EXPECT_EQ(ReadFileBytes(saved), "\xEF\xBB\xBF#EXTM3U\r\n" + U8(files[0]) + "\r\n" + U8(four) +
                                        "\r\nhttp://127.0.0.1:9/radio/live.mp3\r\n" + U8(files[2]) + "\r\n" +
                                        U8(files[1]) + "\r\n");

    // Enter plays the caret row's entry and closes the dialog.
    SelectListRow(dialog, kList, 3);
    ListKey(dialog, VK_RETURN);
    ASSERT_TRUE(WaitGone(dialog));
    // The dialog may close before the new item reaches the device on a loaded machine.
    Heard h;
    EXPECT_TRUE(WaitUntil(10000, [&] { return (h = s.After(s.Now())).item == 2; })) << h.item;
    EXPECT_LT(h.position, 1.5);

    // Ctrl+A and Delete empty the playlist; Save then says there is nothing to save.
    dialog = OpenManager(s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ListSelection(dialog, kList), std::vector<int>{3});
    ListKey(dialog, 'A', true);
    EXPECT_TRUE(WaitUntil(5000, [&] { return ListSelection(dialog, kList) == std::vector<int>{0, 1, 2, 3, 4}; }))
        << ListSelection(dialog, kList).size() << " rows selected";
    ListKey(dialog, VK_DELETE);
    EXPECT_EQ(s.LastSaid("5 removed"), "5 removed");
    EXPECT_TRUE(Rows(dialog).empty());
    ClickButton(dialog, kSave);
    HWND box = WaitForDialog(s.app->pid, "Save Playlist");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ControlText(box, 0xFFFF), "Playlist is empty.");
    PressOk(box);
    ASSERT_TRUE(WaitGone(box));
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_TRUE(WaitUntil(5000, [&] { return FocusOf(dialog) == GetDlgItem(dialog, kList); }));
    Escape(dialog);
    EXPECT_TRUE(WaitGone(dialog));
    // The removed item keeps playing.
    h = s.After(s.Now());
    EXPECT_EQ(h.item, 2);
}

// Alt+Down and Alt+Up pressed on the keyboard (X key events through xdotool: Alt goes
// down first and up last): the rows move, and letting Alt go leaves the keys with the
// list. The system menu is not entered, so the Delete that follows removes the moved row.
TEST(PlaylistManager, AltArrowsOnTheKeyboardLeaveTheKeysWithTheList)
{
    PlaybackSession s("playlist-alt");
    std::vector<WString> files = MakeSweeps(s.copy);
    s.Start({files[0], files[1], files[2]}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    HWND dialog = OpenManager(s);
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, kList);
    ASSERT_TRUE(BringToFront(dialog));
    ASSERT_TRUE(WaitUntil(3000, [&] { return FocusOf(dialog) == list; }));
    const std::vector<std::string> moved = {"1. two.wav", "2. one.wav", "3. three.wav"};
    size_t read = ReadTexts(s.speech).size();
    ASSERT_EQ(RunNative({"xdotool", "key", "alt+Down"}), 0);
    EXPECT_TRUE(WaitUntil(5000, [&] { return Rows(dialog) == moved; }));
    // Alt+Up at the top moves nothing; Alt+Down again moves the row back down.
    ASSERT_EQ(RunNative({"xdotool", "key", "alt+Up", "alt+Up", "alt+Down"}), 0);
    EXPECT_TRUE(WaitUntil(5000, [&] {
        return Rows(dialog) == moved && ListSelection(dialog, kList) == std::vector<int>{1};
    })) << ListSelection(dialog, kList).size();
    Settle(dialog);
    PressKey(VK_DELETE);
    EXPECT_EQ(s.LastSaid("1 removed"), "1 removed");
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"1. two.wav", "2. three.wav"}));
    EXPECT_EQ(FocusOf(dialog), list);
    for (const std::string& line : ReadTexts(s.speech, read))
        EXPECT_EQ(line.find("menu"), std::string::npos) << line;
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitGone(dialog));
}

// A playlist longer than the list shows: a move of rows that are not next to each other
// and removals in the middle and at the top renumber exactly the rows that change and
// keep every other row; the selection lands where the edit says, and the view stays put.
TEST(PlaylistManager, EditsOfALongPlaylistChangeOnlyTheirRows)
{
    PlaybackSession s("playlist_long");
    std::vector<WString> files = MakeSweeps(s.copy);
    std::vector<std::string> names = {"one.wav", "two.wav", "three.wav"};
    for (int i = 4; i <= 60; ++i) {
        names.push_back("t" + std::to_string(i) + ".mp3");
        files.push_back(s.copy.MakeFile(names.back()));
    }
    s.Start(files, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    s.Played(kRate / 4);
    HWND dialog = OpenManager(s);
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, kList);
    auto rows = [&] {
        std::vector<std::string> out;
        for (size_t i = 0; i < names.size(); ++i) out.push_back(std::to_string(i + 1) + ". " + names[i]);
        return out;
    };
    EXPECT_EQ(Rows(dialog), rows());

    // Rows 30 and 32 (not together) move down one place each; the list is scrolled first.
    SendMessageW(list, LB_SETTOPINDEX, 20, 0);
    Settle(dialog);
    LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    ASSERT_GT(top, 0) << "the list shows every row: it cannot show the view staying put";
    SelectListRow(dialog, kList, 30);
    SendMessageW(list, LB_SETSEL, TRUE, 32);
    ListKey(dialog, VK_DOWN, false, true);
    std::swap(names[32], names[33]);
    std::swap(names[30], names[31]);
    EXPECT_TRUE(RowsBecome(dialog, rows()));
    EXPECT_EQ(ListSelection(dialog, kList), (std::vector<int>{31, 33}));
    EXPECT_EQ(SendMessageW(list, LB_GETCARETINDEX, 0, 0), 31);
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), top);

    // Deleting rows 25 and 26 renumbers every row after them; row 25 is then selected.
    SelectListRow(dialog, kList, 25);
    SendMessageW(list, LB_SETSEL, TRUE, 26);
    ListKey(dialog, VK_DELETE);
    EXPECT_EQ(s.LastSaid("2 removed"), "2 removed");
    names.erase(names.begin() + 25, names.begin() + 27);
    EXPECT_EQ(Rows(dialog), rows());
    EXPECT_EQ(ListSelection(dialog, kList), std::vector<int>{25});
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), top);

    // The first row (the one playing) and the last go; the new last row is selected.
    SelectListRow(dialog, kList, 0);
    ListKey(dialog, VK_DELETE);
    EXPECT_EQ(s.LastSaid("1 removed"), "1 removed");
    names.erase(names.begin());
    SelectListRow(dialog, kList, static_cast<int>(names.size()) - 1);
    ListKey(dialog, VK_DELETE);
    names.pop_back();
    EXPECT_TRUE(RowsBecome(dialog, rows()));
    EXPECT_EQ(ListSelection(dialog, kList), std::vector<int>{static_cast<int>(names.size()) - 1});

    // Alt+Up of the top row moves nothing; Alt+Up of rows 1 and 2 swaps them with row 0.
    SelectListRow(dialog, kList, 0);
    ListKey(dialog, VK_UP, false, true);
    // Keys are taken in order: the Down after it moving the selection shows it was taken.
    ListKey(dialog, VK_DOWN);
    EXPECT_TRUE(WaitUntil(5000, [&] { return ListSelection(dialog, kList) == std::vector<int>{1}; }));
    EXPECT_EQ(Rows(dialog), rows());
    SelectListRow(dialog, kList, 1);
    SendMessageW(list, LB_SETSEL, TRUE, 2);
    ListKey(dialog, VK_UP, false, true);
    std::rotate(names.begin(), names.begin() + 1, names.begin() + 3);
    EXPECT_TRUE(RowsBecome(dialog, rows()));
    EXPECT_EQ(ListSelection(dialog, kList), (std::vector<int>{0, 1}));
    Escape(dialog);
    EXPECT_TRUE(WaitGone(dialog));

    // The playlist itself took every edit: the manager opened again shows the same rows.
    dialog = OpenManager(s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Rows(dialog), rows());
    Escape(dialog);
    EXPECT_TRUE(WaitGone(dialog));
}

// A scheduled event replaces the playlist while the manager is open: its list shows
// the new playlist, and Delete, pressed on the keyboard, removes what it shows.
TEST(PlaylistManager, TheListFollowsAPlaylistReplacedUnderneath)
{
    PlaybackSession s("playlist_replaced");
    std::vector<WString> files = MakeSweeps(s.copy);
    std::vector<WString> items = {files[0], files[1]};
    for (int i = 3; i <= 8; ++i) items.push_back(s.copy.MakeFile("t" + std::to_string(i) + ".mp3"));
    s.Start(items, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    s.Played(kRate / 4);
    HWND dialog = OpenManager(s);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(Rows(dialog).size(), 8u);

    NativeDb db(s.copy.Path("Quorvelline.db"));
    ASSERT_TRUE(db.Exec("INSERT INTO scheduled_events (name, action, source_type, source_path, radio_station_id, "
                        "scheduled_time, repeat_type, enabled, last_run, duration, stop_action) VALUES ('Swap', 0, 0, " +
                        NativeDb::Quote(U8(files[2])) + ", 0, " + std::to_string(time(nullptr) - 5) +
                        ", 0, 1, 0, 0, 0);"))
        << db.Error();
    PostMessageW(s.Window(), WM_TIMER, 402, 0);   // the scheduler's tick
    ASSERT_TRUE(WaitForSpeech(s.speech, "Scheduled event: Swap", 10000));
    EXPECT_TRUE(WaitUntil(5000, [&] { return Rows(dialog) == std::vector<std::string>{"1. three.wav"}; }))
        << Rows(dialog).size() << " rows";
    EXPECT_EQ(ListSelection(dialog, kList), std::vector<int>{0});

    ASSERT_TRUE(BringToFront(GetDlgItem(dialog, kList)));
    PressKey(VK_DELETE);
    EXPECT_TRUE(WaitForSpeech(s.speech, "1 removed", 5000)) << s.LastSaid("removed");
    EXPECT_TRUE(Rows(dialog).empty());
    Escape(dialog);
    EXPECT_TRUE(WaitGone(dialog));
    dialog = OpenManager(s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(Rows(dialog).empty());
    Escape(dialog);
    EXPECT_TRUE(WaitGone(dialog));
}

TEST(PlaylistManager, TheSelectionFollowsTheCurrentItemOnlyWhenAsked)
{
    for (bool follow : {true, false}) {
        PlaybackSession s(follow ? "follow" : "nofollow");
        s.copy.WriteIni("Playback", "PlaylistFollow", follow ? "1" : "0");
        s.Start(MakeSweeps(s.copy), "2");
        ASSERT_NE(s.Window(), nullptr) << s.State();
        s.Played(kRate / 2);
        HWND dialog = OpenManager(s);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(ListSelection(dialog, kList), std::vector<int>{0});
        // Next, as a global hotkey or the end of an item gives it, while the dialog is open.
        PostCommand(s.Window(), 204);
        Heard h;
        ASSERT_TRUE(WaitUntil(10000, [&] { return (h = s.After(s.Now())).item == 1; })) << follow;
        Settle(dialog);
        EXPECT_EQ(ListSelection(dialog, kList), std::vector<int>{follow ? 1 : 0}) << follow;
        Escape(dialog);
        EXPECT_TRUE(WaitGone(dialog));
    }
}
