// Start-up, the single-instance hand-off, the hand-off batch and shutdown,
// driven with real processes.
#include "gtest_win.h"
#include "wav_files.h"
#include "e2e/support/driver.h"
#include "e2e/support/dialog_controls.h"
#include "native_process.h"
#include "radio_server.h"
#include "update_fixtures.h"
#include <algorithm>

using namespace e2e;

namespace {

std::vector<std::string> SavedPlaylist(const PortableCopy& copy)
{
    std::vector<std::string> items;
    int count = std::stoi(copy.ReadIni("State", "TrackCount", "0"));
    for (int i = 0; i < count; ++i) items.push_back(copy.ReadIni("Playlist", "Track" + std::to_string(i)));
    return items;
}

// A short playable file: the hand-off tests play what they send.
WString Tone(const PortableCopy& copy, const std::string& name, double seconds = 30.0)
{
    WString path = copy.Path(name);
    wav::WriteTone(path, seconds, 440.0, 0.3);
    return path;
}

int CountLinesWith(const std::vector<std::string>& lines, const std::string& needle)
{
    int n = 0;
    for (const std::string& l : lines) n += l.find(needle) != std::string::npos;
    return n;
}

}  // namespace

TEST(Startup, OpensWindowAndExitsCleanlyOnCloseAndOnExit)
{
    for (bool viaMenu : {false, true}) {
        PortableCopy copy("close");
        App app = Start(copy);
        ASSERT_NE(app.window, nullptr);
        RECT r;
        GetWindowRect(app.window, &r);
        EXPECT_EQ(r.right - r.left, 500);
        EXPECT_EQ(r.bottom - r.top, 150);
        WCHAR title[64];
        GetWindowTextW(app.window, title, 64);
        EXPECT_EQ(WString(title), WString(u"Quorvelline"));
        if (viaMenu) PostCommand(app.window, 102);
        else Close(app.window);
        EXPECT_EQ(WaitForExit(app), 0);
        EXPECT_FALSE(IsRunning(app));
        // The shutdown ran: the settings file was written.
        EXPECT_EQ(copy.ReadIni("Playback", "AllowMultipleInstances", "missing"), "0");
    }
}

TEST(Startup, HandsExistingFilesToRunningInstanceInFullAndInOrder)
{
    PortableCopy copy("handoff");
    WString a = copy.MakeFile("a.mp3");
    WString b = copy.MakeFile("b.ogg");
    FakeInstance running;
    StartOptions opt;
    // A relative name, a missing path, and an absolute one; the working folder is the copy's.
    opt.args = {u"a.mp3", copy.Path("missing.wav"), b};
    opt.waitForWindow = false;
    App second = Start(copy, opt);
    EXPECT_EQ(WaitForExit(second), 0);
    std::vector<FakeInstance::Record> got = running.Records();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, 1u);
    EXPECT_EQ(got[0].text, a);   // sent as a full path
    EXPECT_EQ(got[0].bytes, (a.size() + 1) * 2);
    EXPECT_EQ(got[1].kind, 2u);
    EXPECT_EQ(got[1].text, b);
    EXPECT_EQ(got[1].bytes, (b.size() + 1) * 2);
    EXPECT_TRUE(MainWindows().size() == 1u);   // only the stand-in's window
}

TEST(Startup, AnInstanceBusyForSecondsStillGetsEveryFile)
{
    // A player starting among many others can take no message for seconds; its thread
    // then counts as hung, which must not make the files go unsent.
    PortableCopy copy("busy");
    WString a = copy.MakeFile("a.mp3"), b = copy.MakeFile("b.ogg");
    FakeInstance running(6500);
    StartOptions opt;
    opt.args = {a, b};
    opt.waitForWindow = false;
    App second = Start(copy, opt);
    EXPECT_EQ(WaitForExit(second, 40000), 0);
    std::vector<FakeInstance::Record> got = running.Records();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].text, a);
    EXPECT_EQ(got[1].text, b);
}

TEST(Startup, FolderArgumentCountsAsExisting)
{
    PortableCopy copy("folder");
    WString folder = copy.MakeFolder("music");
    FakeInstance running;
    StartOptions opt;
    opt.args = {folder};
    opt.waitForWindow = false;
    App second = Start(copy, opt);
    EXPECT_EQ(WaitForExit(second), 0);
    std::vector<FakeInstance::Record> got = running.Records();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, folder);
}

TEST(Startup, SecondStartWithoutFilesEndsQuietlyAndLogsOnlyItsStart)
{
    PortableCopy copy("nofiles");
    FakeInstance running;
    DeleteLog();
    StartOptions opt;
    opt.waitForWindow = false;
    App second = Start(copy, opt);
    EXPECT_EQ(WaitForExit(second), 0);
    EXPECT_TRUE(running.Records().empty());
    std::vector<std::string> lines = ReadLines(LogPath());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[INIT] Quorvelline logger started"), std::string::npos);
    EXPECT_EQ(lines[0].size(), std::string("[2026-01-01 00:00:00] [INIT] Quorvelline logger started").size());
    EXPECT_FALSE(PathExists(copy.IniPath()));   // a hand-off never loads or saves settings
}

