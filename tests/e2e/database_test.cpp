// The per-user database as the running program leaves it: created beside a
// portable copy or in the roaming folder of an installed one, closed at exit, and a
// file that is not a database, or one another program holds, left alone and said why.
#include "gtest_win.h"
#include "wav_files.h"
#include "e2e/support/driver.h"
#include "e2e/support/session.h"
#include "e2e/support/native_db.h"
#include "e2e/support/dialog_controls.h"
#include "e2e/support/small_disk.h"
#include <sqlite3.h>
#include <shlobj.h>

using namespace e2e;

namespace {

// The tables of a database file, read natively; empty when it is not one.
std::string Tables(const WString& path)
{
    std::string out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(UnixPath(path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                                   "ORDER BY name;", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out += (out.empty() ? "" : ",") + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

const char* const kTables = "bookmarks,file_positions,podcast_subscriptions,radio_favorites,scheduled_events,song_history";

void StartAndClose(const PortableCopy& copy)
{
    App app = Start(copy);
    ASSERT_NE(app.window, nullptr);
    Close(app.window);
    EXPECT_EQ(WaitForExit(app), 0);
}

void RemoveDatabase(const WString& path)
{
    for (const char16_t* suffix : {u"", u"-wal", u"-shm"}) DeleteFileW((path + suffix).c_str());
}

}  // namespace

TEST(Database, PortableCopyKeepsItBesideTheProgramAndClosesItAtExit)
{
    PortableCopy copy("db");
    StartAndClose(copy);
    EXPECT_FALSE(PathExists(copy.Path("Quorvelline.db-wal")));   // closed: the journal was folded back
    EXPECT_EQ(Tables(copy.Path("Quorvelline.db")), kTables);

    // A file that is not a database: the program runs without one and leaves the file as it was.
    PortableCopy broken("db-garbage");
    std::string garbage;
    for (int i = 0; i < 3000; ++i) garbage += static_cast<char>((i * 31 + 7) & 0xFF);
    WString dbPath = broken.MakeFile("Quorvelline.db", garbage);
    StartAndClose(broken);
    EXPECT_EQ(ReadFileBytes(dbPath), garbage);
}

TEST(Database, InstalledCopyKeepsItInTheRoamingFolder)
{
    WCHAR roaming[MAX_PATH] = {0};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, roaming)));
    WString dbPath = WString(roaming) + u"\\Quorvelline\\Quorvelline.db";
    RemoveDatabase(dbPath);
    PortableCopy copy("db-installed");
    copy.MakeFile("installed.txt");
    StartAndClose(copy);
    EXPECT_EQ(Tables(dbPath), kTables);
    EXPECT_FALSE(PathExists(copy.Path("Quorvelline.db")));
    RemoveDatabase(dbPath);
}

namespace {

const Keystroke kAddBookmark{'M', false, false, 800}, kBookmarks{'M', true, false, 801};
const int kRadio = 107, kPodcasts = 940;

// The announcements until `text` is among them, waiting up to `ms`.
Texts SaidUntilWithin(PlaybackSession& s, const std::string& text, DWORD ms = 15000)
{
    Texts all;
    ULONGLONG until = GetTickCount64() + ms;
    do {
        Texts said = s.SaidUntil(1, text);
        all.insert(all.end(), said.begin(), said.end());
    } while (std::find(all.begin(), all.end(), text) == all.end() && GetTickCount64() < until);
    return all;
}

// Two bookmarks stored natively in a new database without the program's journal mode.
void StoreTwoBookmarks(const WString& db)
{
    NativeDb n(db);
    ASSERT_TRUE(n.Exec("CREATE TABLE bookmarks (id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL, "
                       "position REAL NOT NULL, created INTEGER NOT NULL);"
                       "INSERT INTO bookmarks (path, position, created) VALUES ('a.mp3', 1, 1), ('b.mp3', 2, 2);"))
        << n.Error();
}

// The reason, said once at the start, and once for a bookmark that could not be stored
// (which is not announced as added).
void SaidAtStartAndForABookmark(PlaybackSession& s, const std::string& why)
{
    Texts said = SaidUntilWithin(s, why);
    EXPECT_EQ(std::count(said.begin(), said.end(), why), 1);
    s.Key(kAddBookmark);
    said = SaidUntilWithin(s, why);
    EXPECT_EQ(std::count(said.begin(), said.end(), why), 1);
    EXPECT_EQ(std::count(said.begin(), said.end(), "Bookmark added"), 0);
}

// Whether each dialog opens with the reason said rather than silently empty.
void EachListSaysWhy(PlaybackSession& s, const std::string& why)
{
    struct List {
        const char* caption;
        std::function<void()> open;
    } lists[] = {
        {"Bookmarks", [&] { s.Key(kBookmarks); }},
        {"Internet Radio", [&] { PostCommand(s.Window(), kRadio); }},
        {"Podcasts", [&] { PostCommand(s.Window(), kPodcasts); }},
    };
    for (const List& list : lists) {
        SCOPED_TRACE(list.caption);
        list.open();
        HWND dialog = WaitForDialog(s.app->pid, list.caption);
        ASSERT_TRUE(dialog);
        Texts said = SaidUntilWithin(s, why);
        EXPECT_EQ(std::count(said.begin(), said.end(), why), 1);
        EXPECT_TRUE(PressKeyOn(dialog, VK_ESCAPE)) << "the focus is not in the window";
        EXPECT_TRUE(WaitGone(dialog));
    }
}

}  // namespace

