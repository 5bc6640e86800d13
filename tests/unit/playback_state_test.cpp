// The recent-files list and its submenu, remembered positions by their length
// threshold, the last run's playlist read back, and the seek-step cycle as a table.
#include "gtest_win.h"
#include "wav_files.h"
#include "playback/playback_state.h"
#include "base/settings.h"
#include "platform/audio/core/bass.h"
#include "online/radio/radio_state.h"
#include "playback/player.h"
#include "playback/playlist/bookmarks.h"
#include "playback/tempo/tempo_processor.h"
#include "playback/transport.h"
#include "storage/database.h"
#include "unit/support/temp_tree.h"
#include <functional>

namespace {

// Each menu item is rendered as "id text", with " (grayed)" when disabled, so whole menus compare
// as vectors of strings.
std::vector<std::string> Labels(HMENU menu)
{
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        // GetMenuStringW cuts text at 299 characters here, which stays above the 269-character
        // label checked later.
        WCHAR text[300] = {0};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 300, MF_BYPOSITION);
        UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        out.push_back(std::to_string(GetMenuItemID(menu, i)) + " " + WideToUtf8(text) + ((state & MF_GRAYED) ? " (grayed)" : ""));
    }
    return out;
}

TEST(RecentFiles, OneEntryPerPathNewestFirstAtMostTen)
{
    // RecentFiles returns one shared list by reference, so these tests clear it first and last to
    // keep entries from other tests out.
    RecentFiles().clear();
    AddRecentFile(u"C:\\A.mp3");
    AddRecentFile(u"C:\\B.mp3");
    AddRecentFile(u"c:\\a.MP3");   // the same file in other letter case: the newer spelling, first
    EXPECT_EQ(RecentFiles(), (std::vector<WString>{u"c:\\a.MP3", u"C:\\B.mp3"}));
    AddRecentFile(u"http://radio.example/live");
    AddRecentFile(u"https://host/file.mp3");
    AddRecentFile(u"ftp://host/x.mp3");
    AddRecentFile(u"");
    EXPECT_EQ(RecentFiles().size(), 2u);   // streams and empty paths are never added
    RecentFiles().clear();
    // Eleven distinct files go in against a limit of ten, so 11 ends first and 01 drops off.
    for (int i = 1; i <= 11; ++i) AddRecentFile(WStrPrintf("C:\\music\\%02d.wav", i));
    ASSERT_EQ(RecentFiles().size(), 10u);
    EXPECT_EQ(RecentFiles().front(), u"C:\\music\\11.wav");
    EXPECT_EQ(RecentFiles().back(), u"C:\\music\\02.wav");   // the oldest fell off
}

