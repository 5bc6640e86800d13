// The per-user database: schema and migrations of older files, every record
// type's statements, and behaviour without a database.
#include "gtest_win.h"
#include "base/paths.h"
#include "platform/paths.h"
#include "storage/database.h"
#include <sqlite3.h>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

// A second, native connection to the same file, to set up and inspect rows directly.
class NativeDb {
public:
    // Opens a second connection on the same file through SQLite directly. SQLite creates the file
    // if it is absent, which is how the migration test writes an old-layout database before the
    // code under test ever opens it. The open result is not checked.
    explicit NativeDb(const WString& path) { sqlite3_open(ToUnixPath(path).c_str(), &db_); }
    ~NativeDb() { sqlite3_close(db_); }
    // Runs every semicolon-separated statement in the string in one call. Returns true only if all
    // of them succeed, and the error text is discarded, so callers that need the outcome wrap it
    // in ASSERT_TRUE.
    bool Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Returns the first column of the first row only. It gives -999 when the statement fails to
    // prepare or yields no row, so a broken query shows up as a clear mismatch against any count
    // or timestamp. The statement is finalized on both paths; sqlite3_finalize accepts a null
    // statement.
    int64_t Int(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        int64_t v = -999;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v;
    }
    std::string Text(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        std::string v = "<none>";
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            v = t ? reinterpret_cast<const char*>(t) : "<null>";
        }
        sqlite3_finalize(st);
        return v;
    }
    // Column names of a table, comma-separated, in table order.
    std::string Columns(const std::string& table)
    {
        sqlite3_stmt* st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db_, ("PRAGMA table_info(" + table + ");").c_str(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out += (out.empty() ? "" : ",") + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        sqlite3_finalize(st);
        return out;
    }

private:
    // The handle belongs to this object and is closed in the destructor. That is why tests put
    // NativeDb in braces: leaving the scope releases its locks and handles before the code under
    // test writes again or the folder is removed.
    sqlite3* db_ = nullptr;
};

// Each call makes a new folder under the temp path, named from the process id and a counter that
// grows across calls. Tests in one run, and concurrent test processes, therefore never share a
// database file.
WString TempFolder()
{
    static int counter = 0;
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    WString dir = JoinPath(temp, WStrPrintf("qv_db_%u_%d", static_cast<unsigned>(GetCurrentProcessId()), ++counter));
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

// Deletes the main file and its WAL, shared-memory and journal companions before the folder.
// RemoveDirectoryW only removes an empty folder, so any leftover file would leave the folder
// behind.
void RemoveFolder(const WString& dir)
{
    for (const char* name : {"Quorvelline.db", "Quorvelline.db-wal", "Quorvelline.db-shm", "Quorvelline.db-journal"})
        DeleteFileW(JoinPath(dir, Utf8ToWide(name)).c_str());
    RemoveDirectoryW(dir.c_str());
}

// Reads at most 64 KiB in a single ReadFile call, enough for the 4096-byte file compared below. It
// returns "<missing>" when the file cannot be opened, which is how the garbage test shows that no
// -wal file was created.
std::string ReadBytes(const WString& path)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return "<missing>";
    std::string out(1 << 16, '\0');
    DWORD n = 0;
    ReadFile(f, &out[0], static_cast<DWORD>(out.size()), &n, nullptr);
    CloseHandle(f);
    out.resize(n);
    return out;
}

// CREATE_ALWAYS creates or truncates the file, so the bytes written are exactly the whole content.
void WriteBytes(const WString& path, const std::string& bytes)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(f);
}

// Every test gets a fresh file in its own folder; the fixture opens it unless told not to.
class Db : public ::testing::Test {
protected:
    // Forces UTC before each test so the local-time formatting in scheduled-event display strings
    // gives the same text on every machine. Only the folder and path are prepared here. Tests
    // either call Open or first write the file themselves, as the migration and garbage tests do.
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        dir = TempFolder();
        path = JoinPath(dir, TEXT("Quorvelline.db"));
    }
    // Closes the database before removing the folder. An open connection keeps its files in use,
    // and they could not be deleted while open.
    void TearDown() override
    {
        CloseDatabase();
        RemoveFolder(dir);
    }
    // ASSERT_TRUE inside a void helper ends only this helper. A failed open records a fatal
    // failure, but the calling test keeps running.
    void Open() { ASSERT_TRUE(OpenDatabaseAt(path)); }
    WString dir, path;
};

// Returns names in load order, so comparing against Names checks the sort rule rather than just
// the set of rows.
std::vector<WString> FavoriteNames()
{
    std::vector<WString> out;
    for (const RadioFavorite& f : LoadRadioFavorites()) out.push_back(f.name);
    return out;
}

std::vector<WString> PodcastNames()
{
    std::vector<WString> out;
    for (const PodcastSubscription& p : LoadPodcastSubscriptions()) out.push_back(p.name);
    return out;
}

// Turns char16_t literals into WStrings so that whole vectors can be compared with EXPECT_EQ.
std::vector<WString> Names(std::initializer_list<const char16_t*> names)
{
    std::vector<WString> out;
    for (const char16_t* n : names) out.push_back(n);
    return out;
}

// The value is above 2147483647, so any truncation of times to 32 bits would change results
// wherever it is used.
const int64_t kAfter2038 = 4102444800;   // 2100-01-01 00:00 UTC

}  // namespace