// A database another program holds locked: the program waits a little, says why it
// could not open it, stores no bookmark it does not announce, and opens it once it is free.
TEST(Database, ALockedDatabaseIsSaidAndTriedAgainAndLosesNoRow)
{
    PlaybackSession s("db-locked");
    WString db = s.copy.Path("Quorvelline.db"), tone = s.copy.Path("tone.wav");
    StoreTwoBookmarks(db);
    ASSERT_TRUE(wav::WriteTone(tone, 60, 440, 0.5));
    NativeDb holder(db);
    ASSERT_TRUE(holder.Exec("BEGIN EXCLUSIVE;")) << holder.Error();
    s.Start({tone}, "1");
    ASSERT_TRUE(s.Window()) << s.State();
    const std::string why = "The database could not be opened: database is locked";
    SaidAtStartAndForABookmark(s, why);
    ASSERT_TRUE(holder.Exec("COMMIT;"));
    // Free again: the next bookmark is stored beside the two (the database is tried
    // again at most every five seconds).
    Sleep(5000);
    s.Key(kAddBookmark);
    Texts said = SaidUntilWithin(s, "Bookmark added");
    EXPECT_EQ(std::count(said.begin(), said.end(), "Bookmark added"), 1);
    EXPECT_EQ(holder.Int("SELECT COUNT(*) FROM bookmarks;"), 3);
    EXPECT_EQ(holder.Column("SELECT path FROM bookmarks WHERE id <= 2 ORDER BY id;"),
              (std::vector<std::string>{"a.mp3", "b.mp3"}));
}

// A damaged database: said at start, again for each action it stops and each list that
// would open empty, and left exactly as it was.
TEST(Database, ADamagedDatabaseIsSaidAndLeftAsItWas)
{
    PlaybackSession s("db-damaged");
    WString db = s.copy.Path("Quorvelline.db"), tone = s.copy.Path("tone.wav");
    StoreTwoBookmarks(db);
    std::string bytes = ReadFileBytes(db);
    ASSERT_GT(bytes.size(), 100u);
    bytes.replace(0, 16, "not a database!!");
    s.copy.MakeFile("Quorvelline.db", bytes);
    ASSERT_TRUE(wav::WriteTone(tone, 60, 440, 0.5));
    s.Start({tone}, "1");
    ASSERT_TRUE(s.Window()) << s.State();
    const std::string why = "The database could not be opened: file is not a database";
    SaidAtStartAndForABookmark(s, why);
    EachListSaysWhy(s, why);
    Close(s.Window());
    EXPECT_EQ(WaitForExit(*s.app), 0);
    s.app.reset();
    EXPECT_EQ(ReadFileBytes(db), bytes);
}

