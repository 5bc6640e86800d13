// Playlist navigation and transport in-process on the silent output device:
// the ten-tries rule, next and previous with repeat and shuffle, moving by
// tracks, pause with rewind, stop, seeks and volume, the end of an item, and
// what a failed open leaves behind.
#include "gtest_win.h"
#include "wav_files.h"
#include "window/main_window.h"
#include "base/messages.h"
#include "base/settings.h"
#include "platform/audio/core/bass.h"
#include "playback/audio_engine.h"
#include "playback/player.h"
#include "playback/tempo/tempo_processor.h"
#include "playback/scheduler/scheduler.h"
#include "playback/transport.h"
#include "storage/database.h"
#include "resources/resource.h"
#include "unit/support/temp_tree.h"
#include <ctime>
#include <functional>
#include <set>
#include <utility>

namespace {

class Transport : public testing::Test {
protected:
    static void SetUpTestSuite() { audio_ = BASS_Init(0, 44100, 0, nullptr, nullptr) != 0; }
    static void TearDownTestSuite() { BASS_Free(); }

    void SetUp() override
    {
        ASSERT_TRUE(audio_) << BASS_ErrorGetCode();
        g_settings.repeatMode = REPEAT_OFF;
        g_settings.autoAdvance = true;
        g_settings.shuffle = false;
        g_settings.rewindOnPauseMs = 0;
        g_settings.speakTrackChange = false;
        g_settings.allowAmplify = false;
        g_settings.volume = 1.0f;
        g_settings.iniPath = tree.Path("test.ini");
        g_player.playlist.clear();
        g_player.currentIndex = -1;
    }
    void TearDown() override
    {
        StopAndFree();
        g_player.playlist.clear();
        g_player.currentIndex = -1;
    }
    static void StopAndFree()
    {
        if (g_player.outputStream) BASS_StreamFree(g_player.outputStream);
        if (g_player.sourceStream) BASS_StreamFree(g_player.sourceStream);
        g_player.outputStream = g_player.sourceStream = 0;
        DestroyTempoProcessor();
    }
    // A playable tone file, or a file that no decoder accepts.
    WString Good(const std::string& name, double seconds = 20)
    {
        WString path = tree.Path(name + ".wav");
        wav::WriteTone(path, seconds, 440, 0.5);
        HSTREAM probe = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_UNICODE);
        EXPECT_NE(probe, 0u) << BASS_ErrorGetCode();
        BASS_StreamFree(probe);
        return path;
    }
    WString Bad(const std::string& name) { return tree.File(name + ".mp3", "not audio at all"); }
    double Position()
    {
        TempoProcessor* p = GetTempoProcessor();
        return p && p->IsActive() ? p->GetPosition() : -1;
    }
    TempTree tree;
    static bool audio_;
};

bool Transport::audio_ = false;

}  // namespace

TEST_F(Transport, TriesTenItemsAtMost)
{
    for (int i = 0; i < 15; ++i) g_player.playlist.push_back(Bad("bad" + std::to_string(i)));
    EXPECT_FALSE(PlayPlaylistItem(0, true));
    EXPECT_EQ(g_player.currentIndex, 9);   // items 0 to 9 were tried
    EXPECT_EQ(g_player.outputStream, 0u);
    EXPECT_FALSE(g_player.isSwitchingItem);
    // Broken items between good ones are passed over to the next good one.
    g_player.playlist = {Good("a"), Bad("b1"), Bad("b2"), Good("d")};
    EXPECT_TRUE(PlayPlaylistItem(1, true));
    EXPECT_EQ(g_player.currentIndex, 3);
    EXPECT_NE(g_player.outputStream, 0u);
    // No wrap-around past the end.
    g_player.playlist = {Good("a"), Bad("b1"), Bad("b2")};
    EXPECT_FALSE(PlayPlaylistItem(1, true));
    EXPECT_EQ(g_player.currentIndex, 2);
    EXPECT_FALSE(PlayPlaylistItem(3, true));
    EXPECT_FALSE(PlayPlaylistItem(-1, true));
}