// The file is opened and then closed, so that everything it wrote is settled before a plain
// connection inspects it. Column order is checked exactly, the journal mode is read back from the
// file itself, and no explicitly created indexes may exist.
TEST_F(Db, NewFileHasTheTablesInColumnOrderAndWalJournal)
{
    Open();
    CloseDatabase();
    NativeDb n(path);
    EXPECT_EQ(n.Columns("file_positions"), "path,position,last_updated");
    EXPECT_EQ(n.Columns("bookmarks"), "id,path,position,created");
    EXPECT_EQ(n.Columns("radio_favorites"), "id,name,url,created,sort_order");
    EXPECT_EQ(n.Columns("podcast_subscriptions"), "id,name,feed_url,image_url,last_updated,sort_order");
    EXPECT_EQ(n.Columns("scheduled_events"),
              "id,name,action,source_type,source_path,radio_station_id,scheduled_time,repeat_type,enabled,last_run,"
              "duration,stop_action");
    EXPECT_EQ(n.Columns("song_history"), "id,title,timestamp");
    EXPECT_EQ(n.Text("PRAGMA journal_mode;"), "wal");
    // Indexes that SQLite creates on its own for primary keys and unique constraints are named
    // sqlite_autoindex…, and they are excluded. Only indexes created by statements are counted.
    EXPECT_EQ(n.Int("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_autoindex%';"), 0);
}

// Builds a file in an older layout: no sort_order, no duration or stop_action, and no song_history
// table, with one row in each table. The NativeDb scope closes before Open, so the migration sees
// a file nobody else holds.
TEST_F(Db, OlderFileGainsTheNewColumnsAndKeepsItsRows)
{
    {
        NativeDb old(path);
        ASSERT_TRUE(old.Exec(
            "CREATE TABLE file_positions (  path TEXT PRIMARY KEY,  position REAL,  last_updated INTEGER);"
            "CREATE TABLE bookmarks (  id INTEGER PRIMARY KEY AUTOINCREMENT,  path TEXT NOT NULL,  position REAL NOT NULL,"
            "  created INTEGER NOT NULL);"
            "CREATE TABLE radio_favorites (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT NOT NULL,"
            "  url TEXT NOT NULL,  created INTEGER NOT NULL);"
            "CREATE TABLE podcast_subscriptions (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT NOT NULL,"
            "  feed_url TEXT NOT NULL UNIQUE,  image_url TEXT,  last_updated INTEGER NOT NULL);"
            "CREATE TABLE scheduled_events (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT NOT NULL,"
            "  action INTEGER NOT NULL,  source_type INTEGER NOT NULL,  source_path TEXT NOT NULL,"
            "  radio_station_id INTEGER DEFAULT 0,  scheduled_time INTEGER NOT NULL,  repeat_type INTEGER DEFAULT 0,"
            "  enabled INTEGER DEFAULT 1,  last_run INTEGER DEFAULT 0);"
            "INSERT INTO file_positions VALUES ('C:\\a.mp3', 12.5, 100);"
            "INSERT INTO bookmarks (path, position, created) VALUES ('C:\\b.mp3', 3.0, 200);"
            "INSERT INTO radio_favorites (name, url, created) VALUES ('Old FM', 'http://old', 300);"
            "INSERT INTO podcast_subscriptions (name, feed_url, image_url, last_updated)"
            "  VALUES ('Old cast', 'http://feed', NULL, 400);"
            "INSERT INTO scheduled_events (name, action, source_type, source_path, scheduled_time, last_run)"
            "  VALUES ('Wake', 1, 0, 'C:\\w.mp3', 500, 0);"));
    }
    // Round two opens a file that is already migrated. A migration that tried to add the same
    // columns again, or that disturbed rows, would fail the same checks there.
    for (int round = 0; round < 2; ++round) {   // a second open after the migration changes nothing
        Open();
        EXPECT_TRUE(OpenDatabaseAt(path));    // already open: harmless
        EXPECT_DOUBLE_EQ(LoadFilePosition(TEXT("C:\\a.mp3")), 12.5);
        ASSERT_EQ(LoadBookmarks().size(), 1u);
        std::vector<RadioFavorite> favs = LoadRadioFavorites();
        ASSERT_EQ(favs.size(), 1u);
        EXPECT_EQ(favs[0].name, WString(u"Old FM"));
        // Rows that existed before the migration must read back with sort order 0, an empty image
        // URL where the column held NULL, and zero duration and stop action.
        EXPECT_EQ(favs[0].sortOrder, 0);
        EXPECT_EQ(favs[0].created, 300);
        std::vector<PodcastSubscription> casts = LoadPodcastSubscriptions();
        ASSERT_EQ(casts.size(), 1u);
        EXPECT_EQ(casts[0].imageUrl, WString());
        EXPECT_EQ(casts[0].sortOrder, 0);
        std::vector<ScheduledEvent> events = LoadScheduledEvents();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].durationMinutes, 0);
        EXPECT_EQ(events[0].stopAction, 0);
        EXPECT_EQ(events[0].action, 1);
        EXPECT_TRUE(events[0].enabled);
        // AUTOINCREMENT gave the old row id 1, so a new row must get an id above 1. That new row
        // is id 2, which the native delete at the end of the round relies on.
        EXPECT_GT(AddRadioFavorite(TEXT("New FM"), TEXT("http://new")), 1);   // the migrated table takes new rows
        AddSongToHistory(TEXT("first"));                                      // and the new table exists
        CloseDatabase();
        NativeDb n(path);
        EXPECT_EQ(n.Columns("radio_favorites"), "id,name,url,created,sort_order");
        EXPECT_EQ(n.Columns("podcast_subscriptions"), "id,name,feed_url,image_url,last_updated,sort_order");
        EXPECT_EQ(n.Columns("scheduled_events"),
                  "id,name,action,source_type,source_path,radio_station_id,scheduled_time,repeat_type,enabled,"
                  "last_run,duration,stop_action");
        // In round two the same title is again the newest entry, so it is skipped and the count
        // stays at 1.
        EXPECT_EQ(n.Int("SELECT COUNT(*) FROM song_history;"), 1);
        // Removes the favourite added in this round, so round two again finds exactly the one
        // migrated favourite.
        n.Exec("DELETE FROM radio_favorites WHERE id = 2;");
    }
}