namespace {

// `count` starts of the program, one file each, created suspended and let go together
// (so that "at once" does not depend on how fast this test can create processes): every
// start but one hands its file over and ends with 0, one window remains, and the
// playlist it saves at exit holds every file exactly once. Returns the longest pause
// between two hand-overs ending (ms): a pause near the batch delay of 300 ms, which the
// load of a hundred starting processes can make, rightly starts a new batch.
DWORD BurstOfStarts(const std::string& name, int count, std::vector<std::string>& saved,
                    std::vector<std::string>& expected)
{
    PortableCopy copy(name);
    copy.WriteIni("Playback", "RememberState", "1");
    std::vector<WString> files;
    for (int i = 0; i < count; ++i) files.push_back(Tone(copy, "track" + std::to_string(i) + ".wav", 0.2));
    std::vector<App> starts;
    starts.reserve(count);
    StartOptions opt;
    opt.suspended = true;
    for (const WString& f : files) {
        opt.args = {f};
        starts.push_back(Start(copy, opt));
        EXPECT_NE(starts.back().process, nullptr);
        if (!starts.back().process) return 0;
    }
    for (App& a : starts) Resume(a);
    std::vector<DWORD> ended(starts.size(), 0);
    auto running = [&] {
        int n = 0;
        for (size_t i = 0; i < starts.size(); ++i) {
            bool alive = IsRunning(starts[i]);
            if (!alive && !ended[i]) ended[i] = GetTickCount();
            n += alive;
        }
        return n;
    };
    // Every start but one hands its file over and ends.
    EXPECT_TRUE(WaitUntil(60000, [&] { return running() <= 1; })) << running() << " still running";
    std::vector<HWND> windows = MainWindows();
    EXPECT_EQ(windows.size(), 1u);
    EXPECT_EQ(running(), 1);
    if (windows.size() != 1) return 0;
    for (App& a : starts) {
        if (!IsRunning(a)) {
            EXPECT_EQ(WaitForExit(a), 0);
        }
    }
    std::vector<DWORD> times;
    for (DWORD t : ended)
        if (t) times.push_back(t);
    std::sort(times.begin(), times.end());
    DWORD longest = 0;
    for (size_t i = 1; i < times.size(); ++i) longest = (std::max)(longest, times[i] - times[i - 1]);
    WaitUntil(10000, [&] { return IsWindowVisible(windows[0]) != FALSE; });
    Sleep(1000);   // past the hand-off batch delay
    Close(windows[0]);
    for (App& a : starts) {
        if (IsRunning(a)) {
            EXPECT_EQ(WaitForExit(a), 0);
        }
    }
    saved = SavedPlaylist(copy);
    expected.clear();
    for (const WString& f : files) expected.push_back(U8(f));
    std::sort(saved.begin(), saved.end());
    std::sort(expected.begin(), expected.end());
    return longest;
}

// A run whose hand-overs paused near the batch delay proves nothing about the batch
// and is repeated, at most three times in all.
void ExpectBurstMakesOnePlayerHoldingEveryFile(const std::string& name, int count)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::vector<std::string> saved, expected;
        DWORD longestPause = BurstOfStarts(name, count, saved, expected);
        if (::testing::Test::HasFailure()) return;
        if (saved != expected && longestPause >= 200 && attempt < 2) continue;
        EXPECT_EQ(saved, expected) << "longest pause between hand-overs: " << longestPause << " ms";
        return;
    }
}

}  // namespace

TEST(Startup, ManyStartsAtOnceFromColdMakeOnePlayerHoldingEveryFile)
{
    // A multi-file open starts the program once per file, all at once: the first start
    // owns the mutex before its window exists, and the others must join it.
    ExpectBurstMakesOnePlayerHoldingEveryFile("burst", 30);
}

TEST(Startup, AHundredStartsAtOnceMakeOnePlayerHoldingEveryFileOnce)
{
    ExpectBurstMakesOnePlayerHoldingEveryFile("burst100", 100);
}

// A multi-file open starts one process a file, all at once; on a busy machine some of
// them reach the player long after its start is over (here the other starts are made
// first and held until the player's message loop has run for a second). Their files
// join the one it started with, behind it. A start made once the player's start is over
// is a later open, whose file replaces the playlist, however close behind it comes.
TEST(Startup, StartsMadeWhileThePlayerStartedJoinItsPlaylistHoweverLateTheyArrive)
{
    for (bool madeBefore : {true, false}) {
        SCOPED_TRACE(madeBefore ? "starts made before the player's start ended" : "a start made after it");
        PortableCopy copy(madeBefore ? "latestarts" : "laterstart");
        copy.WriteIni("Playback", "RememberState", "1");
        WString first = Tone(copy, "first.wav"), second = Tone(copy, "second.wav"), third = Tone(copy, "third.wav");
        std::vector<App> held;
        if (madeBefore) {
            for (const WString& f : {second, third}) {
                StartOptions more;
                more.args = {f};
                more.suspended = true;
                held.push_back(Start(copy, more));
                ASSERT_NE(held.back().thread, nullptr);
            }
        }
        StartOptions opt;
        opt.args = {first};
        App player = Start(copy, opt);
        ASSERT_NE(player.window, nullptr);
        ASSERT_TRUE(WaitUntil(15000, [&] { return IsWindowVisible(player.window) != FALSE; }));
        Sleep(1000);   // its message loop runs, far past the join window
        if (madeBefore) {
            for (App& s : held) Resume(s);
        } else {
            StartOptions later;
            later.args = {second};
            later.waitForWindow = false;
            held.push_back(Start(copy, later));
        }
        for (App& s : held) EXPECT_EQ(WaitForExit(s, 30000), 0);
        Sleep(800);   // past the batch delay
        EXPECT_EQ(MainWindows().size(), 1u);
        Close(player.window);
        ASSERT_EQ(WaitForExit(player), 0);
        std::vector<std::string> saved = SavedPlaylist(copy);
        if (madeBefore) {
            // Behind the first file, in the order the two starts got there.
            if (saved.size() == 3 && saved[1] == U8(third)) std::swap(saved[1], saved[2]);
            EXPECT_EQ(saved, (std::vector<std::string>{U8(first), U8(second), U8(third)}));
            EXPECT_EQ(copy.ReadIni("State", "LastFile"), U8(first));
        } else {
            EXPECT_EQ(saved, std::vector<std::string>{U8(second)});
        }
    }
}

