// Radio favourites: name and stream URL, in the user's order or by name.
#include "storage/database.h"
#include "storage/statement.h"

int AddRadioFavorite(const WString& name, const WString& url)
{
    // A new favourite goes to the end of a list the user has ordered (1 .. n)
    // and gets 0 while the list is in name order.
    Statement st("INSERT INTO radio_favorites (name, url, created, sort_order) VALUES (?, ?, ?, "
                 "(SELECT CASE WHEN MAX(sort_order) > 0 THEN MAX(sort_order) + 1 ELSE 0 END FROM radio_favorites));");
    if (!st.Ok()) return -1;
    st.BindText(1, name);
    st.BindText(2, url);
    st.BindInt64(3, NowSeconds());
    return st.Insert();
}

int AddRadioFavorites(const std::vector<std::pair<WString, WString>>& stations)
{
    if (stations.empty() || !ExecSql("BEGIN IMMEDIATE;")) return 0;
    // The orders AddRadioFavorite would give one row after another: each next one after
    // an ordered list, 0 while the list is in name order. Taken once, not once a row.
    int next = 0;
    {
        Statement top("SELECT CASE WHEN MAX(sort_order) > 0 THEN MAX(sort_order) + 1 ELSE 0 END FROM radio_favorites;");
        if (top.Ok() && top.Step() == SQLITE_ROW) next = top.ColumnInt(0);
    }
    int stored = 0;
    {
        Statement st("INSERT INTO radio_favorites (name, url, created, sort_order) VALUES (?, ?, ?, ?);");
        int64_t now = NowSeconds();
        for (size_t i = 0; st.Ok() && i < stations.size(); ++i) {
            st.Reset();
            st.BindText(1, stations[i].first);
            st.BindText(2, stations[i].second);
            st.BindInt64(3, now);
            st.BindInt(4, next);
            if (st.StepDone()) {
                ++stored;
                if (next > 0) ++next;
            }
        }
    }
    if (stored > 0 && ExecSql("COMMIT;")) return stored;
    sqlite3* db = DatabaseConnection();
    if (db && !sqlite3_get_autocommit(db)) ExecSql("ROLLBACK;");
    return 0;
}

bool UpdateRadioFavorite(int id, const WString& name, const WString& url)
{
    Statement st("UPDATE radio_favorites SET name = ?, url = ? WHERE id = ?;");
    if (!st.Ok()) return false;
    st.BindText(1, name);
    st.BindText(2, url);
    st.BindInt(3, id);
    return st.StepDone();
}

bool DeleteRadioFavorite(int id)
{
    return RunWithId("DELETE FROM radio_favorites WHERE id = ?;", id);
}

std::vector<RadioFavorite> LoadRadioFavorites()
{
    std::vector<RadioFavorite> out;
    Statement st("SELECT id, name, url, created, sort_order FROM radio_favorites "
                 "ORDER BY sort_order ASC, name COLLATE NOCASE ASC;");
    if (!st.Ok()) return out;
    while (st.Step() == SQLITE_ROW) {
        RadioFavorite f;
        f.id = st.ColumnInt(0);
        f.name = st.ColumnText(1);
        f.url = st.ColumnText(2);
        f.created = st.ColumnInt64(3);
        f.sortOrder = st.ColumnInt(4);
        out.push_back(f);
    }
    return out;
}

bool SaveRadioFavoriteOrder(const std::vector<RadioFavorite>& favorites)
{
    std::vector<int> ids, held;
    for (const RadioFavorite& f : favorites) {
        ids.push_back(f.id);
        held.push_back(f.sortOrder);
    }
    return SaveSortOrders("UPDATE radio_favorites SET sort_order = ? WHERE id = ?;", ids, held);
}

bool ResetRadioFavoriteOrder()
{
    return ExecSql("UPDATE radio_favorites SET sort_order = 0;");
}