// Fills 4096 bytes with a deterministic pattern that is not a valid database header. Opening it
// must fail without rewriting the file.
TEST_F(Db, GarbageFileIsLeftUntouchedAndTheProgramRunsWithoutDatabase)
{
    std::string garbage(4096, '\0');
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919 + 13) & 0xFF);
    WriteBytes(path, garbage);
    // After a failed open the module must report itself closed, and writes must return their
    // failure value instead of creating a database.
    EXPECT_FALSE(OpenDatabaseAt(path));
    EXPECT_FALSE(IsDatabaseOpen());
    EXPECT_EQ(AddBookmark(TEXT("C:\\x.mp3"), 1.0), -1);
    CloseDatabase();
    // The file must be unchanged byte for byte. The missing -wal companion shows that no
    // write-ahead log was started on it.
    EXPECT_EQ(ReadBytes(path), garbage);
    EXPECT_EQ(ReadBytes(path + TEXT("-wal")), "<missing>");
}

TEST_F(Db, UnreachablePlaceGivesNoDatabase)
{
    // A path inside a folder that does not exist, and an empty path, must both fail and leave the
    // module closed.
    EXPECT_FALSE(OpenDatabaseAt(JoinPath(dir, TEXT("no such folder\\Quorvelline.db"))));
    EXPECT_FALSE(IsDatabaseOpen());
    EXPECT_FALSE(OpenDatabaseAt(WString()));
    EXPECT_FALSE(IsDatabaseOpen());
}

// Uses a plain TEST with no fixture, and closes whatever connection an earlier test may have left,
// so every call below runs with no database at all.
TEST(DbClosed, EveryFunctionReturnsItsFailureValue)
{
    CloseDatabase();
    ASSERT_FALSE(IsDatabaseOpen());
    // These three calls have no return value, so they are only called here, with no database open.
    SaveFilePosition(TEXT("C:\\a.mp3"), 5);
    AddSongToHistory(TEXT("title"));
    ClearSongHistory();
    // Two default entries give the order functions something to write. An empty list is checked
    // separately, because with a database open an empty order counts as success.
    std::vector<RadioFavorite> favs(2);
    std::vector<PodcastSubscription> casts(2);
    // Each lambda returns true when the call gave the failure value expected with no database. The
    // name is streamed with a failure, so the report says which function misbehaved.
    struct Case { const char* name; std::function<bool()> failed; } cases[] = {
        {"LoadFilePosition", [] { return LoadFilePosition(TEXT("C:\\a.mp3")) == 0.0; }},
        {"AddBookmark", [] { return AddBookmark(TEXT("C:\\a.mp3"), 1) == -1; }},
        {"DeleteBookmark", [] { return !DeleteBookmark(1); }},
        {"LoadBookmarks", [] { return LoadBookmarks().empty(); }},
        {"AddRadioFavorite", [] { return AddRadioFavorite(TEXT("a"), TEXT("b")) == -1; }},
        {"AddRadioFavorites", [] { return AddRadioFavorites({{u"a", u"b"}}) == 0; }},
        {"UpdateRadioFavorite", [] { return !UpdateRadioFavorite(1, TEXT("a"), TEXT("b")); }},
        {"DeleteRadioFavorite", [] { return !DeleteRadioFavorite(1); }},
        {"LoadRadioFavorites", [] { return LoadRadioFavorites().empty(); }},
        {"SaveRadioFavoriteOrder", [&] { return !SaveRadioFavoriteOrder(favs); }},
        {"SaveRadioFavoriteOrder empty", [] { return !SaveRadioFavoriteOrder({}); }},
        {"ResetRadioFavoriteOrder", [] { return !ResetRadioFavoriteOrder(); }},
        {"AddPodcastSubscription", [] { return AddPodcastSubscription(TEXT("a"), TEXT("b"), TEXT("c")) == -1; }},
        {"TouchPodcastSubscription", [] { return !TouchPodcastSubscription(1); }},
        {"DeletePodcastSubscription", [] { return !DeletePodcastSubscription(1); }},
        {"LoadPodcastSubscriptions", [] { return LoadPodcastSubscriptions().empty(); }},
        {"SavePodcastOrder", [&] { return !SavePodcastOrder(casts); }},
        {"ResetPodcastOrder", [] { return !ResetPodcastOrder(); }},
        {"AddScheduledEvent",
         [] { return AddScheduledEvent(TEXT("a"), 0, 0, TEXT("p"), 0, 10, 0, true, 0, 0) == -1; }},
        {"UpdateScheduledEvent",
         [] { return !UpdateScheduledEvent(1, TEXT("a"), 0, 0, TEXT("p"), 0, 10, 0, true, 0, 0); }},
        {"DeleteScheduledEvent", [] { return !DeleteScheduledEvent(1); }},
        {"SetScheduledEventEnabled", [] { return !SetScheduledEventEnabled(1, false); }},
        {"SetScheduledEventLastRun", [] { return !SetScheduledEventLastRun(1, 5); }},
        {"SetScheduledEventTime", [] { return !SetScheduledEventTime(1, 5); }},
        {"LoadScheduledEvents", [] { return LoadScheduledEvents().empty(); }},
        {"LoadDueScheduledEvents", [] { return LoadDueScheduledEvents(kAfter2038).empty(); }},
        {"LoadSongHistory", [] { return LoadSongHistory().empty(); }},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.failed()) << c.name;
}

