// The scheduler in the real program: events set in its database run on the
// scheduler tick (timer 402) once their time has come, are rescheduled or
// disabled, and end on timer 403; the Scheduler and event dialogs are driven
// through their controls, in English and in a French session. The device's WAV shows what started and stopped.
#include "gtest_win.h"
#include "e2e/support/session.h"
#include "e2e/support/dialog_controls.h"
#include "e2e/support/keyboard_in_dialog.h"
#include "e2e/support/native_db.h"
#include "e2e/support/unix_locale.h"
#include <algorithm>
#include <ctime>

using namespace e2e;
using heard::Heard;
using heard::kRate;

namespace {

const Keystroke kScheduler{'S', true, false, 108};
const int kList = 871, kAdd = 872, kEdit = 873;
const int kName = 881, kAction = 882, kSource = 883, kFile = 884, kBrowse = 885, kRadio = 886, kDate = 887,
          kTime = 888, kRepeat = 889, kEnabled = 890, kDuration = 891, kStop = 892;

int64_t Now() { return static_cast<int64_t>(time(nullptr)); }

void WaitIdle(HWND window)
{
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
}

// The main window's timer as the system delivers it.
void Tick(PlaybackSession& s, UINT_PTR timer)
{
    PostMessageW(s.Window(), WM_TIMER, timer, 0);
    WaitIdle(s.Window());
}

// Nothing heard over a second and a half of the device's time from now on (once a
// change has had time to reach its file): long enough for a late wrong start, even on
// a loaded machine, to show.
bool SilentFromNow(PlaybackSession& s)
{
    size_t from = s.Now() + heard::kSettle, to = from + kRate * 3 / 2;
    wav::Audio a = s.Played(to);
    return a.Frames() >= to && heard::SoundSeconds(a, from, to) == 0;
}

// The sweeps beside a player started with nothing loaded (or the first of them), idle.
std::vector<WString> StartWithSweeps(PlaybackSession& s, bool playFirst = false)
{
    std::vector<WString> files = MakeSweeps(s.copy);
    s.Start(playFirst ? std::vector<WString>{files[0]} : std::vector<WString>{}, "1");
    if (s.Window()) WaitIdle(s.Window());
    return files;
}

struct Event {
    std::string name;
    int action;
    std::string path;
    int64_t time;
    int repeat;
    int duration;
    int stop;
};

int64_t Insert(NativeDb& db, const Event& e)
{
    EXPECT_TRUE(db.Exec("INSERT INTO scheduled_events (name, action, source_type, source_path, radio_station_id, "
                        "scheduled_time, repeat_type, enabled, last_run, duration, stop_action) VALUES (" +
                        NativeDb::Quote(e.name) + ", " + std::to_string(e.action) + ", 0, " + NativeDb::Quote(e.path) +
                        ", 0, " + std::to_string(e.time) + ", " + std::to_string(e.repeat) + ", 1, 0, " +
                        std::to_string(e.duration) + ", " + std::to_string(e.stop) + ");"))
        << db.Error();
    return db.Int("SELECT MAX(id) FROM scheduled_events;");
}

std::vector<std::string> EventRow(NativeDb& db, int64_t id)
{
    return db.Row("SELECT scheduled_time, enabled, last_run FROM scheduled_events WHERE id = " + std::to_string(id) +
                  ";");
}

// The item the device plays from `kSettle` after now on (waiting for sound).
Heard HeardNow(PlaybackSession& s, int item)
{
    Heard h;
    WaitUntil(10000, [&] { return (h = s.After(s.Now())).item == item; });
    return h;
}

std::string LocalMinute(int64_t t)
{
    time_t v = static_cast<time_t>(t);
    struct tm local;
    char text[32] = "";
    if (localtime_r(&v, &local)) strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

}  // namespace

TEST(Scheduler, DueEventsRunOnTheTickAndAreRescheduledOrDisabled)
{
    PlaybackSession s("schedule-ticks");
    std::vector<WString> files = StartWithSweeps(s);
    ASSERT_NE(s.Window(), nullptr) << s.State();
    NativeDb db(s.copy.Path("Quorvelline.db"));

    const int64_t start = Now();
    // A daily event three days and ten minutes overdue, one due in a few seconds,
    // and one disabled long ago.
    int64_t overdue = start - 3 * 86400 - 600;
    int64_t daily = Insert(db, {"Daily late", 0, U8(files[1]), overdue, 1, 0, 0});
    int64_t soon = Insert(db, {"Soon", 0, U8(files[0]), start + 3, 0, 0, 0});

    // The first tick runs only the overdue one: once, next due at its first time after now.
    Tick(s, 402);
    EXPECT_EQ(s.LastSaid("Scheduled event: Daily late"), "Scheduled event: Daily late");
    EXPECT_EQ(HeardNow(s, 1).item, 1);
    std::vector<std::string> row = EventRow(db, daily);
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(std::stoll(row[0]), overdue + 4 * 86400);
    EXPECT_EQ(row[1], "1");
    EXPECT_GE(std::stoll(row[2]), start);
    EXPECT_EQ(EventRow(db, soon), (std::vector<std::string>{std::to_string(start + 3), "1", "0"}));

    // Its time reached, the once event plays its file from the start and is disabled.
    ASSERT_TRUE(WaitUntil(6000, [&] { return Now() >= start + 3; }));
    Tick(s, 402);
    EXPECT_EQ(s.LastSaid("Scheduled event: Soon"), "Scheduled event: Soon");
    Heard h = HeardNow(s, 0);
    EXPECT_EQ(h.item, 0);
    EXPECT_LT(h.position, 1.5);
    row = EventRow(db, soon);
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0], std::to_string(start + 3));
    EXPECT_EQ(row[1], "0");
    // Nothing is due at the next tick.
    Tick(s, 402);
    s.Elapsed();
    for (const std::string& t : s.Said(0)) EXPECT_EQ(t.find("Scheduled event"), std::string::npos) << t;

    // Two due at one tick run in time order: the later one's file is what plays; the
    // one with a duration arms the end, which stops playback only.
    Insert(db, {"First", 0, U8(files[0]), Now() - 120, 0, 0, 0});
    Insert(db, {"Second", 0, U8(files[2]), Now() - 60, 0, 1, 1});
    Tick(s, 402);
    Texts said = s.SaidUntil(2, "Scheduled event: Second");
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ(said[said.size() - 2], "Scheduled event: First");
    EXPECT_EQ(HeardNow(s, 2).item, 2);
    Tick(s, 403);
    EXPECT_EQ(s.LastSaid("Scheduled playback ended"), "Scheduled playback ended");
    EXPECT_TRUE(SilentFromNow(s));

    // A recording event plays muted; its end (recording only) makes the stream audible again.
    Insert(db, {"Tape", 1, U8(files[1]), Now() - 1, 0, 5, 2});
    Tick(s, 402);
    EXPECT_EQ(s.LastSaid("Scheduled event: Tape"), "Scheduled event: Tape");
    EXPECT_TRUE(SilentFromNow(s)) << "the recording event played aloud";
    Tick(s, 403);
    EXPECT_EQ(HeardNow(s, 1).item, 1);
}