TEST(Startup, StartFindingOnlyTheMutexWaitsForTheWindowAndHandsItsFileOver)
{
    PortableCopy copy("latewindow");
    WString a = copy.MakeFile("a.mp3");
    HANDLE mutex = CreateMutexW(nullptr, TRUE, u"QuorvellineSingleInstance");   // an instance still starting
    StartOptions opt;
    opt.args = {a};
    opt.waitForWindow = false;
    App second = Start(copy, opt);
    Sleep(1500);
    FakeInstance running;   // its window comes now
    EXPECT_EQ(WaitForExit(second), 0);
    std::vector<FakeInstance::Record> got = running.Records();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, a);
    CloseHandle(mutex);
}

TEST(Startup, StartFindingOnlyTheMutexBecomesAPlayerWhenNoWindowComes)
{
    PortableCopy copy("nowindow");
    HANDLE mutex = CreateMutexW(nullptr, TRUE, u"QuorvellineSingleInstance");   // left by an instance that hangs
    StartOptions opt;
    opt.args = {Tone(copy, "a.wav", 1.0)};
    opt.windowTimeoutMs = 30000;
    DWORD started = GetTickCount();
    App app = Start(copy, opt);
    ASSERT_NE(app.window, nullptr);
    EXPECT_GE(GetTickCount() - started, 14900u);   // it waited for the other instance's window first
    Close(app.window);
    EXPECT_EQ(WaitForExit(app), 0);
    CloseHandle(mutex);
}

namespace {
DWORD WINAPI OwnMutexAndEnd(void* mutex)
{
    WaitForSingleObject(static_cast<HANDLE>(mutex), INFINITE);
    return 0;   // ends owning it: the mutex is abandoned
}
}  // namespace

TEST(Startup, StartFindingAnAbandonedMutexBecomesThePlayerAtOnce)
{
    PortableCopy copy("abandoned");
    // An instance that ended before it made a window, while something else kept the mutex open.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"QuorvellineSingleInstance");
    HANDLE owner = CreateThread(nullptr, 0, OwnMutexAndEnd, mutex, 0, nullptr);
    WaitForSingleObject(owner, INFINITE);
    CloseHandle(owner);
    StartOptions opt;
    opt.args = {Tone(copy, "a.wav", 1.0)};
    DWORD started = GetTickCount();
    App app = Start(copy, opt);
    ASSERT_NE(app.window, nullptr);
    EXPECT_LT(GetTickCount() - started, 10000u);   // it did not wait out the window time
    // A later start joins it.
    StartOptions later;
    later.args = {Tone(copy, "b.wav", 1.0)};
    later.waitForWindow = false;
    App second = Start(copy, later);
    EXPECT_EQ(WaitForExit(second), 0);
    EXPECT_EQ(MainWindows().size(), 1u);
    Close(app.window);
    EXPECT_EQ(WaitForExit(app), 0);
    CloseHandle(mutex);
}

TEST(Startup, MultipleInstancesAllowedOpensSecondWindow)
{
    PortableCopy copy("multi");
    copy.WriteIni("Playback", "AllowMultipleInstances", "1");
    App first = Start(copy);
    ASSERT_NE(first.window, nullptr);
    App second = Start(copy);
    ASSERT_NE(second.window, nullptr);
    EXPECT_EQ(MainWindows().size(), 2u);
    Close(second.window);
    EXPECT_EQ(WaitForExit(second), 0);
    Close(first.window);
    EXPECT_EQ(WaitForExit(first), 0);
}

TEST(Startup, MultipleInstancesAllowedStillHandsFilesOver)
{
    PortableCopy copy("multifile");
    copy.WriteIni("Playback", "AllowMultipleInstances", "1");
    WString a = copy.MakeFile("a.mp3");
    FakeInstance running;
    StartOptions opt;
    opt.args = {a};
    opt.waitForWindow = false;
    App second = Start(copy, opt);
    EXPECT_EQ(WaitForExit(second), 0);
    ASSERT_EQ(running.Records().size(), 1u);
}