// A path never saved reads as 0.0. The time bracket around the saves checks that last_updated is
// the current Unix time in seconds.
TEST_F(Db, FilePositionsAreKeptPerPathAndReplaced)
{
    Open();
    EXPECT_EQ(LoadFilePosition(TEXT("C:\\none.mp3")), 0.0);
    int64_t before = time(nullptr);
    SaveFilePosition(TEXT("C:\\Music\\a.mp3"), 61.25);
    SaveFilePosition(TEXT("C:\\Music\\b.mp3"), 7);
    SaveFilePosition(TEXT("C:\\Music\\a.mp3"), 99.5);   // replaces, no second row
    EXPECT_DOUBLE_EQ(LoadFilePosition(TEXT("C:\\Music\\a.mp3")), 99.5);
    EXPECT_DOUBLE_EQ(LoadFilePosition(TEXT("C:\\Music\\b.mp3")), 7);
    EXPECT_EQ(LoadFilePosition(TEXT("c:\\music\\a.mp3")), 0.0);   // paths compare exactly
    NativeDb n(path);
    EXPECT_EQ(n.Int("SELECT COUNT(*) FROM file_positions;"), 2);
    // The native connection reads while the fixture's connection stays open. It confirms that the
    // second save of a.mp3 replaced its row and refreshed its timestamp.
    int64_t stamp = n.Int("SELECT last_updated FROM file_positions WHERE path = 'C:\\Music\\a.mp3';");
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, static_cast<int64_t>(time(nullptr)));
}

TEST_F(Db, BookmarksAddListNewestFirstWithDisplayAndDelete)
{
    Open();
    struct Case { const char16_t* path; double position; const char16_t* display; } cases[] = {
        {u"C:\\Music\\a.mp3", 3725.9, u"a.mp3 @ 1:02:05"},
        {u"http://host/dir/y.mp3", 59.9, u"y.mp3 @ 0:59"},
        {u"bare.ogg", 61, u"bare.ogg @ 1:01"},
        {u"C:/mixed\\dir/z.flac", 0, u"z.flac @ 0:00"},
    };
    std::vector<int> ids;
    for (const Case& c : cases) ids.push_back(AddBookmark(c.path, c.position));
    for (int id : ids) EXPECT_GT(id, 0);
    {
        // Newest first by creation time: give the rows distinct times, the first added newest.
        NativeDb n(path);
        // Sets created to 1000, 999, 998 and 997 in insertion order, so the first bookmark added
        // is the newest. Load order must then equal insertion order, and each created value must
        // round-trip.
        for (size_t i = 0; i < ids.size(); ++i)
            n.Exec("UPDATE bookmarks SET created = " + std::to_string(1000 - static_cast<int>(i)) +
                   " WHERE id = " + std::to_string(ids[i]) + ";");
    }
    std::vector<Bookmark> list = LoadBookmarks();
    ASSERT_EQ(list.size(), 4u);
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].id, ids[i]);
        EXPECT_EQ(list[i].path, WString(cases[i].path));
        EXPECT_DOUBLE_EQ(list[i].position, cases[i].position);
        EXPECT_EQ(list[i].display, WString(cases[i].display));
        EXPECT_EQ(list[i].created, 1000 - static_cast<int64_t>(i));
    }
    EXPECT_TRUE(DeleteBookmark(ids[1]));
    EXPECT_TRUE(DeleteBookmark(12345));   // no such row: still done
    list = LoadBookmarks();
    ASSERT_EQ(list.size(), 3u);
    // After deleting the second bookmark, the rest keep their newest-first order, so the third one
    // added moves into position 1.
    EXPECT_EQ(list[1].id, ids[2]);
}

// When every created value is equal, the test expects the reverse of insertion order. Later ids
// come first within one second.
TEST_F(Db, BookmarksOfOneSecondAreListedNewestAddedFirst)
{
    Open();
    std::vector<int> ids;
    for (const char16_t* p : {u"C:\\m\\a.mp3", u"C:\\m\\b.mp3", u"C:\\m\\c.mp3", u"C:\\m\\d.mp3"})
        ids.push_back(AddBookmark(p, 1));
    {
        // All four in one second, as when M is pressed quickly.
        NativeDb n(path);
        n.Exec("UPDATE bookmarks SET created = 500;");
    }
    std::vector<Bookmark> list = LoadBookmarks();
    ASSERT_EQ(list.size(), 4u);
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].id, ids[ids.size() - 1 - i]) << i;
}

