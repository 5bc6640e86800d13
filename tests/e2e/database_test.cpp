// The per-user database as the running program leaves it: created beside a
// portable copy or in the roaming folder of an installed one, closed at exit,
// and a file that is not a database left alone while the program runs without one.
#include "gtest_win.h"
#include "e2e/support/driver.h"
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