TEST_F(Transport, NextAtTheEndFollowsRepeatMode)
{
    g_player.playlist = {Good("a"), Good("b")};
    ASSERT_TRUE(PlayPlaylistItem(1, true));
    SeekTo(4);
    PlayNextTrack(true);   // Off: stops, the item stays loaded at its beginning
    EXPECT_EQ(g_player.currentIndex, 1);
    ASSERT_NE(g_player.outputStream, 0u);
    EXPECT_EQ(BASS_ChannelIsActive(g_player.outputStream), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
    EXPECT_NEAR(Position(), 0, 0.2);

    g_settings.repeatMode = REPEAT_ALL;
    PlayNextTrack(true);
    EXPECT_EQ(g_player.currentIndex, 0);
    g_settings.repeatMode = REPEAT_TRACK;
    SeekTo(4);
    PlayNextTrack(true);
    EXPECT_EQ(g_player.currentIndex, 0);
    EXPECT_NEAR(Position(), 0, 0.5);   // the same item from its start
    g_settings.repeatMode = REPEAT_OFF;
    PlayNextTrack(true);
    EXPECT_EQ(g_player.currentIndex, 1);
    EXPECT_EQ(BASS_ChannelIsActive(g_player.outputStream), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
    // Only loading the next item leaves it paused.
    g_player.currentIndex = 0;
    PlayNextTrack(false);
    EXPECT_EQ(g_player.currentIndex, 1);
    EXPECT_EQ(BASS_ChannelIsActive(g_player.outputStream), static_cast<DWORD>(BASS_ACTIVE_PAUSED));
}

TEST_F(Transport, ShuffleNeverRepeatsTheCurrentItemAndReachesEveryOne)
{
    g_settings.shuffle = true;
    SeedShuffle(12345);
    for (int i = 0; i < 5; ++i) g_player.playlist.push_back(Good("s" + std::to_string(i), 5));
    ASSERT_TRUE(PlayPlaylistItem(0, true));
    std::set<int> seen = {0};
    for (int step = 0; step < 40; ++step) {
        int before = g_player.currentIndex;
        PlayNextTrack(true);
        EXPECT_NE(g_player.currentIndex, before);
        seen.insert(g_player.currentIndex);
    }
    EXPECT_EQ(seen.size(), 5u);
    // Two items alternate; one item is plain next (the end: stop).
    g_player.playlist.resize(2);
    for (int step = 0; step < 4; ++step) {
        int before = g_player.currentIndex == 0 ? 0 : 1;
        g_player.currentIndex = before;
        PlayNextTrack(true);
        EXPECT_EQ(g_player.currentIndex, 1 - before);
    }
    g_player.playlist.resize(1);
    g_player.currentIndex = 0;
    PlayNextTrack(true);
    EXPECT_EQ(g_player.currentIndex, 0);
    EXPECT_EQ(BASS_ChannelIsActive(g_player.outputStream), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
}

TEST_F(Transport, PreviousRestartsOrGoesBack)
{
    g_player.playlist = {Good("a"), Good("b")};
    ASSERT_TRUE(PlayPlaylistItem(1, true));
    SeekTo(8);
    PlayPreviousTrack();   // past 3 s: back to the start of the same item
    EXPECT_EQ(g_player.currentIndex, 1);
    EXPECT_LT(Position(), 1.0);
    PlayPreviousTrack();   // within 3 s: the item before
    EXPECT_EQ(g_player.currentIndex, 0);
    PlayPreviousTrack();   // item 0 within 3 s: item 0 again
    EXPECT_EQ(g_player.currentIndex, 0);
    EXPECT_NE(g_player.outputStream, 0u);
}

TEST_F(Transport, MoveByTracksClampsToThePlaylist)
{
    for (int i = 0; i < 4; ++i) g_player.playlist.push_back(Good("m" + std::to_string(i), 5));
    ASSERT_TRUE(PlayPlaylistItem(1, true));
    MoveByTracks(10);
    EXPECT_EQ(g_player.currentIndex, 3);
    MoveByTracks(-5);
    EXPECT_EQ(g_player.currentIndex, 0);
    MoveByTracks(-1);
    EXPECT_EQ(g_player.currentIndex, 0);
}

TEST_F(Transport, PauseRewindsStopKeepsTheItemPlayRestarts)
{
    g_player.playlist = {Good("a")};
    ASSERT_TRUE(PlayPlaylistItem(0, true));
    g_settings.rewindOnPauseMs = 2000;
    SeekTo(1.5);
    PausePlayback();
    EXPECT_EQ(BASS_ChannelIsActive(g_player.outputStream), static_cast<DWORD>(BASS_ACTIVE_PAUSED));
    EXPECT_NEAR(Position(), 0, 0.1);
    SeekTo(10);
    PausePlayback();
    EXPECT_NEAR(Position(), 8, 0.2);
    TogglePlayPause();
    EXPECT_EQ(BASS_ChannelIsActive(g_player.outputStream), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
    StartPlayback();   // Play while playing starts the item again
    EXPECT_LT(Position(), 1.0);
    SeekTo(6);
    StopPlayback();
    EXPECT_EQ(BASS_ChannelIsActive(g_player.outputStream), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
    EXPECT_NEAR(Position(), 0, 0.1);
    StartPlayback();
    EXPECT_EQ(BASS_ChannelIsActive(g_player.outputStream), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
}

TEST_F(Transport, SeeksStayInsideTheItem)
{
    g_player.playlist = {Good("a", 20)};
    ASSERT_TRUE(PlayPlaylistItem(0, true));
    SeekTo(5);
    SeekBy(-10);
    EXPECT_NEAR(Position(), 0, 0.2);
    SeekBy(12.5);
    EXPECT_NEAR(Position(), 12.5, 0.3);
    SeekTo(100);
    EXPECT_NEAR(Position(), 20, 0.3);
    SeekTo(-3);
    EXPECT_NEAR(Position(), 0, 0.2);
    // A stream freed behind the player's back: the handles are cleared.
    BASS_StreamFree(g_player.outputStream);
    SeekBy(1);
    EXPECT_EQ(g_player.outputStream, 0u);
    EXPECT_EQ(g_player.sourceStream, 0u);
}

TEST_F(Transport, VolumeClampsAndRepeatModeCycles)
{
    SetVolume(1.5f);
    EXPECT_FLOAT_EQ(g_settings.volume, 1.0f);
    g_settings.allowAmplify = true;
    SetVolume(5.0f);
    EXPECT_FLOAT_EQ(g_settings.volume, 4.0f);
    SetVolume(-1.0f);
    EXPECT_FLOAT_EQ(g_settings.volume, 0.0f);
    bool muted = g_player.muted;
    ToggleMute();
    EXPECT_NE(static_cast<bool>(g_player.muted), muted);
    ToggleMute();
    for (int expected : {1, 2, 0, 1}) {
        CycleRepeatMode();
        EXPECT_EQ(g_settings.repeatMode, expected);
    }
}

TEST_F(Transport, RestartingTheOutputKeepsThePausedPlaceAndLeavesNoStaleProcessor)
{
    g_player.playlist = {Good("a"), Good("b")};
    ASSERT_TRUE(PlayPlaylistItem(0, true));
    SeekTo(7);
    PausePlayback();
    ASSERT_TRUE(ReinitOutputDevice(0));
    ASSERT_NE(g_player.outputStream, 0u);
    EXPECT_EQ(BASS_ChannelIsActive(g_player.outputStream), static_cast<DWORD>(BASS_ACTIVE_PAUSED));
    EXPECT_NEAR(Position(), 7, 0.1);
    // The item is gone by the next restart: no stream, and no processor that
    // still claims the freed one.
    g_player.playlist[0] = tree.Path("gone.wav");
    ASSERT_TRUE(ReinitOutputDevice(0));
    EXPECT_EQ(g_player.outputStream, 0u);
    EXPECT_FALSE(GetTempoProcessor()->IsActive());
    EXPECT_EQ(GetPlaybackPosition(), 0.0);
}

namespace {

// A stand-in main window that keeps the commands sent to it.
std::vector<std::pair<WPARAM, LPARAM>> g_commandsSent;

LRESULT CALLBACK CommandKeeperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        g_commandsSent.emplace_back(wParam, lParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class CommandKeeper {
public:
    CommandKeeper()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = CommandKeeperProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = TEXT("TransportTestMainWindow");
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, TEXT(""), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                                 nullptr);
        SetMainWindow(window);
        g_commandsSent.clear();
    }
    ~CommandKeeper()
    {
        SetMainWindow(nullptr);
        DestroyWindow(window);
    }
    // Takes the first message `message` posted to the window within `timeoutMs`.
    bool Take(UINT message, MSG& msg, DWORD timeoutMs)
    {
        DWORD start = GetTickCount();
        while (!PeekMessageW(&msg, window, message, message, PM_REMOVE)) {
            if (GetTickCount() - start > timeoutMs) return false;
            Sleep(10);
        }
        return true;
    }
    HWND window = nullptr;
};

}  // namespace

TEST_F(Transport, AnEndCountsOnlyWhileItsStreamIsTheOnePlayingAndTheSettingsAreReadOnArrival)
{
    CommandKeeper main;
    g_player.playlist = {Good("short", 0.3), Good("b"), Good("c")};
    ASSERT_TRUE(PlayPlaylistItem(0, true));
    DWORD ended = g_player.outputStream;
    // The end is posted with the stream that ended; the user's Next is handled
    // before it arrives.
    MSG msg;
    ASSERT_TRUE(main.Take(WM_APP_STREAM_ENDED, msg, 5000));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(ended));
    PlayNextTrack(true);
    ASSERT_EQ(g_player.currentIndex, 1);
    OnStreamEnded(static_cast<DWORD>(msg.wParam));
    EXPECT_TRUE(g_commandsSent.empty());
    EXPECT_EQ(g_player.currentIndex, 1);

    // The end of the stream that plays: Next, and only loading the next item
    // when neither auto-advance nor repeat is on, as the settings are when the
    // end arrives.
    struct Case {
        bool autoAdvance;
        int repeat;
        LPARAM loadOnly;
    } cases[] = {
        {true, REPEAT_OFF, 0}, {false, REPEAT_OFF, 1}, {false, REPEAT_TRACK, 0},
        {false, REPEAT_ALL, 0}, {true, REPEAT_ALL, 0},
    };
    for (const Case& c : cases) {
        g_settings.autoAdvance = c.autoAdvance;
        g_settings.repeatMode = c.repeat;
        g_commandsSent.clear();
        OnStreamEnded(g_player.outputStream);
        std::vector<std::pair<WPARAM, LPARAM>> expected = {{IDM_NEXT_TRACK, c.loadOnly}};
        EXPECT_EQ(g_commandsSent, expected) << c.autoAdvance << " " << c.repeat;
    }
}

TEST_F(Transport, AFailedOpenLeavesNoProcessorClaimingTheFreedStream)
{
    // Two items, so that the failures show no message box.
    g_player.playlist = {Good("a"), Bad("b")};
    WString missing = tree.Path("missing.wav");
    struct Case {
        const char* what;
        std::function<bool()> open;
    } cases[] = {
        {"a file no decoder takes", [&] { return OpenAndPlayFile(g_player.playlist[1]); }},
        {"a missing file", [&] { return OpenAndPlayFile(missing); }},
        {"a refused URL", [] { return OpenAndPlayUrl(TEXT("http://127.0.0.1:9/none.mp3"), true); }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(PlayPlaylistItem(0, true)) << c.what;
        DWORD old = g_player.outputStream;
        ASSERT_TRUE(GetTempoProcessor()->IsActive()) << c.what;
        EXPECT_FALSE(c.open()) << c.what;
        EXPECT_EQ(g_player.outputStream, 0u) << c.what;
        EXPECT_FALSE(GetTempoProcessor()->IsActive()) << c.what;
        EXPECT_EQ(GetTempoProcessor()->GetLength(), 0.0) << c.what;
        EXPECT_EQ(GetPlaybackPosition(), 0.0) << c.what;
        // The old output is gone from the library.
        EXPECT_EQ(BASS_ChannelIsActive(old), static_cast<DWORD>(BASS_ACTIVE_STOPPED)) << c.what;
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE) << c.what;
    }
}

TEST_F(Transport, ASeekOnAVanishedStreamLetsTheProcessorGoToo)
{
    g_player.playlist = {Good("a")};
    ASSERT_TRUE(PlayPlaylistItem(0, true));
    ASSERT_TRUE(GetTempoProcessor()->IsActive());
    // The library let the played stream go behind the player's back.
    BASS_StreamFree(g_player.outputStream);
    SeekBy(5);
    EXPECT_EQ(g_player.outputStream, 0u);
    EXPECT_EQ(g_player.sourceStream, 0u);
    EXPECT_FALSE(GetTempoProcessor()->IsActive());
    EXPECT_EQ(GetPlaybackPosition(), 0.0);
}

// A scheduled recording plays muted, and its end makes the output audible again as
// unmuting does: through the VOL attribute only in the legacy volume mode; otherwise
// the volume DSP alone applies the volume, and the attribute stays at 1 (were it set
// too, the volume would count twice for the rest of the item).
TEST_F(Transport, TheEndOfAMutedScheduledEventLeavesTheVolumeToItsMode)
{
    ASSERT_TRUE(OpenDatabaseAt(tree.Path("events.db")));
    g_settings.recordingPath = tree.Path("recordings");
    CreateDirectoryW(g_settings.recordingPath.c_str(), nullptr);
    g_settings.recordingFormat = 0;
    WString tone = Good("event");
    for (bool legacy : {false, true}) {
        g_settings.legacyVolume = legacy;
        g_settings.volume = 0.5f;
        ASSERT_GT(AddScheduledEvent(u"muted", SCHEDULE_RECORD, 0, tone, 0, static_cast<int64_t>(time(nullptr)) - 1,
                                    REPEAT_ONCE, true, 0, STOP_BOTH), 0);
        RunDueScheduledEvents();
        ASSERT_TRUE(g_player.muted) << legacy;
        ASSERT_NE(g_player.outputStream, 0u) << legacy;
        EndScheduledEvent();
        EXPECT_FALSE(g_player.muted) << legacy;
        float vol = -1;
        ASSERT_TRUE(BASS_ChannelGetAttribute(g_player.outputStream, BASS_ATTRIB_VOL, &vol)) << legacy;
        EXPECT_FLOAT_EQ(vol, legacy ? 0.25f : 1.0f) << "legacy volume " << legacy;
        StopAndFree();
    }
    g_settings.legacyVolume = false;
    CloseDatabase();
}
