// Remembered playback positions, one per path.
#include "storage/database.h"
#include "storage/statement.h"

void SaveFilePosition(const WString& path, double seconds)
{
    // Failures are not returned; the Statement notes them for DatabaseProblem. The row is stamped
    // with the time it was saved.
    Statement st("INSERT OR REPLACE INTO file_positions (path, position, last_updated) VALUES (?, ?, ?);");
    if (!st.Ok()) return;
    st.BindText(1, path);
    st.BindDouble(2, seconds);
    st.BindInt64(3, NowSeconds());
    st.Step();
}

double LoadFilePosition(const WString& path)
{
    Statement st("SELECT position FROM file_positions WHERE path = ?;");
    if (!st.Ok()) return 0.0;
    st.BindText(1, path);
    // A path never saved and a failed read both give 0.0.
    return st.Step() == SQLITE_ROW ? st.ColumnDouble(0) : 0.0;
}
