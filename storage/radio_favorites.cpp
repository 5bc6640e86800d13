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
    std::vector<int> ids;
    for (const RadioFavorite& f : favorites) ids.push_back(f.id);
    return SaveSortOrders("UPDATE radio_favorites SET sort_order = ? WHERE id = ?;", ids);
}

bool ResetRadioFavoriteOrder()
{
    return ExecSql("UPDATE radio_favorites SET sort_order = 0;");
}