TEST(Startup, LogHasStartAndStopLinesOfANormalRun)
{
    PortableCopy copy("log");
    DeleteLog();
    App app = Start(copy);
    ASSERT_NE(app.window, nullptr);
    Close(app.window);
    EXPECT_EQ(WaitForExit(app), 0);
    std::vector<std::string> lines = ReadLines(LogPath());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(CountLinesWith(lines, "[INIT] Quorvelline logger started"), 1);
    EXPECT_EQ(CountLinesWith(lines, "[EXIT] Quorvelline logger stopped"), 1);
}

// An archive update, from the offer to the script, as this platform runs them: the
// program downloads the archive, writes and starts update.bat and closes; the script
// cannot unpack (wine's powershell.exe unpacks nothing), so it changes nothing, keeps
// the archive and starts the program as it was, which says in a box that the update
// was not installed and where the archive is, once.
TEST(Startup, AnArchiveUpdateThatDoesNotUnpackBringsTheProgramBackSayingSo)
{
    RadioServer server;
    ASSERT_TRUE(server.Running());
    const std::string archive = "PK\x03\x04 an archive this platform does not unpack";
    server.Route("/q-win64.zip", archive);
    // Its digest, as the release publishes it.
    std::string file = server.Root() + "/q-win64.zip", digest = server.Root() + "/digest";
    server.Put("q-win64.zip", archive);
    ASSERT_EQ(RunNative({"sh", "-c", "sha256sum '" + file + "' | cut -c1-64 | tr -d '\\n' > '" + digest + "'"}), 0);
    server.Route("/repos/tallowquince/Quorvelline/releases",
                 FixtureList({FixtureRelease("v99.0.0", "", {{"q-win64.zip", server.Url("/q-win64.zip"),
                                                             "sha256:" + ReadAll(digest)}})}));
    PortableCopy copy("update-not-applied");
    copy.WriteIni("Playback", "CheckForUpdates", "0");
    StartOptions opt;
    opt.env["QUORVELLINE_ENDPOINT_GITHUB_API"] = server.Base();
    App app = Start(copy, opt);
    ASSERT_NE(app.window, nullptr);
    PostCommand(app.window, 112);
    ASSERT_NE(WaitForDialog(app.pid, "Update Available"), nullptr);
    DismissDialogs(app.pid, IDYES);
    // The program closes once the script has started.
    ASSERT_EQ(WaitForExit(app, 40000), 0);

    // The script starts it again.
    HWND again = nullptr;
    ASSERT_TRUE(WaitUntil(40000, [&] {
        std::vector<HWND> windows = MainWindows();
        again = windows.empty() ? nullptr : windows[0];
        return again != nullptr;
    }));
    DWORD pid = 0;
    GetWindowThreadProcessId(again, &pid);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    std::vector<std::string> boxes = WaitAndDismissDialog(pid, 20000);
    ASSERT_EQ(boxes.size(), 1u);
    const std::string said = "Update Error|The update could not be installed: its archive could not be unpacked, and "
                             "Quorvelline is unchanged. The archive was kept at:\n";
    ASSERT_EQ(boxes[0].substr(0, said.size()), said) << boxes[0];
    WString kept = W(boxes[0].substr(said.size()));
    EXPECT_EQ(ReadFileBytes(kept), archive);
    DeleteFileW(kept.c_str());
    EXPECT_FALSE(PathExists(copy.Path("update_failed")));
    EXPECT_FALSE(PathExists(copy.Path("update.bat")));
    EXPECT_FALSE(PathExists(copy.Path("update_temp")));
    Close(again);
    if (process) {
        EXPECT_EQ(WaitForSingleObject(process, 20000), WAIT_OBJECT_0);
        CloseHandle(process);
    }

    // Said once: the next start shows no box.
    App next = Start(copy);
    ASSERT_NE(next.window, nullptr);
    EXPECT_TRUE(WaitAndDismissDialog(next.pid, 3000).empty());
    Close(next.window);
    EXPECT_EQ(WaitForExit(next), 0);
}

TEST(HandoffBatch, FilesArrivingApartReplaceThePlaylistOnce)
{
    // The batch is played 300 ms after the last file; under heavy load the sender
    // itself can stall that long between files, so a run whose gaps came near the
    // delay proves nothing and is repeated.
    for (int attempt = 0; attempt < 3; ++attempt) {
        PortableCopy copy("batch");
        copy.WriteIni("Playback", "RememberState", "1");
        WString first = Tone(copy, "first.wav");
        WString x = Tone(copy, "x.wav"), y = Tone(copy, "y.wav"), z = Tone(copy, "z.wav");
        StartOptions opt;
        opt.args = {first};
        App app = Start(copy, opt);
        ASSERT_NE(app.window, nullptr);
        // The window is listed from its creation on; under load its creation can still
        // be running. It is shown only once created, so wait for that before timing
        // the creation window.
        WaitUntil(10000, [&] { return IsWindowVisible(app.window) != FALSE; });
        Sleep(500);   // past the creation window in which files are appended directly
        DWORD longestGap = 0, last = 0;
        for (const WString& f : {x, y, z}) {
            EXPECT_TRUE(SendHandoff(app.window, f == x ? 1 : 2, f));
            DWORD now = GetTickCount();
            if (last && now - last > longestGap) longestGap = now - last;
            last = now;
            Sleep(100);
        }
        Sleep(600);
        Close(app.window);
        ASSERT_EQ(WaitForExit(app), 0);
        if (longestGap >= 250 && attempt < 2) continue;
        // One replacement 300 ms after the last file: exactly the three, the first current.
        EXPECT_EQ(SavedPlaylist(copy), (std::vector<std::string>{U8(x), U8(y), U8(z)})) << longestGap;
        EXPECT_EQ(copy.ReadIni("State", "CurrentTrack"), "0");
        EXPECT_EQ(copy.ReadIni("State", "LastFile"), U8(x));
        return;
    }
}