// Favourites added before any order is saved all keep sort order 0 and are listed by name ignoring
// case. That is why "Alpha" comes before "bravo".
TEST_F(Db, RadioFavoritesOrderByUserOrderThenNameAndNewOnesGoLast)
{
    Open();
    int b = AddRadioFavorite(TEXT("bravo"), TEXT("http://b"));
    int a = AddRadioFavorite(TEXT("Alpha"), TEXT("http://a"));
    int c = AddRadioFavorite(TEXT("charlie"), TEXT("http://c"));
    for (const RadioFavorite& f : LoadRadioFavorites()) EXPECT_EQ(f.sortOrder, 0);
    EXPECT_EQ(FavoriteNames(), Names({u"Alpha", u"bravo", u"charlie"}));   // name order, case ignored

    // Only the ids are filled in. The position of each id in this list is what the save turns into
    // that row's order, starting at 1.
    std::vector<RadioFavorite> order(3);
    order[0].id = c; order[1].id = a; order[2].id = b;
    EXPECT_TRUE(SaveRadioFavoriteOrder(order));
    EXPECT_EQ(FavoriteNames(), Names({u"charlie", u"Alpha", u"bravo"}));
    int d = AddRadioFavorite(TEXT("aardvark"), TEXT("http://d"));
    std::vector<RadioFavorite> list = LoadRadioFavorites();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[3].id, d);
    // Saving c, a, b gave them orders 1, 2 and 3. The new favourite gets 4 and sorts last, even
    // though "aardvark" would come first by name.
    EXPECT_EQ(list[3].sortOrder, 4);
    EXPECT_EQ(list[0].sortOrder, 1);

    // Rows of order 0 come first, then the ordered ones; equal orders fall back to the name.
    {
        NativeDb n(path);
        // Trace of the expected result: the order-0 rows Echo and zulu come first by case-blind
        // name. Then comes order 1, where charlie and the inserted delta tie and sort by name.
        // Then Alpha at 2, bravo at 3, and aardvark at 4.
        n.Exec("INSERT INTO radio_favorites (name, url, created, sort_order) VALUES ('zulu', 'http://z', 1, 0),"
               " ('Echo', 'http://e', 1, 0), ('delta', 'http://dd', 1, 1);");
    }
    EXPECT_EQ(FavoriteNames(), Names({u"Echo", u"zulu", u"charlie", u"delta", u"Alpha", u"bravo", u"aardvark"}));

    EXPECT_TRUE(UpdateRadioFavorite(a, TEXT("Alpha 2"), TEXT("http://a2")));
    EXPECT_TRUE(DeleteRadioFavorite(b));
    // The reset sets every order back to 0, so the list is pure name order again. The update kept
    // Alpha's row id but changed its name and URL.
    EXPECT_TRUE(ResetRadioFavoriteOrder());
    list = LoadRadioFavorites();
    EXPECT_EQ(FavoriteNames(), Names({u"aardvark", u"Alpha 2", u"charlie", u"delta", u"Echo", u"zulu"}));
    for (const RadioFavorite& f : list) {
        EXPECT_EQ(f.sortOrder, 0);
        if (f.id == a) { EXPECT_EQ(f.url, WString(u"http://a2")); }
    }
    int r = AddRadioFavorite(TEXT("after reset"), TEXT("http://r"));   // name order again: order 0
    for (const RadioFavorite& f : LoadRadioFavorites())
        if (f.id == r) { EXPECT_EQ(f.sortOrder, 0); }
    // With the database open, saving an empty order succeeds. The same call fails when no database
    // is open.
    EXPECT_TRUE(SaveRadioFavoriteOrder({}));
}

// Many favourites at once (an import) take the orders one insert after another would,
// and a database that another connection holds locked stores none and says so.
TEST_F(Db, FavoritesAddedTogetherTakeTheOrdersOfSingleAdds)
{
    // An empty batch stores nothing and returns 0. The two-row batch gets no orders, because no
    // order has been saved yet, so it loads as a, b.
    Open();
    EXPECT_EQ(AddRadioFavorites({}), 0);
    EXPECT_EQ(AddRadioFavorites({{u"b", u"http://b"}, {u"a", u"http://a"}}), 2);
    std::vector<RadioFavorite> list = LoadRadioFavorites();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].sortOrder, 0);   // a list in name order stays so
    EXPECT_EQ(list[1].sortOrder, 0);
    // Saving the loaded list gives a order 1 and b order 2. The three rows added next therefore
    // take 3, 4 and 5 in the order they were given.
    ASSERT_TRUE(SaveRadioFavoriteOrder(list));
    EXPECT_EQ(AddRadioFavorites({{u"c", u"http://c"}, {u"d", u"http://d"}, {u"e", u"http://e"}}), 3);
    list = LoadRadioFavorites();
    ASSERT_EQ(list.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list[i].sortOrder, i + 1) << i;   // after the ordered ones, in file order
    EXPECT_EQ(list[4].name, WString(u"e"));
    {
        NativeDb holder(path);
        // An exclusive transaction on the second connection blocks every write by the fixture's
        // connection. The batch must report 0 rows, and the problem text must mention the lock.
        ASSERT_TRUE(holder.Exec("BEGIN EXCLUSIVE;"));
        EXPECT_EQ(AddRadioFavorites({{u"f", u"http://f"}}), 0);
        EXPECT_NE(DatabaseProblem().find(u"locked"), WString::npos);
        holder.Exec("COMMIT;");
    }
    // Still five rows after the lock is released shows the failed batch left nothing behind. The
    // same batch then succeeds.
    EXPECT_EQ(LoadRadioFavorites().size(), 5u);
    EXPECT_EQ(AddRadioFavorites({{u"f", u"http://f"}}), 1);
}