// Two recording events due at one tick: one recording, of the item that plays at the
// end, and never over a file already in the folder (one of the template's name is there).
TEST(Scheduler, EventsDueAtOneTickRecordOnceAndNeverOverAFile)
{
    PlaybackSession s("schedule-record");
    std::vector<WString> files = MakeSweeps(s.copy);
    WString folder = s.copy.MakeFolder("rec");
    s.copy.WriteIni("Recording", "Path", U8(folder));
    s.copy.WriteIni("Recording", "Format", "0");
    s.copy.WriteIni("Recording", "Template", "take");
    WString kept = folder + u"\\take.wav";
    s.copy.MakeFile("rec\\take.wav", "mine");
    s.Start({}, "1");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    WaitIdle(s.Window());
    NativeDb db(s.copy.Path("Quorvelline.db"));

    Insert(db, {"Tape one", 1, U8(files[0]), Now() - 120, 0, 0, 0});
    Insert(db, {"Tape two", 2, U8(files[2]), Now() - 60, 0, 0, 0});
    Tick(s, 402);
    Texts said = s.SaidUntil(3, "Scheduled event: Tape two");
    EXPECT_EQ(std::count(said.begin(), said.end(), "Recording started"), 1) << said.size();
    EXPECT_NE(std::find(said.begin(), said.end(), "Scheduled event: Tape one"), said.end());
    size_t from = s.Now();
    s.Played(from + 2 * kRate);
    // Timer 403 (stop action 0 until an event with a duration sets one): both stop.
    Tick(s, 403);
    EXPECT_EQ(s.LastSaid("Scheduled event ended"), "Scheduled event ended");

    EXPECT_EQ(ReadFileBytes(kept), "mine");
    WString take = folder + u"\\take (2).wav";
    wav::Audio rec = wav::Read(take);
    ASSERT_GT(rec.Frames(), static_cast<size_t>(rec.rate)) << U8(take);
    EXPECT_EQ(heard::ItemOf(heard::Frequency(rec, rec.Frames() / 2, heard::kWindow)), 2);
    EXPECT_EQ(GetFileAttributesW((folder + u"\\take (3).wav").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A zone whose summer time ended a day and a half ago (a POSIX rule made for now,
// applied to the program and to this test while it lives).
class ZoneWithAChangeBehind {
public:
    ZoneWithAChangeBehind()
    {
        const char* old = getenv("TZ");
        if (old) saved = old;
        hadOne = old != nullptr;
        time_t change = static_cast<time_t>(Now() - 36 * 3600);
        change += 3600;   // the rule's end is written in summer time, an hour ahead of the zone's standard
        struct tm at;
        gmtime_r(&change, &at);
        int starts = (at.tm_yday + 180) % 365;
        std::string rule = "XST0XDT-1," + std::to_string(starts) + "/0," + std::to_string(at.tm_yday) + "/" +
                           std::to_string(at.tm_hour);
        setenv("TZ", rule.c_str(), 1);
        tzset();
    }
    ~ZoneWithAChangeBehind()
    {
        if (hadOne) setenv("TZ", saved.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string saved;
    bool hadOne = false;
};

TEST(Scheduler, ADailyEventKeepsItsClockTimeAcrossTheEndOfSummerTime)
{
    ZoneWithAChangeBehind zone;
    PlaybackSession s("schedule-zone");
    std::vector<WString> files = StartWithSweeps(s);
    ASSERT_NE(s.Window(), nullptr) << s.State();
    NativeDb db(s.copy.Path("Quorvelline.db"));

    // Set three days ago in summer time, at what is an hour before now's clock time.
    const int64_t stored = Now() - 3 * 86400 - 2 * 3600;
    int64_t id = Insert(db, {"Zone", 0, U8(files[1]), stored, 1, 0, 0});
    Tick(s, 402);
    EXPECT_EQ(s.LastSaid("Scheduled event: Zone"), "Scheduled event: Zone");
    std::vector<std::string> row = EventRow(db, id);
    ASSERT_EQ(row.size(), 3u);
    int64_t next = std::stoll(row[0]);
    EXPECT_EQ(LocalMinute(next).substr(11), LocalMinute(stored).substr(11))
        << "set for " << LocalMinute(stored) << ", next due " << LocalMinute(next);
    EXPECT_EQ(next, stored + 4 * 86400 + 3600);
}

// An event whose file cannot be opened leaves its box open, as an unattended player
// would: a later event that falls due meanwhile is neither spent nor said, and plays
// once the box is closed with the keyboard.
TEST(Scheduler, AnEventDueWhileAnotherOnesBoxIsOpenRunsOnceItCan)
{
    PlaybackSession s("schedule-box");
    std::vector<WString> files = StartWithSweeps(s);
    ASSERT_NE(s.Window(), nullptr) << s.State();
    NativeDb db(s.copy.Path("Quorvelline.db"));

    const int64_t start = Now();
    Insert(db, {"Missing", 0, U8(s.copy.Path("gone.wav")), start - 1, 0, 0, 0});
    int64_t later = Insert(db, {"Later event", 0, U8(files[2]), start + 2, 0, 0, 0});
    Tick(s, 402);
    HWND box = WaitForDialog(s.app->pid, "Quorvelline");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(WaitUntil(6000, [&] { return Now() >= start + 2; }));
    Tick(s, 402);   // run by the box's own loop
    for (const std::string& t : s.Said(0)) EXPECT_EQ(t.find("Later event"), std::string::npos) << t;
    EXPECT_EQ(EventRow(db, later), (std::vector<std::string>{std::to_string(start + 2), "1", "0"}));
    EXPECT_TRUE(IsWindow(box));

    ASSERT_TRUE(BringToFront(box));
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitGone(box));
    EXPECT_TRUE(WaitForSpeech(s.speech, "Scheduled event: Later event", 10000));
    EXPECT_EQ(HeardNow(s, 2).item, 2);
    std::vector<std::string> row = EventRow(db, later);
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[1], "0");
    EXPECT_GE(std::stoll(row[2]), start + 2);
}

TEST(Scheduler, AnEventSetAFewSecondsAheadStartsAtTheMinuteTick)
{
    PlaybackSession s("schedule-real");
    std::vector<WString> files = StartWithSweeps(s);
    ASSERT_NE(s.Window(), nullptr) << s.State();
    NativeDb db(s.copy.Path("Quorvelline.db"));
    Insert(db, {"Real time", 0, U8(files[2]), Now() + 3, 0, 0, 0});
    // The scheduler's own timer comes a minute after the window was made.
    ASSERT_TRUE(WaitForSpeech(s.speech, "Scheduled event: Real time", 80000));
    Heard h = HeardNow(s, 2);
    EXPECT_EQ(h.item, 2);
    EXPECT_LT(h.position, 1.5);
}

TEST(Scheduler, TheDialogsListToggleRemoveAddAndEditEvents)
{
    PlaybackSession s("schedule-dialog");
    std::vector<WString> files = StartWithSweeps(s, true);
    ASSERT_NE(s.Window(), nullptr) << s.State();
    NativeDb db(s.copy.Path("Quorvelline.db"));
    int64_t later = Now() + 7200, soonest = Now() + 1800;
    Insert(db, {"Later", 2, U8(files[1]), later, 1, 30, 0});
    Insert(db, {"Sooner", 0, U8(files[2]), soonest, 0, 0, 0});

    s.Key(kScheduler);
    HWND dialog = WaitForDialog(s.app->pid, "Scheduler");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(FocusOf(dialog), GetDlgItem(dialog, kList));
    EXPECT_EQ(TabCycle(dialog), (std::vector<int>{kList, kAdd, kEdit, IDCANCEL}));
    EXPECT_TRUE(UnlabelledControls(dialog).empty());
    EXPECT_EQ(ListRows(dialog, kList),
              (std::vector<std::string>{"[On] Sooner - Play @ " + LocalMinute(soonest) + " (Once)",
                                        "[On] Later - Play+Record @ " + LocalMinute(later) + " (Daily) [30 min]"}));
    EXPECT_EQ(ListSelection(dialog, kList), std::vector<int>{0});

    // Enter toggles the selected event.
    SelectListRow(dialog, kList, 1);
    EXPECT_TRUE(KeyboardKeyIn(dialog, kList, VK_RETURN)) << "the control never had the focus";
    EXPECT_EQ(s.LastSaid("Disabled"), "Disabled");
    EXPECT_EQ(ListRows(dialog, kList)[1].substr(0, 12), "[Off] Later ");
    EXPECT_EQ(ListSelection(dialog, kList), std::vector<int>{1});
    EXPECT_EQ(db.Int("SELECT enabled FROM scheduled_events WHERE name = 'Later';"), 0);

    // Add: the event dialog, name first; an empty name is refused with the focus put back.
    ClickButton(dialog, kAdd);
    HWND event = WaitForDialog(s.app->pid, "Add Scheduled Event");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(FocusOf(event), GetDlgItem(event, kName));
    EXPECT_TRUE(UnlabelledControls(event).empty());
    EXPECT_EQ(TabCycle(event), (std::vector<int>{kName, kAction, kSource, kFile, kBrowse, kDate, kTime, kRepeat,
                                                 kDuration, kStop, kEnabled, IDOK, IDCANCEL}));
    EXPECT_EQ(ControlText(event, kFile), U8(files[0]));   // the current entry
    EXPECT_EQ(ControlText(event, kDuration), "0");
    EXPECT_EQ(SendDlgItemMessageW(event, kEnabled, BM_GETCHECK, 0, 0), BST_CHECKED);
    int64_t opened = Now();
    PressOk(event);
    HWND box = WaitForDialog(s.app->pid, "Add Schedule");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ControlText(box, 0xFFFF), "Please enter a name.");
    PressOk(box);
    ASSERT_TRUE(WaitGone(box));
    EXPECT_TRUE(WaitUntil(5000, [&] { return FocusOf(event) == GetDlgItem(event, kName); }));
    // A radio source without favourites asks for a station; the file box is hidden meanwhile.
    SetControlText(event, kName, "Evening");
    ChooseComboItem(event, kSource, 1);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(event, kFile)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(event, kRadio)));
    PressOk(event);
    box = WaitForDialog(s.app->pid, "Add Schedule");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ControlText(box, 0xFFFF), "Please select a radio station.");
    PressOk(box);
    ASSERT_TRUE(WaitGone(box));
    ChooseComboItem(event, kSource, 0);
    ChooseComboItem(event, kAction, 2);
    ChooseComboItem(event, kRepeat, 5);
    SetControlText(event, kDuration, "45");
    PressOk(event);
    ASSERT_TRUE(WaitGone(event));
    EXPECT_EQ(s.LastSaid("Schedule added"), "Schedule added");
    std::vector<std::string> added = db.Row(
        "SELECT action, source_type, source_path, scheduled_time, repeat_type, enabled, last_run, duration, "
        "stop_action FROM scheduled_events WHERE name = 'Evening';");
    ASSERT_EQ(added.size(), 9u);
    EXPECT_EQ(added[0], "2");
    EXPECT_EQ(added[1], "0");
    EXPECT_EQ(added[2], U8(files[0]));
    // An hour after the dialog opened, to the minute.
    int64_t when = std::stoll(added[3]);
    EXPECT_EQ(when % 60, 0);
    EXPECT_GE(when, opened + 3600 - 60);
    EXPECT_LE(when, Now() + 3600);
    EXPECT_EQ(std::vector<std::string>(added.begin() + 4, added.end()),
              (std::vector<std::string>{"5", "1", "0", "45", "0"}));
    EXPECT_EQ(ListRows(dialog, kList).size(), 3u);

    // Edit the first row: its fields are filled in; a duration of two days is kept whole.
    SelectListRow(dialog, kList, 0);
    ClickButton(dialog, kEdit);
    event = WaitForDialog(s.app->pid, "Edit Scheduled Event");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(ControlText(event, kName), "Sooner");
    EXPECT_EQ(ControlText(event, kFile), U8(files[2]));
    SetControlText(event, kDuration, "2880");
    PressOk(event);
    ASSERT_TRUE(WaitGone(event));
    EXPECT_EQ(s.LastSaid("Schedule updated"), "Schedule updated");
    EXPECT_EQ(db.Row("SELECT duration, scheduled_time FROM scheduled_events WHERE name = 'Sooner';"),
              (std::vector<std::string>{"2880", std::to_string(soonest - soonest % 60)}));
    EXPECT_EQ(ListSelection(dialog, kList), std::vector<int>{0});

    // Cancel leaves the event as it was.
    ClickButton(dialog, kEdit);
    event = WaitForDialog(s.app->pid, "Edit Scheduled Event");
    ASSERT_NE(event, nullptr);
    SetControlText(event, kName, "Renamed");
    EXPECT_TRUE(PressKeyOn(event, VK_ESCAPE)) << "the focus is not in the window";
    ASSERT_TRUE(WaitGone(event));
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM scheduled_events WHERE name = 'Renamed';"), 0);

    // Delete the last row: the new last row is selected.
    SelectListRow(dialog, kList, 2);
    EXPECT_TRUE(KeyboardKeyIn(dialog, kList, VK_DELETE)) << "the control never had the focus";
    EXPECT_EQ(s.LastSaid("Schedule removed"), "Schedule removed");
    EXPECT_EQ(ListRows(dialog, kList).size(), 2u);
    EXPECT_EQ(ListSelection(dialog, kList), std::vector<int>{1});
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM scheduled_events;"), 2);

    EXPECT_TRUE(PressKeyOn(dialog, VK_ESCAPE)) << "the focus is not in the window";
    EXPECT_TRUE(WaitGone(dialog));
    EXPECT_TRUE(DismissDialogs(s.app->pid).empty());
}