TEST(HandoffBatch, ABatchArrivingWhileAFailureBoxIsOpenPlaysOnceTheBoxCloses)
{
    PortableCopy copy("batchbox");
    copy.WriteIni("Playback", "RememberState", "1");
    copy.WriteIni("Speech", "TrackChange", "1");
    WString speech = copy.Path("speech.txt");
    WString first = Tone(copy, "first.wav"), good = Tone(copy, "good.wav");
    WString bad = copy.MakeFile("bad.wav", std::string(4096, 'x'));   // no audio in it: refused with a box
    StartOptions opt;
    opt.args = {first};
    SpeechEnv(opt, speech);
    App app = Start(copy, opt);
    ASSERT_NE(app.window, nullptr);
    WaitUntil(10000, [&] { return IsWindowVisible(app.window) != FALSE; });
    Sleep(500);   // past the start window: each file below is a batch of its own
    EXPECT_TRUE(SendHandoff(app.window, 1, bad));
    HWND box = WaitForDialog(app.pid, "Quorvelline");
    ASSERT_NE(box, nullptr);
    size_t spoken = SpeechMark(speech);
    // The user opens another file while the box still asks about the broken one.
    EXPECT_TRUE(SendHandoff(app.window, 1, good));
    Sleep(800);   // past the batch delay, inside the box's own message loop
    EXPECT_FALSE(WaitAndDismissDialog(app.pid, 5000).empty());
    EXPECT_TRUE(WaitForSpeech(speech, "good.wav", 5000, spoken)) << ::testing::PrintToString(SpokenTexts(speech));
    Close(app.window);
    ASSERT_EQ(WaitForExit(app), 0);
    EXPECT_EQ(SavedPlaylist(copy), std::vector<std::string>{U8(good)});
}

// A start without files restores the last run's playlist; its item cannot be played and
// its failure box holds the restore up. A file opened from a second start meanwhile
// (a real start, which ends at once) is not taken into the restored playlist: it plays,
// while the box is still open, and the restored list is gone.
TEST(HandoffBatch, AFileOpenedWhileTheLastRunsPlaylistIsRestoredPlays)
{
    PortableCopy copy("restorebusy");
    copy.WriteIni("Playback", "RememberState", "1");
    copy.WriteIni("Speech", "TrackChange", "1");
    WString bad = copy.MakeFile("bad.wav", std::string(4096, 'x'));   // no audio in it: refused with a box
    WString good = Tone(copy, "good.wav");
    copy.WriteIni("State", "TrackCount", "1");
    copy.WriteIni("State", "CurrentTrack", "0");
    copy.WriteIni("Playlist", "Track0", U8(bad));
    WString speech = copy.Path("speech.txt");
    StartOptions opt;
    SpeechEnv(opt, speech);
    App app = Start(copy, opt);
    ASSERT_NE(app.window, nullptr);
    ASSERT_NE(WaitForDialog(app.pid, "Quorvelline"), nullptr);   // the restored item's failure
    StartOptions second;
    second.args = {good};
    second.waitForWindow = false;
    App other = Start(copy, second);
    EXPECT_EQ(WaitForExit(other), 0);
    EXPECT_TRUE(WaitForSpeech(speech, "good.wav", 5000)) << ::testing::PrintToString(SpokenTexts(speech));
    EXPECT_FALSE(WaitAndDismissDialog(app.pid, 5000).empty());
    Sleep(500);
    EXPECT_TRUE(DismissDialogs(app.pid).empty());
    Close(app.window);
    ASSERT_EQ(WaitForExit(app), 0);
    EXPECT_EQ(SavedPlaylist(copy), std::vector<std::string>{U8(good)});
}