// The captions are not English, so the rebuild must reach the recent-files submenu through menu
// positions, not through caption text.
TEST(RecentFiles, SubmenuFoundByPositionWithMnemonicsOneToZero)
{
    HMENU bar = CreateMenu(), file = CreatePopupMenu(), recent = CreatePopupMenu(), play = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, 101, u"&Ouvrir");
    AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), u"Fichiers &r\u00E9cents");
    AppendMenuW(file, MF_STRING, 105, u"&Quitter");
    // The placeholder matches what the rebuild yields for an empty list, as the next check
    // expects.
    AppendMenuW(recent, MF_STRING | MF_GRAYED, 0, u"(Empty)");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&Fichier");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(play), u"&Lecture");

    RecentFiles().clear();
    RebuildRecentFilesMenu(bar);
    EXPECT_EQ(Labels(recent), (std::vector<std::string>{"0 (Empty) (grayed)"}));

    // Odd i gives backslash paths and even i gives forward-slash paths; labels show only the part
    // after the last separator in both cases.
    for (int i = 1; i <= 11; ++i) AddRecentFile(WStrPrintf(i % 2 ? "C:\\music\\%02d.wav" : "Z:/tmp/%02d.ogg", i));
    AddRecentFile(u"plain.mp3");
    RebuildRecentFilesMenu(bar);
    std::vector<std::string> labels = Labels(recent);
    // Eleven files plus plain.mp3 make twelve entries, cut to ten: plain.mp3, then 11 down to 03.
    // Mnemonics run &1 to &9, then &0, and ids count up from 6000.
    EXPECT_EQ(labels, (std::vector<std::string>{"6000 &1 plain.mp3", "6001 &2 11.wav", "6002 &3 10.ogg",
                                                "6003 &4 09.wav", "6004 &5 08.ogg", "6005 &6 07.wav",
                                                "6006 &7 06.ogg", "6007 &8 05.wav", "6008 &9 04.ogg",
                                                "6009 &0 03.wav"}));
    // A long name is cut to the label's 269 characters.
    AddRecentFile(u"C:\\" + WString(400, u'n') + u".wav");
    RebuildRecentFilesMenu(bar);
    WCHAR text[600] = {0};
    // The full label would be 407 characters ("&1 " plus 404), and the 600 buffer could hold it,
    // so a length of 269 comes from the label's own cut.
    GetMenuStringW(recent, 0, text, 600, MF_BYPOSITION);
    EXPECT_EQ(lstrlenW(text), 269);
    // The rest of the File menu is untouched, and a bar without submenus is left alone.
    EXPECT_EQ(GetMenuItemCount(file), 3);
    HMENU flat = CreateMenu();
    AppendMenuW(flat, MF_STRING, 1, u"x");
    RebuildRecentFilesMenu(flat);
    // A null menu bar must be accepted without effect.
    RebuildRecentFilesMenu(nullptr);
    EXPECT_EQ(GetMenuItemCount(flat), 1);
    DestroyMenu(flat);
    DestroyMenu(bar);
    RecentFiles().clear();
}

class RememberedPositions : public testing::Test {
protected:
    // BASS starts once for the whole suite; SetUp checks the result for every test.
    static void SetUpTestSuite() { audio_ = BASS_Init(0, 44100, 0, nullptr, nullptr) != 0; }
    static void TearDownTestSuite() { BASS_Free(); }
    void SetUp() override
    {
        ASSERT_TRUE(audio_);
        // Each test gets its own database and ini file inside the temporary tree.
        ASSERT_TRUE(OpenDatabaseAt(tree.Path("positions.db")));
        g_settings.iniPath = tree.Path("test.ini");
        g_settings.speakTrackChange = false;
        // With a one-minute threshold, the 150-second tones count as long and the 50-second tone
        // as short.
        g_settings.rememberPosMinutes = 1;
        g_player.playlist.clear();
        g_player.currentIndex = -1;
    }
    void TearDown() override
    {
        DropStreams();
        DestroyTempoProcessor();
        CloseDatabase();
        g_player.playlist.clear();
        g_player.currentIndex = -1;
        RecentFiles().clear();
    }
    // An 8 kHz tone: long files stay small.
    WString Tone(const std::string& name, double seconds)
    {
        WString path = tree.Path(name + ".wav");
        // One sample per 1/8000 s: 150 seconds gives 1,200,000 mono 16-bit samples of constant
        // value.
        std::vector<int16_t> samples(static_cast<size_t>(seconds * 8000), 1000);
        EXPECT_TRUE(wav::WritePcm16(path, 8000, 1, samples));
        return path;
    }
    double Position()
    {
        TempoProcessor* p = GetTempoProcessor();
        // -1 when no tempo processor is active, so checks for 0 or 72 also prove that playback
        // started.
        return p && p->IsActive() ? p->GetPosition() : -1;
    }
    TempTree tree;
    static bool audio_;
};
bool RememberedPositions::audio_ = false;