// In a French session the dialogs are French, but what the user named an event and the
// file it plays stay as typed, even where they read as English texts of the dialogs.
TEST(Scheduler, AFrenchSessionShowsAndKeepsTheUsersOwnTexts)
{
    PlaybackSession s("schedule-french");
    {
        UnixLocale locale("fr_FR.UTF-8");
        s.Start({}, "1");
    }
    ASSERT_NE(s.Window(), nullptr) << s.State();
    WaitIdle(s.Window());
    NativeDb db(s.copy.Path("Quorvelline.db"));
    int64_t when = Now() + 7200;
    when -= when % 60;
    int64_t id = Insert(db, {"Playback", 0, "Error", when, 0, 0, 0});

    s.Key(kScheduler);
    HWND dialog = WaitForDialog(s.app->pid, "Programmateur");
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(ListRows(dialog, kList).size(), 1u);
    EXPECT_NE(ListRows(dialog, kList)[0].find("Playback"), std::string::npos) << ListRows(dialog, kList)[0];
    SelectListRow(dialog, kList, 0);
    ClickButton(dialog, kEdit);
    HWND event = WaitForDialog(s.app->pid, "Modifier l'\xC3\xA9v\xC3\xA9nement programm\xC3\xA9");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(ControlText(event, kName), "Playback");
    EXPECT_EQ(ControlText(event, kFile), "Error");
    EXPECT_EQ(ControlText(event, IDCANCEL), "Annuler");   // the dialog itself is French
    PressOk(event);
    ASSERT_TRUE(WaitGone(event));
    EXPECT_EQ(s.LastSaid("Programmation mise \xC3\xA0 jour"), "Programmation mise \xC3\xA0 jour");
    EXPECT_EQ(db.Row("SELECT name, source_path FROM scheduled_events WHERE id = " + std::to_string(id) + ";"),
              (std::vector<std::string>{"Playback", "Error"}));
    EXPECT_TRUE(PressKeyOn(dialog, VK_ESCAPE)) << "the focus is not in the window";
    EXPECT_TRUE(WaitGone(dialog));
}
