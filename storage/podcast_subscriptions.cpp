// Podcast subscriptions: one row per feed URL, in the user's order or by name.
#include "storage/database.h"
#include "storage/statement.h"

int AddPodcastSubscription(const WString& name, const WString& feedUrl, const WString& imageUrl)
{
    // The order a new row gets comes from this CASE. After an ordered list it is MAX + 1, so
    // orders 1..4 give 5. While every row is 0, or the table is empty and MAX is NULL, it gives 0
    // and the row sorts by name.
    Statement st("INSERT INTO podcast_subscriptions (name, feed_url, image_url, last_updated, sort_order) "
                 "VALUES (?, ?, ?, ?, (SELECT CASE WHEN MAX(sort_order) > 0 THEN MAX(sort_order) + 1 ELSE 0 END "
                 "FROM podcast_subscriptions));");
    if (!st.Ok()) return -1;
    st.BindText(1, name);
    st.BindText(2, feedUrl);
    st.BindText(3, imageUrl);   // an empty text, never NULL
    st.BindInt64(4, NowSeconds());
    // Gives the new id, or -1. A row the schema refuses, such as a feed URL already subscribed,
    // also gives -1, yet Step does not note it as a database failure.
    return st.Insert();
}

bool TouchPodcastSubscription(int id)
{
    return RunWithValueAndId("UPDATE podcast_subscriptions SET last_updated = ? WHERE id = ?;", NowSeconds(), id);
}

bool DeletePodcastSubscription(int id)
{
    return RunWithId("DELETE FROM podcast_subscriptions WHERE id = ?;", id);
}

std::vector<PodcastSubscription> LoadPodcastSubscriptions()
{
    std::vector<PodcastSubscription> out;
    // Rows at 0 sort before rows 1..n. Among equal orders, rows sort by name regardless of case.
    Statement st("SELECT id, name, feed_url, image_url, last_updated, sort_order FROM podcast_subscriptions "
                 "ORDER BY sort_order ASC, name COLLATE NOCASE ASC;");
    if (!st.Ok()) return out;
    while (st.Step() == SQLITE_ROW) {
        PodcastSubscription p;
        p.id = st.ColumnInt(0);
        p.name = st.ColumnText(1);
        p.feedUrl = st.ColumnText(2);
        p.imageUrl = st.ColumnText(3);
        p.lastUpdated = st.ColumnInt64(4);
        p.sortOrder = st.ColumnInt(5);
        out.push_back(p);
    }
    return out;
}

bool SavePodcastOrder(const std::vector<PodcastSubscription>& subscriptions)
{
    std::vector<int> ids, held;
    for (const PodcastSubscription& p : subscriptions) {
        ids.push_back(p.id);
        held.push_back(p.sortOrder);
    }
    // Only the rows whose index + 1 differs from the sortOrder they were loaded with are written.
    return SaveSortOrders("UPDATE podcast_subscriptions SET sort_order = ? WHERE id = ?;", ids, held);
}

bool ResetPodcastOrder()
{
    return ExecSql("UPDATE podcast_subscriptions SET sort_order = 0;");
}