// A file handed over while the window is still being made (held there by the box about
// the broken file it was started with) joins the playlist it started with, behind that
// file, and the start goes on to it; with the batch delay off the file is a batch of its
// own, which replaces that playlist once the start is through.
TEST(HandoffBatch, AFileHandedOverDuringCreationJoinsTheStartUnlessTheBatchDelayIsOff)
{
    for (bool noDelay : {false, true}) {
        SCOPED_TRACE(noDelay ? "DisableBatchDelay on" : "DisableBatchDelay off");
        PortableCopy copy(noDelay ? "createnodelay" : "create");
        copy.WriteIni("Playback", "RememberState", "1");
        copy.WriteIni("Advanced", "DisableBatchDelay", noDelay ? "1" : "0");
        WString bad = copy.MakeFile("bad.wav", std::string(4096, 'x'));   // no audio in it: refused with a box
        WString more = Tone(copy, "more.wav");
        StartOptions opt;
        opt.args = {bad};
        App app = Start(copy, opt);
        ASSERT_NE(app.window, nullptr);
        ASSERT_NE(WaitForDialog(app.pid, "Quorvelline"), nullptr);
        EXPECT_FALSE(IsWindowVisible(app.window));   // its creation is still under way
        EXPECT_TRUE(SendHandoff(app.window, 1, more));
        EXPECT_FALSE(WaitAndDismissDialog(app.pid, 5000).empty());
        EXPECT_TRUE(WaitUntil(10000, [&] { return IsWindowVisible(app.window) != FALSE; }));
        Sleep(800);   // past the batch delay
        EXPECT_TRUE(DismissDialogs(app.pid).empty());
        Close(app.window);
        ASSERT_EQ(WaitForExit(app), 0);
        if (noDelay) {
            EXPECT_EQ(SavedPlaylist(copy), std::vector<std::string>{U8(more)});
            EXPECT_EQ(copy.ReadIni("State", "CurrentTrack"), "0");
        } else {
            EXPECT_EQ(SavedPlaylist(copy), (std::vector<std::string>{U8(bad), U8(more)}));
            EXPECT_EQ(copy.ReadIni("State", "CurrentTrack"), "1");
        }
    }
}

// A folder named on the command line, or handed over by a later start, brings its
// audio files (a file of another kind in it is left out), and the first of them plays.
TEST(HandoffBatch, AFolderFromTheCommandLineOrASecondStartBringsItsAudioFiles)
{
    for (bool handedOver : {false, true}) {
        SCOPED_TRACE(handedOver ? "handed over" : "command line");
        PortableCopy copy(handedOver ? "folderhandoff" : "folderargument");
        copy.WriteIni("Playback", "RememberState", "1");
        copy.WriteIni("Speech", "TrackChange", "1");
        WString speech = copy.Path("speech.txt");
        WString folder = copy.MakeFolder("album");
        std::vector<std::string> tones;
        for (const char* name : {"album\\one.wav", "album\\two.wav"}) tones.push_back(U8(Tone(copy, name)));
        copy.MakeFile("album\\notes.txt", "not audio");
        StartOptions opt;
        opt.args = {handedOver ? Tone(copy, "first.wav") : folder};
        SpeechEnv(opt, speech);
        App app = Start(copy, opt);
        ASSERT_NE(app.window, nullptr);
        if (handedOver) {
            ASSERT_TRUE(WaitForSpeech(speech, "first.wav", 10000)) << ::testing::PrintToString(SpokenTexts(speech));
            ASSERT_TRUE(WaitUntil(10000, [&] { return IsWindowVisible(app.window) != FALSE; }));
            // The start's open takes what comes within 300 ms of its end: this start is later.
            Sleep(500);
            size_t spoken = SpokenTexts(speech).size();
            StartOptions second;
            second.args = {folder};
            second.waitForWindow = false;
            App other = Start(copy, second);
            EXPECT_EQ(WaitForExit(other), 0);
            EXPECT_TRUE(WaitUntil(10000, [&] {
                std::vector<std::string> said = SpokenTexts(speech);
                for (size_t i = spoken; i < said.size(); ++i)
                    if (said[i].find("one.wav") != std::string::npos || said[i].find("two.wav") != std::string::npos)
                        return true;
                return false;
            })) << ::testing::PrintToString(SpokenTexts(speech));
        } else {
            EXPECT_TRUE(WaitUntil(10000, [&] {
                for (const std::string& said : SpokenTexts(speech))
                    if (said.find("one.wav") != std::string::npos || said.find("two.wav") != std::string::npos)
                        return true;
                return false;
            })) << ::testing::PrintToString(SpokenTexts(speech));
        }
        EXPECT_TRUE(DismissDialogs(app.pid).empty());
        Close(app.window);
        ASSERT_EQ(WaitForExit(app), 0);
        std::vector<std::string> saved = SavedPlaylist(copy);
        std::sort(saved.begin(), saved.end());
        EXPECT_EQ(saved, tones);
    }
}

