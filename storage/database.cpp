// Where the database file lives, opening the connection with its schema and
// migrations, and closing it.
#include "storage/database.h"
#include "storage/statement.h"
#include "base/paths.h"
#include "platform/paths.h"
#include "base/settings.h"
#include <shlobj.h>

static sqlite3* g_db = nullptr;
static WString g_dbPath;
// A failed open is tried again, at most this often, when a statement needs the database
// (another program's lock may be gone by then).
static const ULONGLONG kReopenEveryMs = 5000;
static bool g_openFailed = false;
static int g_openFailure = SQLITE_OK;
static ULONGLONG g_lastOpenAttempt = 0;

// Created in this order; the first must succeed, the others may fail on their own.
static const char* const kTables[] = {
    "CREATE TABLE IF NOT EXISTS file_positions (  path TEXT PRIMARY KEY,  position REAL,  last_updated INTEGER);",
    "CREATE TABLE IF NOT EXISTS bookmarks (  id INTEGER PRIMARY KEY AUTOINCREMENT,  path TEXT NOT NULL,  "
    "position REAL NOT NULL,  created INTEGER NOT NULL);",
    "CREATE TABLE IF NOT EXISTS radio_favorites (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT NOT NULL,  "
    "url TEXT NOT NULL,  created INTEGER NOT NULL);",
    "CREATE TABLE IF NOT EXISTS podcast_subscriptions (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT NOT NULL,  "
    "feed_url TEXT NOT NULL UNIQUE,  image_url TEXT,  last_updated INTEGER NOT NULL);",
    "CREATE TABLE IF NOT EXISTS scheduled_events (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT NOT NULL,  "
    "action INTEGER NOT NULL,  source_type INTEGER NOT NULL,  source_path TEXT NOT NULL,  "
    "radio_station_id INTEGER DEFAULT 0,  scheduled_time INTEGER NOT NULL,  repeat_type INTEGER DEFAULT 0,  "
    "enabled INTEGER DEFAULT 1,  last_run INTEGER DEFAULT 0,  duration INTEGER DEFAULT 0,  "
    "stop_action INTEGER DEFAULT 0);",
};

// Run on every open: the column additions fail harmlessly once the column exists.
static const char* const kMigrations[] = {
    "ALTER TABLE scheduled_events ADD COLUMN duration INTEGER DEFAULT 0;",
    "ALTER TABLE scheduled_events ADD COLUMN stop_action INTEGER DEFAULT 0;",
    "ALTER TABLE radio_favorites ADD COLUMN sort_order INTEGER DEFAULT 0;",
    "ALTER TABLE podcast_subscriptions ADD COLUMN sort_order INTEGER DEFAULT 0;",
    "CREATE TABLE IF NOT EXISTS song_history (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, "
    "timestamp INTEGER NOT NULL);",
};

sqlite3* DatabaseConnection()
{
    if (!g_db && g_openFailed && GetTickCount64() - g_lastOpenAttempt >= kReopenEveryMs) OpenDatabaseAt(g_dbPath);
    if (!g_db && g_openFailed) NoteDatabaseFailure(DatabaseOpening, g_openFailure);
    return g_db;
}

bool IsDatabaseOpen()
{
    return g_db != nullptr;
}

static void ExecIgnoringErrors(const char* sql)
{
    char* message = nullptr;
    sqlite3_exec(g_db, sql, nullptr, nullptr, &message);
    sqlite3_free(message);
}

static WString DefaultDatabasePath()
{
    WCHAR roaming[MAX_PATH] = {0};
    if (IsInstalledCopy() && SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, roaming)) && roaming[0]) {
        WString folder = JoinPath(roaming, TEXT("Quorvelline"));
        CreateDirectoryW(folder.c_str(), nullptr);
        return JoinPath(folder, TEXT("Quorvelline.db"));
    }
    return JoinPath(GetExeDirectory(), TEXT("Quorvelline.db"));
}

bool OpenDatabase()
{
    if (g_db) return true;
    if (g_dbPath.empty()) g_dbPath = DefaultDatabasePath();
    return OpenDatabaseAt(g_dbPath);
}

static bool OpenFailed(int code)
{
    g_openFailed = true;
    g_openFailure = code;
    NoteDatabaseFailure(DatabaseOpening, code);
    return false;
}

bool OpenDatabaseAt(const WString& path)
{
    if (g_db) return true;
    g_dbPath = path;
    g_lastOpenAttempt = GetTickCount64();
    // SQLite is a native library: it opens the Unix form of the path.
    std::string unixPath = ToUnixPath(path);
    if (unixPath.empty()) return OpenFailed(SQLITE_CANTOPEN);
    sqlite3* db = nullptr;
    int rc = sqlite3_open(unixPath.c_str(), &db);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return OpenFailed(rc);
    }
    g_db = db;
    // Another program holding the database is waited for a short while.
    sqlite3_busy_timeout(g_db, 2000);
    ExecIgnoringErrors("PRAGMA journal_mode=WAL;");
    char* message = nullptr;
    rc = sqlite3_exec(g_db, kTables[0], nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // Not a database, damaged, locked or not writable: the program runs without one
        // and the file is left exactly as it is.
        sqlite3_free(message);
        CloseDatabase();
        return OpenFailed(rc);
    }
    g_openFailed = false;
    NoteDatabaseSuccess(DatabaseOpening);
    // One transaction, so that a new database is written to disk once, not once per table.
    ExecIgnoringErrors("BEGIN;");
    for (size_t i = 1; i < sizeof kTables / sizeof kTables[0]; ++i) ExecIgnoringErrors(kTables[i]);
    for (const char* sql : kMigrations) sqlite3_exec(g_db, sql, nullptr, nullptr, nullptr);
    ExecIgnoringErrors("COMMIT;");
    return true;
}

void CloseDatabase()
{
    g_openFailed = false;
    if (!g_db) return;
    sqlite3_close(g_db);
    g_db = nullptr;
}
