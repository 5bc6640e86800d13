// Bookmarks: a path and a position, listed newest first.
#include "storage/database.h"
#include "storage/statement.h"

int AddBookmark(const WString& path, double seconds)
{
    Statement st("INSERT INTO bookmarks (path, position, created) VALUES (?, ?, ?);");
    // A statement that could not be prepared gives -1 before anything is bound.
    if (!st.Ok()) return -1;
    st.BindText(1, path);
    st.BindDouble(2, seconds);
    st.BindInt64(3, NowSeconds());
    return st.Insert();
}

bool DeleteBookmark(int id)
{
    return RunWithId("DELETE FROM bookmarks WHERE id = ?;", id);
}

std::vector<Bookmark> LoadBookmarks()
{
    std::vector<Bookmark> out;
    // created holds whole seconds, so bookmarks added in the same second tie; the id, which
    // AUTOINCREMENT makes grow with each insert, then puts the later one first.
    Statement st("SELECT id, path, position, created FROM bookmarks ORDER BY created DESC, id DESC;");
    // On failure the list is empty, the same as when there are no bookmarks.
    if (!st.Ok()) return out;
    while (st.Step() == SQLITE_ROW) {
        Bookmark b;
        b.id = st.ColumnInt(0);
        b.path = st.ColumnText(1);
        b.position = st.ColumnDouble(2);
        b.created = st.ColumnInt64(3);
        b.display = FileNameFromPath(b.path);
        b.display += TEXT(" @ ") + FormatClockTime(b.position);
        out.push_back(b);
    }
    return out;
}