TEST_F(RememberedPositions, LongFilesReopenWhereTheyWereLeft)
{
    WString longFile = Tone("long", 150), shortFile = Tone("short", 50);
    // The long file sits at items 0 and 2, so playing item 2 reopens the place stored on leaving
    // item 0.
    g_player.playlist = {longFile, shortFile, longFile};
    ASSERT_TRUE(PlayPlaylistItem(0, false));
    SeekTo(72);
    ASSERT_TRUE(PlayPlaylistItem(1, false));   // leaving the long file stores its place
    // The 0.2-second tolerance allows for playback moving on between the seek and the switch.
    EXPECT_NEAR(LoadFilePosition(longFile), 72, 0.2);
    EXPECT_NEAR(Position(), 0, 0.1);
    SeekTo(30);
    ASSERT_TRUE(PlayPlaylistItem(2, false));   // a file shorter than the minutes stores nothing
    EXPECT_EQ(LoadFilePosition(shortFile), 0.0);
    EXPECT_NEAR(Position(), 72, 0.2);          // and the long one reopens at its place
    EXPECT_NEAR(GetRememberedPosition(longFile), 72, 0.2);

    // A stored place at the end (or past it), or 0, reopens at the start.
    SaveFilePosition(longFile, 150);
    // 150 is the tone's full length, so the place reads as 0; 149, one second before the end, is
    // kept.
    EXPECT_EQ(GetRememberedPosition(longFile), 0.0);
    SaveFilePosition(longFile, 0);
    EXPECT_EQ(GetRememberedPosition(longFile), 0.0);
    SaveFilePosition(longFile, 149);
    EXPECT_NEAR(GetRememberedPosition(longFile), 149, 0.01);
    // Off (0 minutes), or minutes beyond the length: nothing read, nothing stored.
    g_settings.rememberPosMinutes = 0;
    // With 0 minutes, the stored 149 is not read.
    EXPECT_EQ(GetRememberedPosition(longFile), 0.0);
    SaveRememberedPosition(shortFile);
    g_settings.rememberPosMinutes = 3;
    // With 3 minutes, the 150-second file is below the threshold and reads 0. The next line's
    // store on the short file is checked for nothing below.
    EXPECT_EQ(GetRememberedPosition(longFile), 0.0);
    SaveRememberedPosition(shortFile);
    EXPECT_EQ(LoadFilePosition(shortFile), 0.0);
}

// Every way of replacing the playlist keeps the place of the item left, under its
// own name, and stores nothing under an item of the new list.
TEST_F(RememberedPositions, EveryReplacementOfThePlaylistKeepsThePlaceOfTheItemLeft)
{
    // All three tones are 150 seconds, so each is long enough to store a place.
    WString a = Tone("a", 150), b = Tone("b", 150), c = Tone("c", 150);
    Bookmark mark;
    mark.path = c;   // not in the playlist: it becomes the playlist
    struct Case {
        const char* way;
        std::function<void()> replace;
        WString first;   // the new list's first item
    } cases[] = {
        {"the replacement itself", [&] { ReplacePlaylistAndPlay({b, c}); }, b},
        {"a bookmark of an entry not in the playlist", [&] { JumpToBookmark(mark); }, c},
        {"a radio station", [&] { PlayStationUrl(b); }, b},
    };
    // Each case starts from {b, a} with a playing, every stored place reset to 0, and a seek to 80
    // before the replacement.
    for (const Case& k : cases) {
        g_player.currentIndex = -1;
        g_player.playlist = {b, a};
        ASSERT_TRUE(PlayPlaylistItem(1, false)) << k.way;
        for (const WString& path : {a, b, c}) SaveFilePosition(path, 0);
        SeekTo(80);
        k.replace();
        EXPECT_NEAR(LoadFilePosition(a), 80, 0.2) << k.way;
        // In two rows the new first item is b, item 0 of the old list, so a place stored by index
        // rather than by name would show up here.
        EXPECT_EQ(LoadFilePosition(k.first), 0.0) << k.way;   // not the left item's place under the new item's name
        // Every replacement ends playing the new list's first item.
        ASSERT_EQ(g_player.currentIndex, 0) << k.way;
        EXPECT_EQ(g_player.playlist[0], k.first) << k.way;
    }
}

