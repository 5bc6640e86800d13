// Scheduled events: what to play or record, when, how often, and their list text.
#include "storage/database.h"
#include "storage/statement.h"
#include "base/portable.h"
#include <ctime>

// The twelve columns are listed in the order ReadEvent reads them by index. The trailing space
// lets a WHERE or ORDER BY be joined on as an adjacent literal.
#define EVENT_COLUMNS                                                                                       \
    "SELECT id, name, action, source_type, source_path, radio_station_id, scheduled_time, repeat_type, " \
    "enabled, last_run, duration, stop_action FROM scheduled_events "

// The ten values the insert and the update both take, as their parameters 1 to 10.
static void BindEventFields(Statement& st, const WString& name, int action, int sourceType, const WString& sourcePath,
                            int radioStationId, int64_t scheduledTime, int repeatType, bool enabled,
                            int durationMinutes, int stopAction)
{
    // The parameter order matches the column lists of both the insert and the update, so the
    // update's id goes in as 11.
    st.BindText(1, name);
    st.BindInt(2, action);
    st.BindInt(3, sourceType);
    st.BindText(4, sourcePath);
    st.BindInt(5, radioStationId);
    st.BindInt64(6, scheduledTime);
    st.BindInt(7, repeatType);
    // Stored as 1 or 0 because LoadDueScheduledEvents matches enabled = 1 exactly.
    st.BindInt(8, enabled ? 1 : 0);
    st.BindInt(9, durationMinutes);
    st.BindInt(10, stopAction);
}

int AddScheduledEvent(const WString& name, int action, int sourceType, const WString& sourcePath, int radioStationId,
                      int64_t scheduledTime, int repeatType, bool enabled, int durationMinutes, int stopAction)
{
    // last_run starts at 0, so an event with a positive time passes last_run < scheduled_time and
    // is due once that time is reached.
    Statement st("INSERT INTO scheduled_events (name, action, source_type, source_path, radio_station_id, "
                 "scheduled_time, repeat_type, enabled, last_run, duration, stop_action) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?);");
    if (!st.Ok()) return -1;
    BindEventFields(st, name, action, sourceType, sourcePath, radioStationId, scheduledTime, repeatType, enabled,
                    durationMinutes, stopAction);
    // The new id, or -1 when the insert cannot be prepared or does not finish.
    return st.Insert();
}

bool UpdateScheduledEvent(int id, const WString& name, int action, int sourceType, const WString& sourcePath,
                          int radioStationId, int64_t scheduledTime, int repeatType, bool enabled, int durationMinutes,
                          int stopAction)
{
    Statement st("UPDATE scheduled_events SET name = ?, action = ?, source_type = ?, source_path = ?, "
                 "radio_station_id = ?, scheduled_time = ?, repeat_type = ?, enabled = ?, duration = ?, "
                 "stop_action = ? WHERE id = ?;");
    if (!st.Ok()) return false;
    BindEventFields(st, name, action, sourceType, sourcePath, radioStationId, scheduledTime, repeatType, enabled,
                    durationMinutes, stopAction);
    st.BindInt(11, id);
    // True when the update finishes, also when no row has this id.
    return st.StepDone();
}

bool DeleteScheduledEvent(int id)
{
    return RunWithId("DELETE FROM scheduled_events WHERE id = ?;", id);
}

bool SetScheduledEventEnabled(int id, bool enabled)
{
    return RunWithValueAndId("UPDATE scheduled_events SET enabled = ? WHERE id = ?;", enabled ? 1 : 0, id);
}

bool SetScheduledEventLastRun(int id, int64_t time)
{
    // A last_run at or after scheduled_time keeps the event out of LoadDueScheduledEvents until
    // SetScheduledEventTime moves its time past that run.
    return RunWithValueAndId("UPDATE scheduled_events SET last_run = ? WHERE id = ?;", time, id);
}

bool SetScheduledEventTime(int id, int64_t time)
{
    return RunWithValueAndId("UPDATE scheduled_events SET scheduled_time = ? WHERE id = ?;", time, id);
}

static ScheduledEvent ReadEvent(Statement& st)
{
    ScheduledEvent e;
    e.id = st.ColumnInt(0);
    e.name = st.ColumnText(1);
    e.action = st.ColumnInt(2);
    e.sourceType = st.ColumnInt(3);
    e.sourcePath = st.ColumnText(4);
    e.radioStationId = st.ColumnInt(5);
    e.scheduledTime = st.ColumnInt64(6);
    e.repeatType = st.ColumnInt(7);
    // Any nonzero value counts as enabled.
    e.enabled = st.ColumnInt(8) != 0;
    e.lastRun = st.ColumnInt64(9);
    e.durationMinutes = st.ColumnInt(10);
    e.stopAction = st.ColumnInt(11);
    return e;
}

static const char* ActionWord(int action)
{
    // Action values other than the three known ones show as Unknown.
    switch (action) {
    case SCHEDULE_PLAY: return "Play";
    case SCHEDULE_RECORD: return "Record";
    case SCHEDULE_PLAY_AND_RECORD: return "Play+Record";
    default: return "Unknown";
    }
}

static const char* RepeatWord(int repeat)
{
    static const char* const words[] = {"Once", "Daily", "Weekly", "Weekdays", "Weekends", "Monthly"};
    // The repeat value is the index: 2 gives Weekly, while -1 or 6 give Unknown.
    return repeat >= 0 && repeat < 6 ? words[repeat] : "Unknown";
}

// "[On] name - Play @ 2026-12-15 08:30 (Daily) [30 min]"; the words stay English.
static WString EventDisplay(const ScheduledEvent& e)
{
    WString text = e.enabled ? TEXT("[On] ") : TEXT("[Off] ");
    text += e.name;
    text += TEXT(" - ") + Utf8ToWide(ActionWord(e.action));
    // Starts empty, so a time LocalTime cannot convert leaves nothing after the @.
    char when[64] = "";
    time_t t = static_cast<time_t>(e.scheduledTime);
    struct tm local;
    // The format makes 16 characters, well within the 64 of the buffer.
    if (LocalTime(t, local)) strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
    text += TEXT(" @ ") + Utf8ToWide(when);
    text += WStrPrintf(" (%s)", RepeatWord(e.repeatType));
    // A duration of 0 or less leaves the bracket out.
    if (e.durationMinutes > 0) text += WStrPrintf(" [%d min]", e.durationMinutes);
    return text;
}

std::vector<ScheduledEvent> LoadScheduledEvents()
{
    std::vector<ScheduledEvent> out;
    // Loads every event, earliest first, each with its list text made here.
    Statement st(EVENT_COLUMNS "ORDER BY scheduled_time ASC;");
    if (!st.Ok()) return out;
    while (st.Step() == SQLITE_ROW) {
        ScheduledEvent e = ReadEvent(st);
        e.display = EventDisplay(e);
        out.push_back(e);
    }
    return out;
}

std::vector<ScheduledEvent> LoadDueScheduledEvents(int64_t now)
{
    std::vector<ScheduledEvent> out;
    // Due means enabled, its time reached, and not run since that time. For example, scheduled
    // 1000, last_run 0 and now 1000 is due; after SetScheduledEventLastRun(id, 1000) it is not.
    Statement st(EVENT_COLUMNS "WHERE enabled = 1 AND scheduled_time <= ? AND last_run < scheduled_time "
                               "ORDER BY scheduled_time ASC;");
    if (!st.Ok()) return out;
    // These rows get no display text; only LoadScheduledEvents fills it.
    st.BindInt64(1, now);
    while (st.Step() == SQLITE_ROW) out.push_back(ReadEvent(st));
    return out;
}