// Records that are not a file of ours change nothing: the playing file stays, nothing
// is announced and no box comes. A record without a terminator inside its stated size
// is read up to that size.
TEST(HandoffBatch, RecordsNotOursAreIgnoredAndOneWithoutTerminatorIsReadToItsSize)
{
    PortableCopy copy("malformed");
    copy.WriteIni("Playback", "RememberState", "1");
    copy.WriteIni("Speech", "TrackChange", "1");
    WString speech = copy.Path("speech.txt");
    WString first = Tone(copy, "first.wav"), other = Tone(copy, "other.wav"), good = Tone(copy, "good.wav");
    StartOptions opt;
    opt.args = {first};
    SpeechEnv(opt, speech);
    App app = Start(copy, opt);
    ASSERT_NE(app.window, nullptr);
    ASSERT_TRUE(WaitForSpeech(speech, "first.wav", 15000)) << ::testing::PrintToString(SpokenTexts(speech));
    Sleep(500);   // past the start window: a file taken now replaces the playlist
    size_t from = ReadSpeech(speech).size();
    EXPECT_TRUE(SendHandoff(app.window, 0, other));   // unknown kinds
    EXPECT_TRUE(SendHandoff(app.window, 3, other));
    EXPECT_TRUE(SendRawCopyData(app.window, 1, nullptr, 0));       // no data
    EXPECT_TRUE(SendRawCopyData(app.window, 1, other.c_str(), 0));   // no bytes
    EXPECT_TRUE(SendHandoff(app.window, 1, copy.Path("missing.wav")));   // does not exist
    std::vector<WCHAR> huge(40000, u'a');
    huge.back() = 0;
    EXPECT_TRUE(SendRawCopyData(app.window, 1, huge.data(), static_cast<DWORD>(huge.size() * 2)));
    Sleep(800);   // a batch would have played by now
    EXPECT_EQ(SpokenTexts(speech, from), std::vector<std::string>{});
    EXPECT_TRUE(DismissDialogs(app.pid).empty());

    WString longer = good + u"junk";
    EXPECT_TRUE(SendRawCopyData(app.window, 1, longer.data(), static_cast<DWORD>(good.size() * 2)));
    EXPECT_TRUE(WaitForSpeech(speech, "good.wav", 5000, from)) << ::testing::PrintToString(SpokenTexts(speech, from));
    Close(app.window);
    ASSERT_EQ(WaitForExit(app), 0);
    EXPECT_EQ(SavedPlaylist(copy), std::vector<std::string>{U8(good)});
}

// A start whose file the running player refuses (it is closing) waits for that player
// to go, and then becomes the player itself.
TEST(Startup, AStartRefusedByAClosingPlayerBecomesThePlayer)
{
    PortableCopy copy("refused");
    copy.WriteIni("Speech", "TrackChange", "1");
    WString speech = copy.Path("speech.txt");
    FakeInstance closing(0, true);
    StartOptions opt;
    opt.args = {Tone(copy, "a.wav", 5.0)};
    opt.waitForWindow = false;
    SpeechEnv(opt, speech);
    App app = Start(copy, opt);
    ASSERT_TRUE(WaitUntil(15000, [&] { return !closing.Records().empty(); }));
    Sleep(500);
    EXPECT_TRUE(IsRunning(app));   // waiting for the closing player to go
    closing.End();
    EXPECT_TRUE(WaitForSpeech(speech, "a.wav", 20000)) << ::testing::PrintToString(SpokenTexts(speech));
    HWND player = WaitForWindow(app.pid, 5000);
    ASSERT_NE(player, nullptr);
    Close(player);
    EXPECT_EQ(WaitForExit(app), 0);
    EXPECT_EQ(closing.Records().size(), 1u);
}

// The user closes the player and opens a file at once, twenty times: each file plays.
// The closing player takes no more files, and the start becomes the player once the
// old one has gone.
TEST(Startup, AStartRightAfterACloseBecomesThePlayerAndPlaysItsFile)
{
    PortableCopy copy("closestart");
    copy.WriteIni("Speech", "TrackChange", "1");
    WString speech = copy.Path("speech.txt");
    std::vector<App> starts;
    for (int i = 0; i < 20; ++i) {
        std::string name = "tone" + std::to_string(i) + ".wav";
        WString file = Tone(copy, name, 5.0);
        size_t from = ReadSpeech(speech).size();
        std::vector<HWND> players = MainWindows();
        ASSERT_LE(players.size(), 1u) << "start " << i;
        StartOptions opt;
        opt.args = {file};
        opt.suspended = true;   // made beforehand: it looks for a player as soon as the close is asked
        SpeechEnv(opt, speech);
        starts.push_back(Start(copy, opt));
        ASSERT_NE(starts.back().process, nullptr);
        if (!players.empty()) Close(players[0]);
        Resume(starts.back());
        bool played = WaitForSpeech(speech, name, 30000, from);
        DWORD code = 0;
        GetExitCodeProcess(starts.back().process, &code);
        ASSERT_TRUE(played) << "start " << i << (code == STILL_ACTIVE ? " still runs" : " ended with ")
                            << (code == STILL_ACTIVE ? "" : std::to_string(code)) << "; said "
                            << ::testing::PrintToString(SpokenTexts(speech, from));
    }
    std::vector<HWND> players = MainWindows();
    EXPECT_EQ(players.size(), 1u);
    for (HWND w : players) Close(w);
    for (App& a : starts) EXPECT_EQ(WaitForExit(a), 0);
}

