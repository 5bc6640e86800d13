// The per-user database: opening and closing the one connection, the records the
// program keeps, and one function per statement. User-interface thread only.
#pragma once
#include "base/text.h"
#include <cstdint>
#include <utility>
#include <vector>

// Opens (once) the database of this user: beside the executable for a portable
// copy, in the roaming application-data folder for an installed one. False when
// there is no connection afterwards; every function below then returns its failure value.
bool OpenDatabase();
// Opens the database file at a Windows path (creating it), sets up the schema and
// brings an older file up to date. True at once when a connection already exists.
bool OpenDatabaseAt(const WString& path);
void CloseDatabase();
bool IsDatabaseOpen();

// ---- What went wrong ----
// Who is told the words of a problem when they are to be said (the window, which speaks
// them; `urgent` when they answer an action of the user's). Until it is set they are
// kept but told to no one.
void SetDatabaseProblemTeller(void (*tell)(const WString& text, bool urgent));
enum DatabaseStep { DatabaseOpening = 0, DatabaseReading = 1, DatabaseWriting = 2 };
// A failed open or statement with SQLite's result code: noted in words with the reason
// ("The database could not be written: database is locked") and said the first time,
// until a success of the same kind (any success after a failed open) ends it.
void NoteDatabaseFailure(DatabaseStep step, int code);
void NoteDatabaseSuccess(DatabaseStep step);
// The words for the problem there is now, or empty when there is none.
WString DatabaseProblem();
// Taken before an action of the user's that needs the database; SayIfFailed after it
// says why, when a failure of the database stopped it and was not said meanwhile, so
// that each such action is answered once.
class DatabaseActionWatch {
public:
    DatabaseActionWatch();
    bool Failed() const;
    void SayIfFailed() const;

private:
    unsigned failures_, announcements_;
};
// Says the problem there is now, if any (once the speech queue is armed at start-up).
void AnnounceDatabaseProblem();

// ---- Remembered positions ----
void SaveFilePosition(const WString& path, double seconds);
double LoadFilePosition(const WString& path);   // 0.0 when none is kept

// ---- Bookmarks ----
struct Bookmark {
    int id = 0;
    WString path;      // file path or URL
    double position = 0;
    WString display;   // "name @ m:ss", built by LoadBookmarks
    int64_t created = 0;
};
int AddBookmark(const WString& path, double seconds);   // new id, -1 on failure
bool DeleteBookmark(int id);
std::vector<Bookmark> LoadBookmarks();                 // newest first

// ---- Radio favourites ----
struct RadioFavorite {
    int id = 0;
    WString name;
    WString url;
    int64_t created = 0;
    int sortOrder = 0;
};
int AddRadioFavorite(const WString& name, const WString& url);
// Adds the stations (name, url) as AddRadioFavorite would one after another, in one
// transaction: the number stored, 0 when the transaction could not be written (nothing
// is stored then). A row the database refuses is not counted and the others go on.
int AddRadioFavorites(const std::vector<std::pair<WString, WString>>& stations);
bool UpdateRadioFavorite(int id, const WString& name, const WString& url);
bool DeleteRadioFavorite(int id);
std::vector<RadioFavorite> LoadRadioFavorites();   // by order, then by name
// Gives the favourites the orders 1 .. n in the order of the vector; false when
// any row could not be written.
bool SaveRadioFavoriteOrder(const std::vector<RadioFavorite>& favorites);
bool ResetRadioFavoriteOrder();   // back to name order

// ---- Podcast subscriptions ----
struct PodcastSubscription {
    int id = 0;
    WString name;
    WString feedUrl;
    WString imageUrl;   // empty when none
    int64_t lastUpdated = 0;
    int sortOrder = 0;
};
// -1 also when the feed is already subscribed.
int AddPodcastSubscription(const WString& name, const WString& feedUrl, const WString& imageUrl);
bool TouchPodcastSubscription(int id);
bool DeletePodcastSubscription(int id);
std::vector<PodcastSubscription> LoadPodcastSubscriptions();
bool SavePodcastOrder(const std::vector<PodcastSubscription>& subscriptions);
bool ResetPodcastOrder();

// ---- Scheduled events ----
enum ScheduleAction { SCHEDULE_PLAY = 0, SCHEDULE_RECORD = 1, SCHEDULE_PLAY_AND_RECORD = 2 };
enum ScheduleSource { SCHEDULE_SOURCE_FILE = 0, SCHEDULE_SOURCE_RADIO = 1 };
enum ScheduleRepeat {
    REPEAT_ONCE = 0, REPEAT_DAILY = 1, REPEAT_WEEKLY = 2, REPEAT_WEEKDAYS = 3, REPEAT_WEEKENDS = 4, REPEAT_MONTHLY = 5
};
enum ScheduleStopAction { STOP_BOTH = 0, STOP_PLAYBACK_ONLY = 1, STOP_RECORDING_ONLY = 2 };

struct ScheduledEvent {
    int id = 0;
    WString name;
    int action = SCHEDULE_PLAY;
    int sourceType = SCHEDULE_SOURCE_FILE;
    WString sourcePath;        // file path or station URL
    int radioStationId = 0;    // a radio favourite's id, or 0
    int64_t scheduledTime = 0;
    int repeatType = REPEAT_ONCE;
    bool enabled = true;
    int64_t lastRun = 0;
    int durationMinutes = 0;
    int stopAction = STOP_BOTH;
    WString display;           // list text, built by LoadScheduledEvents only
};
int AddScheduledEvent(const WString& name, int action, int sourceType, const WString& sourcePath, int radioStationId,
                      int64_t scheduledTime, int repeatType, bool enabled, int durationMinutes, int stopAction);
bool UpdateScheduledEvent(int id, const WString& name, int action, int sourceType, const WString& sourcePath,
                          int radioStationId, int64_t scheduledTime, int repeatType, bool enabled, int durationMinutes,
                          int stopAction);
bool DeleteScheduledEvent(int id);
bool SetScheduledEventEnabled(int id, bool enabled);
bool SetScheduledEventLastRun(int id, int64_t time);
bool SetScheduledEventTime(int id, int64_t time);
std::vector<ScheduledEvent> LoadScheduledEvents();   // soonest first, with display
// Enabled events whose time has come (at or before `now`) and that have not run since.
std::vector<ScheduledEvent> LoadDueScheduledEvents(int64_t now);

// ---- Song history ----
struct SongHistoryEntry {
    int id = 0;
    WString title;
    int64_t timestamp = 0;
};
// Keeps the newest 100 titles; a title equal to the newest one is not added again.
void AddSongToHistory(const WString& title);
std::vector<SongHistoryEntry> LoadSongHistory();   // newest first
void ClearSongHistory();