TEST_F(RememberedPositions, SavedPlaylistComesBackWithAValidCurrentItem)
{
    struct Case {
        const char* current;
        int expected;
    } cases[] = {{"1", 1}, {"-1", 0}, {"99", 0}, {"2", 2}};
    for (const Case& c : cases) {
        // Each row rewrites the whole saved state. Track1 is empty and is dropped, leaving three
        // entries including the stream, so 2 is the last valid index and -1 and 99 fall back to 0.
        WritePrivateProfileStringW(u"State", u"TrackCount", u"4", g_settings.iniPath.c_str());
        WritePrivateProfileStringW(u"State", u"CurrentTrack", Utf8ToWide(c.current).c_str(), g_settings.iniPath.c_str());
        WritePrivateProfileStringW(u"State", u"LastPosition", u"12.50", g_settings.iniPath.c_str());
        WritePrivateProfileStringW(u"Playlist", u"Track0", u"C:\\a.mp3", g_settings.iniPath.c_str());
        WritePrivateProfileStringW(u"Playlist", u"Track1", u"", g_settings.iniPath.c_str());
        WritePrivateProfileStringW(u"Playlist", u"Track2", u"http://radio.example/x", g_settings.iniPath.c_str());
        WritePrivateProfileStringW(u"Playlist", u"Track3", u"C:\\d.mp3", g_settings.iniPath.c_str());
        double position = 0;
        // LastPosition's "12.50" comes back through the out parameter as 12.5.
        ASSERT_TRUE(LoadSavedPlaylist(position)) << c.current;
        EXPECT_EQ(g_player.playlist,
                  (std::vector<WString>{u"C:\\a.mp3", u"http://radio.example/x", u"C:\\d.mp3"}));
        EXPECT_EQ(g_player.currentIndex, c.expected) << c.current;
        EXPECT_DOUBLE_EQ(position, 12.5);
    }
}

// Each row: the enabled steps, the playlist's size, chapters, the current step, the
// direction, and the step it ends on.
TEST(SeekSteps, CycleTable)
{
    struct Case {
        const char* what;
        std::vector<int> enabled;
        bool chapterSeek;
        bool chapters;
        size_t items;
        int current;
        int direction;
        int expected;
    } cases[] = {
        {"period at the last stays (no wrap)", {1, 4}, false, false, 1, 4, +1, 4},
        {"comma moves down", {1, 4}, false, false, 1, 4, -1, 1},
        {"comma at the first stays", {1, 4}, false, false, 1, 1, -1, 1},
        {"period skips disabled rows", {0, 8}, false, false, 1, 0, +1, 8},
        {"only track rows, one item: 5 seconds", {9, 10, 11}, false, false, 1, 10, +1, 1},
        {"track rows with two items", {9, 10, 11}, false, false, 2, 9, +1, 10},
        {"nothing enabled", {}, false, false, 3, 7, -1, 1},
        {"a step not available moves to the first", {2, 5}, false, false, 1, 9, +1, 5},
        {"the only step available", {3}, false, false, 1, 3, +1, 3},
        {"to the chapter step", {1, 4}, true, true, 1, 4, +1, 12},
        {"chapter step without chapters", {1, 4}, true, false, 1, 4, +1, 4},
        {"from the chapter step back", {1, 4}, true, true, 1, 12, -1, 4},
        {"only the chapter step", {}, true, true, 1, 0, +1, 12},
    };
    for (const Case& c : cases) {
        // Each row resets every step flag, then enables its listed rows. Chapters get one default
        // Chapter, and the playlist repeats one path to reach the row's size.
        for (bool& on : g_settings.seekStepEnabled) on = false;
        for (int row : c.enabled) g_settings.seekStepEnabled[row] = true;
        g_settings.chapterSeek = c.chapterSeek;
        g_player.chapters.clear();
        if (c.chapters) g_player.chapters.push_back(Chapter());
        g_player.playlist.assign(c.items, u"C:\\x.mp3");
        g_settings.currentSeek = c.current;
        CycleSeekStep(c.direction);
        EXPECT_EQ(g_settings.currentSeek, c.expected) << c.what;
    }
    g_settings.currentSeek = 4;
    // These reads use the last row's state: one playlist item, one chapter and chapter seeking on.
    EXPECT_EQ(GetSeekStepAmount(), 60.0);
    g_settings.currentSeek = 10;
    EXPECT_EQ(GetSeekStepAmount(), 5.0);   // five tracks
    g_settings.currentSeek = 12;
    EXPECT_EQ(GetSeekStepAmount(), 5.0);
    // Only the player state is cleared; the step flags, chapterSeek and currentSeek keep their
    // last values.
    g_player.chapters.clear();
    g_player.playlist.clear();
}

}  // namespace
