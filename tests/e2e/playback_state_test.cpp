// The saved playback state in the real program: the playlist, current item and
// position written at exit and heard again at the next start without files; a long
// file's remembered position in the database, kept before another instance's file
// replaces the playlist and resumed from the recent-files command; a short file's
// never kept; the recent files in the settings file; files and lists named relative to
// the working folder on the command line.
#include "gtest_win.h"
#include "e2e/support/session.h"
#include <sqlite3.h>

using namespace e2e;

namespace {

const double kSlope = 5;   // Hz a second: positions up to three minutes tell apart
const Keystroke kNext{'B', false, false, 204}, kForward{VK_RIGHT, false, false, 206};

// The position stored for a file whose name ends in `name`; -1 when none.
double StoredPosition(const PortableCopy& copy, const std::string& name)
{
    double position = -1;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(UnixPath(copy.Path("Quorvelline.db")).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        std::string sql = "SELECT position FROM file_positions WHERE path LIKE '%\\" + name + "';";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            position = sqlite3_column_double(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return position;
}

struct Place {
    int item = -1;
    double seconds = 0;
};

// Which sweep the device plays at frame `at` and where inside it.
Place HeardAt(const PlaybackSession& s, size_t at)
{
    wav::Audio a = s.Played(at + heard::kWindow);
    Place p;
    if (heard::Level(a, at, heard::kWindow) < 0.05) return p;
    double hz = heard::Frequency(a, at, heard::kWindow);
    for (int i = 0; i < heard::kTrackCount; ++i)
        if (hz > heard::kTracks[i].base - 30 && hz < heard::kTracks[i].base + 900) p.item = i;
    if (p.item >= 0) p.seconds = (hz - heard::kTracks[p.item].base) / kSlope;
    return p;
}

// Waits for sound after `from`, then tells what plays a moment later. Each look reads
// the device's file once and goes through every window written since the last one: a
// window a look would fall behind a device that plays faster than real time.
Place HeardSoon(const PlaybackSession& s, size_t from)
{
    size_t at = from;
    WaitUntil(15000, [&] {
        wav::Audio a = wav::Read(s.wav);
        for (; at + heard::kWindow <= a.Frames(); at += heard::kWindow)
            if (heard::Level(a, at, heard::kWindow) > 0.05) return true;
        return false;
    });
    return HeardAt(s, at + heard::kSettle);
}

struct StateProgram {
    explicit StateProgram(const std::string& name, double seconds = 100) : s(name)
    {
        files = MakeSweeps(s.copy, seconds, kSlope);
        s.copy.WriteIni("Playback", "RememberState", "1");
        s.copy.WriteIni("Playback", "RememberPosMinutes", "1");
        s.copy.WriteIni("Movement", "Seek1m", "1");
        s.copy.WriteIni("Movement", "CurrentSeek", "4");   // Right moves a minute
    }
    void Restart(const std::vector<WString>& args)
    {
        if (s.app) {
            Close(s.Window());
            EXPECT_EQ(WaitForExit(*s.app), 0);
            s.app.reset();
        }
        DeleteFileW(s.wav.c_str());
        s.Start(args, "2");
        ASSERT_NE(s.Window(), nullptr) << s.State();
    }
    PlaybackSession s;
    std::vector<WString> files;
};

TEST(PlaybackState, PlaylistItemAndPositionComeBackAtTheNextStart)
{
    StateProgram p("state");
    p.Restart(p.files);
    ASSERT_EQ(HeardSoon(p.s, 0).item, 0);
    p.s.Key(kNext);
    p.s.Key(kForward);
    Place before = HeardSoon(p.s, p.s.Now() + heard::kSettle);
    EXPECT_EQ(before.item, 1);
    EXPECT_NEAR(before.seconds, 60.5, 1.5);
    Close(p.s.Window());
    EXPECT_EQ(WaitForExit(*p.s.app), 0);
    p.s.app.reset();

    EXPECT_EQ(p.s.copy.ReadIni("State", "TrackCount"), "3");
    EXPECT_EQ(p.s.copy.ReadIni("State", "CurrentTrack"), "1");
    EXPECT_EQ(p.s.copy.ReadIni("State", "LastFile"), U8(p.files[1]));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.s.copy.ReadIni("Playlist", "Track" + std::to_string(i)), U8(p.files[i]));
    double saved = std::stod(p.s.copy.ReadIni("State", "LastPosition", "0"));
    EXPECT_NEAR(saved, 61, 2);
    EXPECT_NEAR(StoredPosition(p.s.copy, "two.wav"), saved, 0.5);   // the item left at exit
    // Left a moment after it was first heard (longer on a loaded machine), far from
    // the minute the next item was sent to.
    EXPECT_LT(StoredPosition(p.s.copy, "one.wav"), 10);
    // Newest first.
    EXPECT_EQ(p.s.copy.ReadIni("RecentFiles", "File0"), U8(p.files[1]));
    EXPECT_EQ(p.s.copy.ReadIni("RecentFiles", "File1"), U8(p.files[0]));

    // No files on the command line: the same item from the same place.
    p.Restart({});
    Place after = HeardSoon(p.s, 0);
    EXPECT_EQ(after.item, 1);
    EXPECT_NEAR(after.seconds, saved, 1.5);
    // The current item follows into the next one.
    p.s.Key(kNext);
    EXPECT_EQ(HeardSoon(p.s, p.s.Now() + heard::kSettle).item, 2);
}

// The last run's current item has gone since: the start says why, as opening it would,
// and goes on to the item after it, which is announced, heard and kept as the current one.
TEST(PlaybackState, ARestoredItemThatIsGoneIsSpokenAndTheNextOnePlays)
{
    PlaybackSession s("state-gone");
    WString gone = s.copy.Path("gone.wav"), next = s.copy.Path("next.wav");
    ASSERT_TRUE(wav::WriteTone(next, 30, 440.0, 0.3));
    s.copy.WriteIni("Playback", "RememberState", "1");
    s.copy.WriteIni("Speech", "TrackChange", "1");
    s.copy.WriteIni("State", "TrackCount", "2");
    s.copy.WriteIni("State", "CurrentTrack", "0");
    s.copy.WriteIni("State", "LastPosition", "5");
    s.copy.WriteIni("Playlist", "Track0", U8(gone));
    s.copy.WriteIni("Playlist", "Track1", U8(next));
    s.Start({}, "2");
    ASSERT_TRUE(s.Window()) << s.State();
    Texts said = s.SaidUntil(2, "next.wav");
    EXPECT_EQ(said, (Texts{"Cannot play file: gone.wav Could not open the file.", "next.wav"}));
    EXPECT_TRUE(HeardTone(s, 0));
    EXPECT_TRUE(DismissDialogs(s.app->pid).empty());
    Close(s.Window());
    EXPECT_EQ(WaitForExit(*s.app), 0);
    s.app.reset();
    EXPECT_EQ(s.copy.ReadIni("State", "CurrentTrack"), "1");
}

TEST(PlaybackState, RememberedPositionsKeptBeforeAHandOffAndResumedFromRecentFiles)
{
    StateProgram p("positions");
    p.s.copy.WriteIni("Playback", "RememberState", "0");
    WString shortFile = p.s.copy.Path("short.wav");
    ASSERT_TRUE(heard::WriteSweep(shortFile, 50, heard::kTracks[2].base, kSlope));
    p.Restart({p.files[0]});
    p.s.Key(kForward);
    Place left = HeardSoon(p.s, p.s.Now() + heard::kSettle);
    ASSERT_EQ(left.item, 0);
    // Another instance hands over a file: the playlist is replaced, and the place of
    // the item it replaces is kept under that item's own name.
    ASSERT_TRUE(SendHandoff(p.s.Window(), 1, shortFile));
    EXPECT_TRUE(WaitUntil(10000, [&] { return StoredPosition(p.s.copy, "one.wav") > 0; }));
    EXPECT_NEAR(StoredPosition(p.s.copy, "one.wav"), left.seconds, 2);
    EXPECT_EQ(StoredPosition(p.s.copy, "short.wav"), -1);
    EXPECT_EQ(HeardSoon(p.s, p.s.Now() + heard::kSettle).item, 2);
    p.s.Key({VK_RIGHT, false, false, 206});   // a short file's place is never kept

    // The recent-files command 6001 plays the second newest file at its place.
    PostCommand(p.s.Window(), 6001);
    Place resumed = HeardSoon(p.s, p.s.Now() + heard::kSettle);
    EXPECT_EQ(resumed.item, 0);
    EXPECT_NEAR(resumed.seconds, left.seconds, 2);
    EXPECT_EQ(StoredPosition(p.s.copy, "short.wav"), -1);
    Close(p.s.Window());
    EXPECT_EQ(WaitForExit(*p.s.app), 0);
    p.s.app.reset();
    EXPECT_EQ(p.s.copy.ReadIni("State", "TrackCount"), "0");
    EXPECT_EQ(p.s.copy.ReadIni("State", "LastFile"), "");

    // A later start with the file resumes it at its place, and it was the newest.
    EXPECT_EQ(p.s.copy.ReadIni("RecentFiles", "File0"), U8(p.files[0]));
    EXPECT_EQ(p.s.copy.ReadIni("RecentFiles", "File1"), U8(shortFile));
    p.Restart({p.files[0]});
    Place again = HeardSoon(p.s, 0);
    EXPECT_EQ(again.item, 0);
    EXPECT_NEAR(again.seconds, StoredPosition(p.s.copy, "one.wav"), 2);
}

// The Recent Files menu as it is heard, reached with real keys: a name with "&" in it
// is read as it is named, not with the "&" taken for the underlined letter.
TEST(PlaybackState, ARecentFileWithAnAmpersandIsReadByItsName)
{
    PlaybackSession s("recent-ampersand");
    WString song = s.copy.MakeFile("Rock & Roll.wav");
    s.copy.WriteIni("RecentFiles", "File0", U8(song));
    s.Start({}, "1");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    ASSERT_TRUE(BringToFront(s.Window()));
    WaitUntil(5000, [&] { return !ReadTexts(s.speech).empty(); });
    // The readings from `from` on, once one of them holds `part`.
    auto readUntil = [&](size_t from, const std::string& part) {
        std::vector<std::string> lines;
        WaitUntil(3000, [&] {
            lines = ReadTexts(s.speech, from);
            for (const std::string& line : lines)
                if (line.find(part) != std::string::npos) return true;
            return false;
        });
        return lines;
    };
    size_t from = ReadTexts(s.speech).size();
    PressKey('F', false, false, true);
    ASSERT_FALSE(readUntil(from, "Open...").empty());
    // Up from the first item: Exit, Options..., Hide to Tray, then Recent Files.
    bool reached = false;
    for (int i = 0; i < 6 && !reached; ++i) {
        from = ReadTexts(s.speech).size();
        PressKey(VK_UP);
        std::vector<std::string> lines = readUntil(from, "Recent Files");
        reached = !lines.empty() && lines.back().find("Recent Files") != std::string::npos;
    }
    ASSERT_TRUE(reached);
    from = ReadTexts(s.speech).size();
    PressKey(VK_RIGHT);
    std::vector<std::string> lines = readUntil(from, "Roll.wav");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "1 Rock & Roll.wav");
    for (int i = 0; i < 3; ++i) {
        PressKey(VK_ESCAPE);
        Sleep(200);
    }
}

// A playlist and a file named relative to the working folder (the copy's folder) on
// the command line: the PLS, read by the profile reader, gives its entries under its
// own folder, and every item is kept by its full name, as the saved playlist shows.
TEST(PlaybackState, RelativeNamesOnTheCommandLineAreTakenFromTheWorkingFolder)
{
    StateProgram p("relative", 30);
    p.s.copy.MakeFile("y.pls", "[playlist]\r\nFile1=two.wav\r\nFile2=three.wav\r\nNumberOfEntries=2\r\n");
    p.Restart({u"y.pls", u"one.wav"});
    EXPECT_EQ(HeardSoon(p.s, 0).item, 1);
    p.s.Key(kNext);
    EXPECT_EQ(HeardSoon(p.s, p.s.Now() + heard::kSettle).item, 2);
    Close(p.s.Window());
    EXPECT_EQ(WaitForExit(*p.s.app), 0);
    p.s.app.reset();
    EXPECT_EQ(p.s.copy.ReadIni("State", "TrackCount"), "3");
    EXPECT_EQ(p.s.copy.ReadIni("Playlist", "Track0"), U8(p.files[1]));
    EXPECT_EQ(p.s.copy.ReadIni("Playlist", "Track1"), U8(p.files[2]));
    EXPECT_EQ(p.s.copy.ReadIni("Playlist", "Track2"), U8(p.files[0]));
}

}  // namespace