TEST_F(Db, SavingAnOrderReportsAFailedRow)
{
    Open();
    int a = AddRadioFavorite(TEXT("a"), TEXT("http://a"));
    int b = AddRadioFavorite(TEXT("b"), TEXT("http://b"));
    int p = AddPodcastSubscription(TEXT("p"), TEXT("http://p"), TEXT(""));
    int q = AddPodcastSubscription(TEXT("q"), TEXT("http://q"), TEXT(""));
    {
        // Any write of the second row fails, as a full disk or a lock would make it.
        NativeDb n(path);
        // The triggers abort any UPDATE of rows b and q. The failures expected below therefore
        // show that saving an order updates the existing rows one by one, and that one refused row
        // makes the whole save report failure.
        ASSERT_TRUE(n.Exec("CREATE TRIGGER no_b BEFORE UPDATE ON radio_favorites WHEN OLD.id = " + std::to_string(b) +
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                           "CREATE TRIGGER no_q BEFORE UPDATE ON podcast_subscriptions WHEN OLD.id = " +
                           std::to_string(q) + " BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    }
    std::vector<RadioFavorite> favs(2);
    favs[0].id = a; favs[1].id = b;
    EXPECT_FALSE(SaveRadioFavoriteOrder(favs));
    std::vector<PodcastSubscription> casts(2);
    casts[0].id = p; casts[1].id = q;
    EXPECT_FALSE(SavePodcastOrder(casts));
    // The failing row comes first: nothing after it is claimed either.
    favs[0].id = b; favs[1].id = a;
    EXPECT_FALSE(SaveRadioFavoriteOrder(favs));
}

// A second subscription to a feed URL already present is refused with -1, while the name is free
// to repeat. The ids grow with each add.
TEST_F(Db, PodcastSubscriptionsAreUniquePerFeedAndOrdered)
{
    Open();
    int64_t before = time(nullptr);
    int x = AddPodcastSubscription(TEXT("xray"), TEXT("http://x/feed"), TEXT(""));
    int y = AddPodcastSubscription(TEXT("Yankee"), TEXT("http://y/feed"), TEXT("http://y/img.png"));
    EXPECT_GT(x, 0);
    EXPECT_GT(y, x);
    EXPECT_EQ(AddPodcastSubscription(TEXT("again"), TEXT("http://x/feed"), TEXT("")), -1);   // already subscribed
    std::vector<PodcastSubscription> list = LoadPodcastSubscriptions();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].feedUrl, WString(u"http://x/feed"));
    EXPECT_EQ(list[0].imageUrl, WString());
    EXPECT_EQ(list[1].imageUrl, WString(u"http://y/img.png"));
    EXPECT_GE(list[0].lastUpdated, before);
    {
        NativeDb n(path);
        // Text returns "<null>" for NULL, so reading "" here proves that an empty image URL is
        // stored as empty text, not as NULL.
        EXPECT_EQ(n.Text("SELECT image_url FROM podcast_subscriptions WHERE id = " + std::to_string(x) + ";"), "");
        n.Exec("UPDATE podcast_subscriptions SET last_updated = 5;");
    }
    // Touch refreshes last_updated only for the given row. xray keeps the 5 written natively,
    // while Yankee gets the current time.
    EXPECT_TRUE(TouchPodcastSubscription(y));
    list = LoadPodcastSubscriptions();
    // No order has been saved yet, so by name xray is first and still holds the value 5.
    EXPECT_EQ(list[0].lastUpdated, 5);
    EXPECT_GE(list[1].lastUpdated, before);

    std::vector<PodcastSubscription> order = {list[1], list[0]};
    EXPECT_TRUE(SavePodcastOrder(order));
    EXPECT_EQ(PodcastNames(), Names({u"Yankee", u"xray"}));
    int z = AddPodcastSubscription(TEXT("alpha"), TEXT("http://z/feed"), TEXT(""));
    list = LoadPodcastSubscriptions();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].id, z);
    // Orders 1 and 2 came from the saved order, so the new subscription takes 3 and is listed last
    // despite its name.
    EXPECT_EQ(list[2].sortOrder, 3);
    EXPECT_TRUE(ResetPodcastOrder());
    EXPECT_EQ(PodcastNames(), Names({u"alpha", u"xray", u"Yankee"}));
    EXPECT_TRUE(DeletePodcastSubscription(x));
    EXPECT_EQ(PodcastNames(), Names({u"alpha", u"Yankee"}));
    // Deleting the subscription releases its feed URL, so subscribing to it again succeeds.
    EXPECT_GT(AddPodcastSubscription(TEXT("xray"), TEXT("http://x/feed"), TEXT("")), 0);   // free again
}