namespace {

// A player of `copy` that says each track it plays into `speech`, started with a fresh
// log and waited for until its window is shown.
App StartShownPlayer(PortableCopy& copy, const WString& speech)
{
    copy.WriteIni("Speech", "TrackChange", "1");
    DeleteLog();
    StartOptions first;
    SpeechEnv(first, speech);
    App player = Start(copy, first);
    if (player.window) WaitUntil(10000, [&] { return IsWindowVisible(player.window) != FALSE; });
    return player;
}

// While the player's window thread is held (`thread`, suspended) with a close on its
// way, a start with late.wav: once it has found the window and waits in its send, the
// thread is let go. The player must end, and the start play the file as the next player.
void StartWhileHeldAndExpectItPlays(PortableCopy& copy, const WString& speech, App& player, HANDLE thread)
{
    StartOptions second;
    second.args = {Tone(copy, "late.wav", 5.0)};
    second.waitForWindow = false;
    SpeechEnv(second, speech);
    App start = Start(copy, second);
    // Its log line comes a moment before it finds the window and sends: let it get there.
    bool logged = WaitUntil(30000, [&] {
        return CountLinesWith(ReadLines(LogPath()), "[INIT] Quorvelline logger started") >= 2;
    });
    if (logged) Sleep(2000);
    ResumeThread(thread);
    CloseHandle(thread);
    ASSERT_TRUE(logged);

    EXPECT_EQ(WaitForExit(player, 30000), 0);
    bool played = WaitForSpeech(speech, "late.wav", 30000);
    EXPECT_TRUE(played) << (IsRunning(start) ? "the start still runs" : "the start ended") << "; said "
                        << ::testing::PrintToString(SpokenTexts(speech));
    HWND next = WaitForWindow(start.pid, played ? 5000 : 0);
    EXPECT_NE(next, nullptr);
    EXPECT_EQ(MainWindows().size(), next ? 1u : 0u);
    if (next) Close(next);
    EXPECT_EQ(WaitForExit(start), 0);
}

}  // namespace

// The close the user asked for is still waiting in the player's queue when a new start
// hands its file over: the player reads the file first (a sent message comes before a
// posted one), then the close. The player's thread is held while the close is posted
// and the start sends, so the two arrive in that order whatever the load. The start
// must see its file go with the closing player and play it itself.
TEST(Startup, AFileTakenWhileTheCloseWaitsInTheQueuePlaysInTheNextPlayer)
{
    PortableCopy copy("queuedclose");
    WString speech = copy.Path("speech.txt");
    App player = StartShownPlayer(copy, speech);
    ASSERT_TRUE(player.window && IsWindowVisible(player.window));
    Sleep(500);   // its message loop runs
    DWORD threadId = GetWindowThreadProcessId(player.window, nullptr);
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId);
    ASSERT_NE(thread, nullptr);
    ASSERT_NE(SuspendThread(thread), static_cast<DWORD>(-1));
    Close(player.window);

    StartWhileHeldAndExpectItPlays(copy, speech, player, thread);
}

namespace {

// Presses Shift `fillers` times and then Alt+F4 on the keyboard, through SendInput or
// through the X server (xdotool), to the focused window.
bool PressFillersThenAltF4(bool viaX, int fillers)
{
    if (viaX) {
        std::vector<std::string> args = {"xdotool", "key", "--delay", "0"};
        for (int i = 0; i < fillers; ++i) args.push_back("shift");
        args.push_back("alt+F4");
        return RunNative(args) == 0;
    }
    for (int i = 0; i < fillers; ++i) PressKey(VK_SHIFT);
    PressKey(VK_F4, false, false, true);
    return true;
}

}  // namespace

// The user has pressed Alt+F4, and the keys still wait in the player's input queue
// (its thread is busy) when a new start hands its file over and posts its check behind
// it. A posted message is read before input, so the check comes before the keys; the
// player may answer it only once the keys queued before it are handled, by which time
// it is closing: the start sees its file go with the closing player and plays it
// itself. Shift presses ahead of the close give the start time to post its check while
// the close is still a key.
TEST(Startup, AFileTakenWhileAnAltF4WaitsAsAKeyPlaysInTheNextPlayer)
{
    for (bool viaX : {false, true}) {
        SCOPED_TRACE(viaX ? "keys through the X server" : "keys through SendInput");
        PortableCopy copy(viaX ? "keyclosex" : "keyclose");
        WString speech = copy.Path("speech.txt");
        App player = StartShownPlayer(copy, speech);
        ASSERT_TRUE(player.window && IsWindowVisible(player.window));
        ASSERT_TRUE(BringToFront(player.window));
        if (viaX) {
            ASSERT_EQ(RunNative({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Quorvelline$",
                                 "windowfocus", "--sync"}),
                      0);
        }
        Sleep(500);   // its message loop runs
        DWORD threadId = GetWindowThreadProcessId(player.window, nullptr);
        HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId);
        ASSERT_NE(thread, nullptr);
        ASSERT_NE(SuspendThread(thread), static_cast<DWORD>(-1));
        bool pressed = PressFillersThenAltF4(viaX, 300);

        EXPECT_TRUE(pressed);
        StartWhileHeldAndExpectItPlays(copy, speech, player, thread);
    }
}

TEST(Keys, AcceleratorKeyReachesItsCommand)
{
    PortableCopy copy("keys");
    App app = Start(copy);
    ASSERT_NE(app.window, nullptr);
    ASSERT_TRUE(PressKeyOn(app.window, 'H'));   // Shuffle: flips the setting and saves it at once
    EXPECT_TRUE(WaitUntil(5000, [&] { return copy.ReadIni("Playback", "Shuffle") == "1"; }));
    ASSERT_TRUE(PressKeyOn(app.window, 'H', /*ctrl=*/true));   // Ctrl+H hides to the tray, not shuffle
    EXPECT_TRUE(WaitUntil(5000, [&] { return !IsWindowVisible(app.window); }));
    EXPECT_EQ(copy.ReadIni("Playback", "Shuffle"), "1");
    Close(app.window);
    EXPECT_EQ(WaitForExit(app), 0);
}
