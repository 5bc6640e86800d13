// The history of stream titles: the newest 100, no title twice in a row.
#include "storage/database.h"
#include "storage/statement.h"

void AddSongToHistory(const WString& title)
{
    // With no connection or an empty title, nothing is stored.
    if (!DatabaseConnection() || title.empty()) return;
    std::string utf8 = WideToUtf8(title);
    {
        Statement newest("SELECT title FROM song_history ORDER BY id DESC LIMIT 1;");
        // Only the newest title is checked, compared as UTF-8, so a title heard again after
        // another one is stored again.
        if (newest.Ok() && newest.Step() == SQLITE_ROW && newest.ColumnUtf8(0) == utf8) return;
    }
    {
        Statement insert("INSERT INTO song_history (title, timestamp) VALUES (?, ?);");
        // If preparing failed, the binds do nothing and Step returns SQLITE_MISUSE, so no row is
        // added.
        insert.BindUtf8(1, utf8);
        insert.BindInt64(2, NowSeconds());
        insert.Step();
    }
    // Keeps the newest 100 by id: the 101st insert drops the oldest row.
    ExecSql("DELETE FROM song_history WHERE id NOT IN (SELECT id FROM song_history ORDER BY id DESC LIMIT 100);");
}

std::vector<SongHistoryEntry> LoadSongHistory()
{
    std::vector<SongHistoryEntry> out;
    Statement st("SELECT id, title, timestamp FROM song_history ORDER BY id DESC LIMIT 100;");
    if (!st.Ok()) return out;
    while (st.Step() == SQLITE_ROW) {
        SongHistoryEntry e;
        e.id = st.ColumnInt(0);
        e.title = st.ColumnText(1);
        e.timestamp = st.ColumnInt64(2);
        out.push_back(e);
    }
    return out;
}

void ClearSongHistory()
{
    ExecSql("DELETE FROM song_history;");
}