// Events are listed by scheduled time, soonest first. The display is "[On]" or "[Off]", the name,
// the action word, the local time as yyyy-mm-dd hh:mm, and the repeat word in brackets. A " [N
// min]" suffix is added only when the duration is above zero.
TEST_F(Db, ScheduledEventsRoundTripUpdateAndDisplay)
{
    Open();
    int e1 = AddScheduledEvent(TEXT("Morning news"), SCHEDULE_PLAY, SCHEDULE_SOURCE_RADIO, TEXT("http://news"), 7,
                               1797323400, REPEAT_DAILY, true, 30, STOP_PLAYBACK_ONLY);
    int e2 = AddScheduledEvent(TEXT("Tape"), SCHEDULE_RECORD, SCHEDULE_SOURCE_FILE, TEXT("C:\\t.mp3"), 0, 100,
                               REPEAT_ONCE, false, 0, STOP_BOTH);
    ASSERT_GT(e1, 0);
    ASSERT_GT(e2, e1);
    std::vector<ScheduledEvent> list = LoadScheduledEvents();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, e2);   // soonest first
    const ScheduledEvent& m = list[1];
    EXPECT_EQ(m.name, WString(u"Morning news"));
    EXPECT_EQ(m.action, SCHEDULE_PLAY);
    EXPECT_EQ(m.sourceType, SCHEDULE_SOURCE_RADIO);
    EXPECT_EQ(m.sourcePath, WString(u"http://news"));
    EXPECT_EQ(m.radioStationId, 7);
    EXPECT_EQ(m.scheduledTime, 1797323400);
    EXPECT_EQ(m.repeatType, REPEAT_DAILY);
    EXPECT_TRUE(m.enabled);
    EXPECT_EQ(m.lastRun, 0);
    EXPECT_EQ(m.durationMinutes, 30);
    EXPECT_EQ(m.stopAction, STOP_PLAYBACK_ONLY);
    EXPECT_EQ(m.display, WString(u"[On] Morning news - Play @ 2026-12-15 08:30 (Daily) [30 min]"));
    // Time 100 is one minute and forty seconds after the epoch. Seconds are dropped and SetUp
    // fixed UTC, so it shows as 00:01. The zero duration adds no suffix.
    EXPECT_EQ(list[0].display, WString(u"[Off] Tape - Record @ 1970-01-01 00:01 (Once)"));

    // The add call has no last-run parameter, so the last run is set on its own. The update below
    // must keep it.
    EXPECT_TRUE(SetScheduledEventLastRun(e1, 1797323400));
    EXPECT_TRUE(UpdateScheduledEvent(e1, TEXT("Evening"), SCHEDULE_PLAY_AND_RECORD, SCHEDULE_SOURCE_FILE,
                                     TEXT("C:\\e.mp3"), 0, 2222147100, REPEAT_WEEKENDS, false, 0, STOP_RECORDING_ONLY));
    list = LoadScheduledEvents();
    ASSERT_EQ(list.size(), 2u);
    const ScheduledEvent& u = list[1];
    EXPECT_EQ(u.id, e1);
    EXPECT_EQ(u.lastRun, 1797323400);   // an update leaves the last run alone
    EXPECT_EQ(u.scheduledTime, 2222147100);
    EXPECT_EQ(u.stopAction, STOP_RECORDING_ONLY);
    EXPECT_EQ(u.display, WString(u"[Off] Evening - Play+Record @ 2040-06-01 07:05 (Weekends)"));

    EXPECT_TRUE(SetScheduledEventEnabled(e1, true));
    // Moving e1 to time 50 places it before e2 at time 100, so it becomes the front of the list.
    EXPECT_TRUE(SetScheduledEventTime(e1, 50));
    list = LoadScheduledEvents();
    EXPECT_EQ(list[0].id, e1);
    EXPECT_TRUE(list[0].enabled);
    EXPECT_EQ(list[0].scheduledTime, 50);
    EXPECT_TRUE(DeleteScheduledEvent(e2));
    EXPECT_EQ(LoadScheduledEvents().size(), 1u);

    // Words for every action and repetition, including values out of range.
    struct Word { int action, repeat; const char16_t* display; } words[] = {
        {2, 2, u"[On] w - Play+Record @ 1970-01-01 00:00 (Weekly)"},
        {0, 3, u"[On] w - Play @ 1970-01-01 00:00 (Weekdays)"},
        {1, 5, u"[On] w - Record @ 1970-01-01 00:00 (Monthly)"},
        {9, 6, u"[On] w - Unknown @ 1970-01-01 00:00 (Unknown)"},
        {-1, -1, u"[On] w - Unknown @ 1970-01-01 00:00 (Unknown)"},
    };
    // Each round deletes the single remaining event and adds one with the next action and repeat
    // values, so the front is always the new event. Action 2 reads Play+Record, repeats 2, 3 and 5
    // read Weekly, Weekdays and Monthly, and 9 or -1 read Unknown.
    for (const Word& w : words) {
        EXPECT_TRUE(DeleteScheduledEvent(LoadScheduledEvents().front().id));
        AddScheduledEvent(TEXT("w"), w.action, 0, TEXT("p"), 0, 0, w.repeat, true, 0, 0);
        EXPECT_EQ(LoadScheduledEvents().front().display, WString(w.display));
    }
}

// The cases pin down what counts as due: enabled, scheduled at or before now, and last run earlier
// than the scheduled time. A last run equal to or after the scheduled time means the event has
// already run, while a last run one second before it does not.
TEST_F(Db, DueEventsAreEnabledOnesWhoseTimeHasComeAndThatHaveNotRun)
{
    Open();
    const int64_t now = kAfter2038;
    struct Case { const char16_t* name; int64_t time; bool enabled; int64_t lastRun; bool due; } cases[] = {
        {u"exactly now", now, true, 0, true},
        {u"a second ago", now - 1, true, 0, true},
        {u"long ago", 1000, true, 0, true},
        {u"a second ahead", now + 1, true, 0, false},
        {u"disabled", now - 10, false, 0, false},
        {u"already ran", now - 20, true, now - 20, false},
        {u"ran after", now - 30, true, now - 5, false},
        {u"ran before its time", now - 40, true, now - 41, true},
    };
    for (const Case& c : cases) {
        int id = AddScheduledEvent(c.name, 0, 0, TEXT("C:\\x.mp3"), 0, c.time, REPEAT_ONCE, c.enabled, 0, 0);
        ASSERT_GT(id, 0);
        // A last run of 0 means never run. Such events are left at the default and rely on 0 being
        // below every scheduled time used here.
        if (c.lastRun) { EXPECT_TRUE(SetScheduledEventLastRun(id, c.lastRun)); }
    }
    std::vector<WString> due;
    for (const ScheduledEvent& e : LoadDueScheduledEvents(now)) {
        due.push_back(e.name);
        // The due query returns events without building the display string.
        EXPECT_TRUE(e.display.empty());
    }
    // Due events come back in scheduled-time order, so 1000 comes first, then now−40, now−1 and
    // now.
    EXPECT_EQ(due, Names({u"long ago", u"ran before its time", u"a second ago", u"exactly now"}));
}