// The database in a folder nothing can be written to (a read-only mount: the tests run
// as root, whom file modes do not stop): said with SQLite's reason at the start and for
// each action and list it stops, no bookmark announced that was not stored, the window
// answering throughout, and the rows the user kept still there once the folder can be
// written again. Both with the program's own database there and with none yet.
TEST(Database, AReadOnlyFolderIsSaidAndLosesNoRow)
{
    WCHAR roaming[MAX_PATH] = {0};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, roaming)));
    WString folder = WString(roaming) + u"\\Quorvelline", db = folder + u"\\Quorvelline.db";
    const struct {
        const char* name;
        bool kept;   // a database with two bookmarks is there
        const char* why;
    } cases[] = {
        {"db-readonly", true, "The database could not be opened: unable to open database file"},
        {"db-readonly-none", false, "The database could not be opened: unable to open database file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk(folder, "1m");
        if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
        if (c.kept) {
            PortableCopy first(std::string(c.name) + "-made");
            first.MakeFile("installed.txt");
            StartAndClose(first);
            NativeDb n(db);
            ASSERT_TRUE(n.Exec("INSERT INTO bookmarks (path, position, created) VALUES ('a.mp3', 1, 1), ('b.mp3', 2, 2);"))
                << n.Error();
        }
        std::string bytes = ReadFileBytes(db);
        ASSERT_EQ(bytes.empty(), !c.kept);
        ASSERT_TRUE(disk.MakeReadOnly()) << "the tmpfs could not be made read-only";
        {
            PlaybackSession s(c.name);
            s.copy.MakeFile("installed.txt");
            WString tone = s.copy.Path("tone.wav");
            ASSERT_TRUE(wav::WriteTone(tone, 60, 440, 0.5));
            s.Start({tone}, "1");
            ASSERT_TRUE(s.Window()) << s.State();
            SaidAtStartAndForABookmark(s, c.why);
            EachListSaysWhy(s, c.why);
            EXPECT_GE(s.Elapsed(), 0);   // the window still answers its keys
            Close(s.Window());
            EXPECT_EQ(WaitForExit(*s.app), 0);
            s.app.reset();
        }
        ASSERT_TRUE(disk.MakeWritable());
        EXPECT_EQ(ReadFileBytes(db), bytes);
        if (c.kept) {
            NativeDb n(db);
            EXPECT_EQ(n.Column("SELECT path FROM bookmarks ORDER BY id;"), (std::vector<std::string>{"a.mp3", "b.mp3"}));
        }
    }
}

// "Reset station/podcast order to alphabetical" (Options, Advanced) on a database another
// program holds locked, and on a damaged one: the reason and that nothing was reset are
// said, never the success; once the lock is gone the same button resets both orders.
TEST(Database, AnOrderResetThatCouldNotBeWrittenIsSaidAsNotDone)
{
    const int kOptions = 103, kResetOrder = 578;
    auto reset = [](PlaybackSession& s) {
        PostCommand(s.Window(), kOptions);
        HWND options = WaitForDialog(s.app->pid, "Options");
        EXPECT_TRUE(options);
        if (!options) return Texts();
        s.Said(0);   // what came before
        PostMessageW(options, WM_COMMAND, kResetOrder, 0);
        Texts said = SaidUntilWithin(s, "The order could not be reset", 10000);
        Texts more = SaidUntilWithin(s, "Order reset to alphabetical", 1000);
        said.insert(said.end(), more.begin(), more.end());
        EXPECT_TRUE(PressKeyOn(options, VK_ESCAPE)) << "the focus is not in the window";
        EXPECT_TRUE(WaitGone(options));
        return said;
    };
    {
        SCOPED_TRACE("locked");
        PlaybackSession s("db-reset-locked");
        WString db = s.copy.Path("Quorvelline.db");
        s.Start({}, "2");
        ASSERT_TRUE(s.Window()) << s.State();
        NativeDb holder(db);
        // The program makes its tables as its window is made.
        ASSERT_TRUE(WaitUntil(10000, [&] {
            return holder.Exec("INSERT INTO radio_favorites (name, url, created, sort_order) VALUES "
                               "('B', 'http://b', 1, 1), ('A', 'http://a', 1, 2);"
                               "INSERT INTO podcast_subscriptions (name, feed_url, image_url, last_updated, sort_order) "
                               "VALUES ('P', 'http://p', '', 1, 3);");
        })) << holder.Error();
        ASSERT_TRUE(holder.Exec("BEGIN EXCLUSIVE;")) << holder.Error();
        EXPECT_EQ(reset(s), (Texts{"The database could not be written: database is locked",
                                   "The order could not be reset"}));
        ASSERT_TRUE(holder.Exec("COMMIT;"));
        EXPECT_EQ(holder.Column("SELECT sort_order FROM radio_favorites ORDER BY id;"),
                  (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(reset(s), (Texts{"Order reset to alphabetical"}));
        EXPECT_EQ(holder.Column("SELECT sort_order FROM radio_favorites UNION ALL SELECT sort_order FROM "
                                "podcast_subscriptions;"),
                  (std::vector<std::string>{"0", "0", "0"}));
    }
    {
        SCOPED_TRACE("damaged");
        PlaybackSession s("db-reset-damaged");
        s.copy.MakeFile("Quorvelline.db", std::string(4096, 'x'));
        s.Start({}, "2");
        ASSERT_TRUE(s.Window()) << s.State();
        const std::string why = "The database could not be opened: file is not a database";
        SaidUntilWithin(s, why);
        EXPECT_EQ(reset(s), (Texts{why, "The order could not be reset"}));
    }
}