// A title is skipped only when it exactly matches the newest entry, with case counted. An empty
// title is never stored, and entries load newest first by id.
TEST_F(Db, SongHistorySkipsARepeatOfTheNewestAndKeepsTheNewest100)
{
    Open();
    int64_t before = time(nullptr);
    AddSongToHistory(TEXT("A"));
    AddSongToHistory(TEXT("A"));   // same as the newest: skipped
    AddSongToHistory(TEXT("B"));
    AddSongToHistory(TEXT("A"));   // not the newest: stored
    AddSongToHistory(TEXT("a"));   // differs in case: stored
    AddSongToHistory(TEXT(""));    // ignored
    std::vector<SongHistoryEntry> list = LoadSongHistory();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].title, WString(u"a"));
    EXPECT_EQ(list[1].title, WString(u"A"));
    EXPECT_EQ(list[2].title, WString(u"B"));
    EXPECT_EQ(list[3].title, WString(u"A"));
    EXPECT_GT(list[0].id, list[1].id);
    EXPECT_GE(list[3].timestamp, before);

    ClearSongHistory();
    EXPECT_TRUE(LoadSongHistory().empty());
    // After 150 additions only the newest 100 remain, Title 150 down to Title 51. Every title
    // differs from the one before, so none is skipped as a repeat.
    for (int i = 1; i <= 150; ++i) AddSongToHistory(WStrPrintf("Title %d", i));
    list = LoadSongHistory();
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list.front().title, WString(u"Title 150"));
    EXPECT_EQ(list.back().title, WString(u"Title 51"));
    NativeDb n(path);
    EXPECT_EQ(n.Int("SELECT COUNT(*) FROM song_history;"), 100);   // trimmed in the file, not only in the list
}

// The texts carry quotes, SQL fragments, format specifiers, a trailing backslash and non-ASCII
// characters, including one outside the 16-bit range. Each must be stored as data in every table
// and read back unchanged.
TEST_F(Db, HostileAndNonAsciiTextAndLateTimesRoundTrip)
{
    Open();
    const WString texts[] = {
        u"O'Brien'); DROP TABLE x; --",
        u"'); DROP TABLE bookmarks; --",
        u"\"quoted\" ; DELETE FROM radio_favorites; %s %d \\",
        u"Caf\u00E9 \u00E0 Montr\u00E9al \u2013 \u65E5\u672C\u8A9E \U0001F3B5",
        u"C:\\Musique\\\u00C9t\u00E9\\\u0416\u0443\u043A.mp3",
    };
    for (const WString& t : texts) {
        SaveFilePosition(t, 42.5);
        EXPECT_DOUBLE_EQ(LoadFilePosition(t), 42.5);
        int bm = AddBookmark(t, 1);
        ASSERT_GT(bm, 0);
        bool found = false;
        // Every bookmark here is added within a second or so, so list position says nothing. The
        // row is found by its id instead.
        for (const Bookmark& b : LoadBookmarks())   // bookmarks of one second tie: look the row up
            if (b.id == bm) found = b.path == t;
        EXPECT_TRUE(found);
        int fav = AddRadioFavorite(t, t);
        ASSERT_GT(fav, 0);
        EXPECT_TRUE(UpdateRadioFavorite(fav, t + TEXT("!"), t));
        int cast = AddPodcastSubscription(t, t, t);
        ASSERT_GT(cast, 0);
        int ev = AddScheduledEvent(t, 0, 0, t, 0, kAfter2038, 0, true, 0, 0);
        ASSERT_GT(ev, 0);
        EXPECT_TRUE(SetScheduledEventLastRun(ev, kAfter2038 - 1));
        AddSongToHistory(t);

        found = false;
        for (const RadioFavorite& f : LoadRadioFavorites())
            if (f.id == fav) found = f.name == t + TEXT("!") && f.url == t;
        EXPECT_TRUE(found);
        found = false;
        for (const PodcastSubscription& p : LoadPodcastSubscriptions())
            if (p.id == cast) found = p.name == t && p.feedUrl == t && p.imageUrl == t;
        EXPECT_TRUE(found);
        found = false;
        for (const ScheduledEvent& e : LoadScheduledEvents())
            if (e.id == ev)
                found = e.name == t && e.sourcePath == t && e.scheduledTime == kAfter2038 && e.lastRun == kAfter2038 - 1;
        EXPECT_TRUE(found);
        // Each text differs from the one before, so none is skipped as a repeat of the newest
        // entry.
        EXPECT_EQ(LoadSongHistory().front().title, t);
    }
    EXPECT_EQ(LoadBookmarks().size(), 5u);
    EXPECT_EQ(LoadRadioFavorites().size(), 5u);
    EXPECT_EQ(LoadSongHistory().size(), 5u);
    // Times after 2038 are whole 64-bit values in the file and in the due query.
    EXPECT_TRUE(SetScheduledEventTime(LoadScheduledEvents().front().id, kAfter2038 + 3600));
    // All five events start at kAfter2038 with last run one second earlier. Moving one of them an
    // hour later leaves 4 due at kAfter2038, 5 due an hour later, and none a second before.
    EXPECT_EQ(LoadDueScheduledEvents(kAfter2038).size(), 4u);
    EXPECT_EQ(LoadDueScheduledEvents(kAfter2038 + 3600).size(), 5u);
    EXPECT_EQ(LoadDueScheduledEvents(kAfter2038 - 1).size(), 0u);
    NativeDb n(path);
    EXPECT_EQ(n.Int("SELECT MAX(scheduled_time) FROM scheduled_events;"), kAfter2038 + 3600);
    // All six tables still existing shows that the DROP TABLE text was stored as data and never
    // run.
    EXPECT_EQ(n.Int("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('bookmarks', "
                    "'radio_favorites', 'file_positions', 'podcast_subscriptions', 'scheduled_events', "
                    "'song_history');"),
              6);
    // The lowest id is the first text, renamed by its update with "!" appended. It must read back
    // the same through the plain UTF-8 connection.
    EXPECT_EQ(n.Text("SELECT name FROM radio_favorites ORDER BY id LIMIT 1;"), "O'Brien'); DROP TABLE x; --!");
}
