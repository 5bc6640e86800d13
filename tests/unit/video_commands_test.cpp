// The video commands against a fake libmpv that keeps a track list and records what it
// is told, heard through the speech transcript; and full screen of a real window with
// the program's menu and status bar.
#include "gtest_win.h"
#include "base/l10n.h"
#include "window/main_window.h"
#include "base/messages.h"
#include "base/settings.h"
#include "base/speech_queue.h"
#include "window/status_bar.h"
#include "playback/video/mpv_api.h"
#include "playback/video/video.h"
#include "playback/video/video_commands.h"
#include "resources/resource.h"
#include "unit/support/speech_transcript.h"
#include <commctrl.h>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// One entry of the track list; Current and Cycle match on the type string, and a null title or
// lang makes that current-tracks property report unavailable.
struct FakeTrack {
    std::string type;    // "video", "audio", "sub"
    long long id;
    const char* title;   // null: none
    const char* lang;
};

// Enough of libmpv for the commands: the track list, "sid"/"aid" selection, cycling
// as libmpv does it (past the last track to "no", then to the first), and a record of every
// command and property write. Property strings it hands out must come back through free.
struct FakeMpv {
    // List order is the cycle order and also the index that track-list/N reads; ids may repeat
    // across kinds.
    std::vector<FakeTrack> tracks;
    // Selections are kept as text and compared with std::to_string of a track id; "no" means none,
    // so each test starts with subtitles off and audio on id 1.
    std::string sid = "no", aid = "1";
    // Returned as they are by the sub-add and screenshot commands, so a test can make either one
    // fail.
    int subAddResult = 0, screenshotResult = 0;
    // The arguments of every command in call order, including each cycle.
    std::vector<Words> commands;
    // Every string property write as a name and value pair in call order; only sid writes also
    // change state.
    std::vector<std::pair<std::string, std::string>> writes;
    // Strings handed out by FakeGetPropertyString minus those given back to FakeFree; TearDown
    // expects zero.
    int stringsOut = 0;

    // The selection for "sub" is sid and for any other type aid; null comes back when the
    // selection is "no" or names an id with no track of that type.
    const FakeTrack* Current(const std::string& type) const
    {
        const std::string& sel = type == "sub" ? sid : aid;
        for (const FakeTrack& t : tracks)
            if (t.type == type && std::to_string(t.id) == sel) return &t;
        return nullptr;
    }
    // With sub ids 1, 2 and 3: "no" becomes "1", "1" becomes "2", "3" becomes "no", and the next
    // cycle gives "1" again.
    void Cycle(const std::string& type)
    {
        std::string& sel = type == "sub" ? sid : aid;
        std::vector<std::string> ids;
        for (const FakeTrack& t : tracks)
            if (t.type == type) ids.push_back(std::to_string(t.id));
        // With no track of the type, the selection is left as it is.
        if (ids.empty()) return;
        // at ends at ids.size() when the selection is "no" or an id not among the tracks, and both
        // cases go to the first track.
        size_t at = 0;
        while (at < ids.size() && ids[at] != sel) ++at;
        if (at == ids.size()) sel = ids.front();                    // from "no" to the first
        else if (at + 1 < ids.size()) sel = ids[at + 1];
        else sel = "no";
    }
    // The property's text, false when libmpv would report it unavailable.
    bool Property(const std::string& name, std::string& value) const
    {
        // Only names under current-tracks/sub/ and current-tracks/audio/ are answered here; any
        // other name falls through to the track-list lookups.
        for (const char* type : {"sub", "audio"}) {
            std::string prefix = std::string("current-tracks/") + type + "/";
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            const FakeTrack* t = Current(type);
            std::string field = name.substr(prefix.size());
            // Only title and lang carry text; an unknown field, or no current track, gives null.
            const char* text = !t ? nullptr : field == "title" ? t->title : field == "lang" ? t->lang : nullptr;
            // The id is answered whenever a track is current, even one with neither title nor
            // language.
            if (t && field == "id") return value = std::to_string(t->id), true;
            // Also reached when nothing is selected, so with sid "no" every current-tracks/sub
            // field is unavailable.
            if (!text) return false;
            value = text;
            return true;
        }
        // Counts tracks of every kind, so the indexes below run over the mixed list.
        if (name == "track-list/count") return value = std::to_string(tracks.size()), true;
        unsigned index = 0;
        char field[32] = {0};
        // "track-list/4/type" scans to index 4 and field "type". %31s keeps the field inside its
        // 32 bytes. An index past the end, or any field other than type and id, is unavailable.
        if (std::sscanf(name.c_str(), "track-list/%u/%31s", &index, field) == 2 && index < tracks.size()) {
            if (std::strcmp(field, "type") == 0) return value = tracks[index].type, true;
            if (std::strcmp(field, "id") == 0) return value = std::to_string(tracks[index].id), true;
        }
        return false;
    }
};

// The entry points below are free functions, and they reach the fixture's FakeMpv through this
// pointer; SetUp sets it and TearDown clears it.
FakeMpv* g_fake = nullptr;
// Only its address is used, as a non-null handle that the functions here ignore.
char g_handleToken;

// args ends with a null pointer. Only an exact two-word "cycle <type>" moves a selection. Commands
// other than sub-add and screenshot succeed with 0.
int FakeCommand(mpv_handle*, const char** args)
{
    Words words;
    for (; *args; ++args) words.push_back(*args);
    g_fake->commands.push_back(words);
    if (words.size() == 2 && words[0] == "cycle") g_fake->Cycle(words[1]);
    if (!words.empty() && words[0] == "sub-add") return g_fake->subAddResult;
    if (!words.empty() && words[0] == "screenshot") return g_fake->screenshotResult;
    return 0;
}

// The value is copied with strdup and counted, so FakeFree must get it back; an unavailable
// property returns null and counts nothing.
char* FakeGetPropertyString(mpv_handle*, const char* name)
{
    std::string value;
    if (!g_fake->Property(name, value)) return nullptr;
    ++g_fake->stringsOut;
    return strdup(value.c_str());
}

// Availability is checked before the format, so a missing property reports unavailable whatever
// format is asked. A present property reads only as INT64; for example, "track-list/count" with 5
// tracks gives 5.
int FakeGetProperty(mpv_handle*, const char* name, mpv_format format, void* data)
{
    std::string value;
    if (!g_fake->Property(name, value)) return MPV_ERROR_PROPERTY_UNAVAILABLE;
    if (format != MPV_FORMAT_INT64) return MPV_ERROR_PROPERTY_FORMAT;
    *static_cast<int64_t*>(data) = std::strtoll(value.c_str(), nullptr, 10);
    return 0;
}

// Every write is recorded, but only sid moves a selection; a write to aid leaves aid as it was.
int FakeSetPropertyString(mpv_handle*, const char* name, const char* value)
{
    g_fake->writes.emplace_back(name, value);
    if (std::strcmp(name, "sid") == 0) g_fake->sid = value;
    return 0;
}

// A null pointer is ignored and leaves the count alone.
void FakeFree(void* data)
{
    if (!data) return;
    --g_fake->stringsOut;
    std::free(data);
}

// Value-initialized, so every entry point not set here is null.
MpvApi FakeApi()
{
    MpvApi api = {};
    api.command = FakeCommand;
    api.get_property_string = FakeGetPropertyString;
    api.get_property = FakeGetProperty;
    api.set_property_string = FakeSetPropertyString;
    api.free = FakeFree;
    return api;
}

// A main window of the program's shape: menu 100, a status bar, 500 by 150, shown.
class VideoCommandsTest : public ::testing::Test {
protected:
    // The window needs the menu, the status bar needs the window, and the mpv API goes in last.
    // Deleting the transcript at the end keeps speech from setup out of Heard.
    void SetUp() override
    {
        transcript_ = StartSpeechTranscript("video-commands-test");
        // ICC_BAR_CLASSES registers the status bar class that CreateStatusBar needs.
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
        InitCommonControlsEx(&icc);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = SpeechDeliveringWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = TEXT("VideoCommandsTestWindow");
        // From the second test on, registration fails because the class already exists, and the
        // existing class is used unchanged.
        RegisterClassW(&wc);
        HMENU menu = LoadMenuW(wc.hInstance, MAKEINTRESOURCEW(IDR_MAIN_MENU));
        ASSERT_NE(menu, nullptr);
        // Placed at 120, 90 with a size of 500 by 150, so full screen has a distinct rectangle to
        // give back.
        window_ = CreateWindowExW(0, wc.lpszClassName, TEXT("Quorvelline"), WS_OVERLAPPEDWINDOW, 120, 90, 500, 150,
                                  nullptr, menu, wc.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
        CreateStatusBar(window_);
        ASSERT_NE(GetStatusBar(), nullptr);
        ShowWindow(window_, SW_SHOWNORMAL);
        SetMainWindow(window_);
        InitSpeechQueue();
        g_fake = &fake_;
        // A non-null handle lets the commands act; one test reinstalls the API with a null handle
        // to check that they then do nothing.
        InstallMpvForTests(FakeApi(), reinterpret_cast<mpv_handle*>(&g_handleToken));
        // Runs whatever setup queued before the transcript is cleared.
        Pump();
        DeleteFileW(transcript_.c_str());
    }
    // Leaving full screen first restores the window even when a test stopped while in full screen.
    // The leak check runs while g_fake still points at this fixture's FakeMpv.
    void TearDown() override
    {
        LeaveFullscreen(window_);
        EXPECT_EQ(fake_.stringsOut, 0) << "property strings not released";
        // An empty API and a null handle, so no later test reaches this fixture's FakeMpv.
        InstallMpvForTests(MpvApi{}, nullptr);
        g_fake = nullptr;
        ShutdownSpeechQueue();
        Pump();
        SetMainWindow(nullptr);
        DestroyWindow(window_);
        SetEnvironmentVariableW(TEXT("QUORVELLINE_SPEECH_LOG"), nullptr);
        DeleteFileW(transcript_.c_str());
    }
    // Dispatches, without translating, every message queued for this thread until none is left.
    void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    // What was spoken since the last call, one entry per announcement; "!" marks an
    // announcement that interrupts.
    std::vector<std::string> Heard()
    {
        // Pumping first delivers queued speech through the window procedure into the transcript
        // before it is read.
        Pump();
        std::string all = ReadWholeFile(transcript_);
        // Deleting the file makes each call return only what was said since the previous call.
        DeleteFileW(transcript_.c_str());
        std::vector<std::string> said;
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find('\n', start);
            if (end == std::string::npos) end = all.size();
            std::string line = all.substr(start, end - start);
            start = end + 1;
            // A line such as "SPEAK\t1\tAspect: 4:3" has its interrupt flag at index 6 and its
            // text from index 8, giving "!Aspect: 4:3"; lines of any other kind are skipped.
            if (line.compare(0, 6, "SPEAK\t") != 0) continue;
            said.push_back((line[6] == '1' ? "!" : "") + line.substr(8));
        }
        return said;
    }
    // True when a WM_SIZE (0, 0) waits in the window's queue; takes it out.
    bool TakePostedSize()
    {
        MSG msg;
        bool found = false;
        while (PeekMessageW(&msg, window_, WM_SIZE, WM_SIZE, PM_REMOVE))
            if (msg.wParam == 0 && msg.lParam == 0) found = true;
        return found;
    }

    // Path of the speech transcript, read and then deleted by Heard.
    WString transcript_;
    HWND window_ = nullptr;
    FakeMpv fake_;
};

// Five values rotate, so the sixth press wraps back to 4:3. Each press makes one write to
// video-aspect-override and one interrupting announcement, and "-1" is spoken as Auto.
TEST_F(VideoCommandsTest, AspectRatioStepsThroughItsFiveRowsAndComesBackToAuto)
{
    struct Row {
        const char* value;
        const char* spoken;
    };
    const Row rows[] = {{"4:3", "!Aspect: 4:3"},   {"16:9", "!Aspect: 16:9"}, {"16:10", "!Aspect: 16:10"},
                        {"2.35:1", "!Aspect: 2.35:1"}, {"-1", "!Aspect: Auto"},   {"4:3", "!Aspect: 4:3"}};
    for (const Row& row : rows) {
        fake_.writes.clear();
        CycleAspectRatio();
        EXPECT_EQ(fake_.writes, (std::vector<std::pair<std::string, std::string>>{{"video-aspect-override", row.value}}));
        EXPECT_EQ(Heard(), std::vector<std::string>{row.spoken});
    }
    // The rotation outlives the test. After the loop the last write was 4:3; four more presses end
    // on -1, so the next press in any test writes 4:3.
    for (int i = 0; i < 4; ++i) CycleAspectRatio();   // back to the first row for any later use
    // Discards the announcements of those four presses.
    Heard();
}

// sid starts at "no", so the first press selects id 1. Each name is read after its cycle: the
// title first, then the language, then the id.
TEST_F(VideoCommandsTest, SubtitleCyclingNamesEachTrackAndRunsOutToOff)
{
    fake_.tracks = {{"video", 1, nullptr, nullptr},       {"audio", 1, nullptr, "eng"},
                    {"sub", 1, "English SDH", "eng"},      {"sub", 2, nullptr, "fre"},
                    {"sub", 3, nullptr, nullptr}};
    // The title wins over the language; a track with neither is named by its number,
    // so "off" is said only when no subtitle shows.
    const char* expected[] = {"!Subtitle: English SDH", "!Subtitle: fre", "!Subtitle: 3", "!Subtitles off",
                              "!Subtitle: English SDH"};
    for (const char* line : expected) {
        CycleSubtitles();
        EXPECT_EQ(Heard(), std::vector<std::string>{line});
    }
    // Each press sends exactly one cycle and writes no property.
    EXPECT_EQ(fake_.commands, std::vector<Words>(5, Words{"cycle", "sub"}));
}

// aid starts at "1", so the presses go to 2, then to 3, then past 3 to "no" and on to 1; the sub
// track is never visited.
TEST_F(VideoCommandsTest, AudioCyclingSpeaksTitleElseLanguageElseNothingAndNeverEndsOnNoSound)
{
    fake_.tracks = {{"audio", 1, "Commentary", "eng"}, {"audio", 2, nullptr, "ger"}, {"audio", 3, nullptr, nullptr},
                    {"sub", 1, "Forced", nullptr}};
    struct Press {
        std::vector<std::string> heard;
        const char* aid;
        size_t cycles;
    };
    // Past the last track libmpv turns the sound off; the command goes on to the first track.
    const Press presses[] = {{{"!Audio: ger"}, "2", 1}, {{}, "3", 1}, {{"!Audio: Commentary"}, "1", 2}};
    for (const Press& p : presses) {
        fake_.commands.clear();
        CycleAudioTrack();
        EXPECT_EQ(Heard(), p.heard);
        EXPECT_EQ(fake_.aid, p.aid);
        EXPECT_EQ(fake_.commands, std::vector<Words>(p.cycles, Words{"cycle", "audio"}));
    }

    // One track with neither title nor language: the command cycles, keeps the sound and is silent.
    fake_.tracks = {{"video", 1, nullptr, nullptr}, {"audio", 1, nullptr, nullptr}};
    fake_.aid = "1";
    CycleAudioTrack();
    EXPECT_EQ(fake_.aid, "1");
    EXPECT_TRUE(Heard().empty());
}

TEST_F(VideoCommandsTest, SelectingTheNthSubtitleTrackSetsItsIdAndZeroTurnsSubtitlesOff)
{
    // Track ids are numbered per kind, and the list mixes kinds: the n-th subtitle is
    // neither the n-th entry nor id n.
    fake_.tracks = {{"video", 1, nullptr, nullptr}, {"audio", 1, nullptr, nullptr}, {"sub", 4, nullptr, nullptr},
                    {"audio", 2, nullptr, nullptr}, {"sub", 7, nullptr, nullptr}};
    struct Case {
        int n;
        std::vector<std::pair<std::string, std::string>> writes;
        std::vector<std::string> heard;
    };
    // Ids 4 and 7 are the first and second sub tracks. Selecting one writes sid and is silent. A
    // missing one writes nothing. Zero or below writes "no" and speaks.
    const Case cases[] = {
        {1, {{"sid", "4"}}, {}},
        {2, {{"sid", "7"}}, {}},
        {3, {}, {}},   // there is no third: nothing changes
        {0, {{"sid", "no"}}, {"!Subtitles off"}},
        {-2, {{"sid", "no"}}, {"!Subtitles off"}},
    };
    for (const Case& c : cases) {
        fake_.writes.clear();
        SelectSubtitleTrack(c.n);
        EXPECT_EQ(fake_.writes, c.writes) << "n = " << c.n;
        EXPECT_EQ(Heard(), c.heard) << "n = " << c.n;
    }
}

TEST_F(VideoCommandsTest, SubtitleFileGoesToLibmpvAsItsUtf8PathAndTheResultIsSpoken)
{
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The path has spaces and a non-ASCII letter; the file is never created, because the command
    // is only recorded.
    WString srt = WString(temp) + TEXT("video commands \u00E9t\u00E9.srt");
    struct Case {
        int result;
        bool loaded;
        const char* spoken;
    };
    // Both the return value and the announcement follow the command's result alone: 0 loads and
    // any error code does not.
    for (const Case& c : {Case{0, true, "!Subtitle loaded"}, Case{-13, false, "!Failed to load subtitle"}}) {
        fake_.commands.clear();
        fake_.subAddResult = c.result;
        EXPECT_EQ(LoadSubtitleFile(srt), c.loaded);
        // The path is the only argument, with no flags, and it is sent as UTF-8.
        ASSERT_EQ(fake_.commands.size(), 1u);
        ASSERT_EQ(fake_.commands[0].size(), 2u);
        EXPECT_EQ(fake_.commands[0][0], "sub-add");
        EXPECT_EQ(fake_.commands[0][1], WideToUtf8(srt));
        EXPECT_EQ(Heard(), std::vector<std::string>{c.spoken});
    }
}

TEST_F(VideoCommandsTest, ScreenshotIsTakenWithLibmpvDefaultsAndAlwaysReportedSaved)
{
    // The command's result is ignored: success and MPV_ERROR_COMMAND are both announced as saved.
    for (int result : {0, static_cast<int>(MPV_ERROR_COMMAND)}) {
        fake_.commands.clear();
        fake_.screenshotResult = result;
        TakeScreenshot();
        EXPECT_EQ(fake_.commands, std::vector<Words>{Words{"screenshot"}});
        EXPECT_EQ(Heard(), std::vector<std::string>{"!Screenshot saved"});
    }
}

TEST_F(VideoCommandsTest, WithoutAnInstanceNoCommandTouchesLibmpvOrSpeaks)
{
    fake_.tracks = {{"sub", 1, "English", "eng"}, {"audio", 1, "Main", "eng"}};
    // The same API with a null handle, so the missing instance is what stops the commands, not a
    // missing entry point.
    InstallMpvForTests(FakeApi(), nullptr);
    CycleSubtitles();
    CycleAudioTrack();
    CycleAspectRatio();
    SelectSubtitleTrack(0);
    SelectSubtitleTrack(1);
    TakeScreenshot();
    // With no instance, loading fails whatever the path.
    EXPECT_FALSE(LoadSubtitleFile(TEXT("C:\\windows\\win.ini")));
    EXPECT_TRUE(fake_.commands.empty());
    EXPECT_TRUE(fake_.writes.empty());
    EXPECT_TRUE(Heard().empty());
}

// Reads an item by position; the zeroed buffer gives an empty string when the item has no text.
std::string MenuText(HMENU menu, UINT position)
{
    WCHAR text[128] = {0};
    GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
    return WideToUtf8(text);
}

TEST_F(VideoCommandsTest, FullScreenCoversTheMonitorAndLeavingRestoresWindowMenuAndStatusBar)
{
    // A text missing from one language is taken from the other: both are given.
    AddTranslation("en", "&Video", TEXT("&Video"));
    AddTranslation("en", "S&huffle\tH", TEXT("S&huffle\tH"));
    AddTranslation("fr", "&Video", TEXT("&Vid\u00E9o"));
    AddTranslation("fr", "S&huffle\tH", TEXT("&Al\u00E9atoire\tH"));
    RECT before;
    GetWindowRect(window_, &before);
    // Style and rectangle are taken before entering, to compare with those after leaving.
    LONG styleBefore = GetWindowLongW(window_, GWL_STYLE);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    // Full screen must cover exactly the monitor nearest the window.
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);

    struct Case {
        bool shuffle;
        const char* language;
        const char* videoMenu;
        const char* shuffleItem;
    };
    // The literal is split before "atoire" because a hex escape would otherwise swallow the
    // following a as another hex digit.
    const Case cases[] = {{true, "fr", "&Vid\xC3\xA9o", "&Al\xC3\xA9" "atoire\tH"}, {false, "en", "&Video", "S&huffle\tH"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Set before entering, so the menu given back on leaving must show this case's language
        // and shuffle check; fr runs first, so the en case shows that the texts follow the
        // language.
        g_settings.shuffle = c.shuffle;
        SetLanguage(c.language);

        ToggleFullscreen(window_);
        EXPECT_TRUE(IsFullscreen());
        // Entering posts a WM_SIZE with zero parameters; taking it out keeps it from answering the
        // check after leaving.
        EXPECT_TRUE(TakePostedSize());
        RECT full;
        GetWindowRect(window_, &full);
        EXPECT_TRUE(EqualRect(&full, &monitor.rcMonitor))
            << full.left << "," << full.top << " " << full.right << "x" << full.bottom;
        LONG style = GetWindowLongW(window_, GWL_STYLE);
        EXPECT_TRUE(style & WS_POPUP);
        EXPECT_TRUE(style & WS_VISIBLE);
        // No caption, thick frame or system menu may remain.
        EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU));
        EXPECT_EQ(GetMenu(window_), nullptr);
        EXPECT_FALSE(IsWindowVisible(GetStatusBar()));
        EXPECT_EQ(Heard(), std::vector<std::string>{"!Fullscreen"});

        // The rest timer has hidden the cursor by the time the user leaves.
        while (ShowCursor(FALSE) >= 0) {}
        ToggleFullscreen(window_);
        EXPECT_FALSE(IsFullscreen());
        EXPECT_TRUE(TakePostedSize());
        RECT after;
        GetWindowRect(window_, &after);
        EXPECT_TRUE(EqualRect(&after, &before)) << after.left << "," << after.top << " " << after.right << "x"
                                                << after.bottom;
        // The whole style must come back, not just the bits that entering cleared.
        EXPECT_EQ(GetWindowLongW(window_, GWL_STYLE), styleBefore);
        EXPECT_TRUE(IsWindowVisible(GetStatusBar()));
        HMENU menu = GetMenu(window_);
        ASSERT_NE(menu, nullptr);
        // There are four top-level menus: the video menu sits at position 2, and the shuffle item
        // is in the submenu at position 1.
        EXPECT_EQ(GetMenuItemCount(menu), 4);
        EXPECT_EQ(MenuText(menu, 2), c.videoMenu);
        HMENU playback = GetSubMenu(menu, 1);
        UINT shuffleState = GetMenuState(playback, IDM_SHUFFLE, MF_BYCOMMAND);
        EXPECT_EQ((shuffleState & MF_CHECKED) != 0, c.shuffle);
        WCHAR shuffleText[64] = {0};
        GetMenuStringW(playback, IDM_SHUFFLE, shuffleText, 64, MF_BYCOMMAND);
        EXPECT_EQ(WideToUtf8(shuffleText), c.shuffleItem);
        EXPECT_EQ(Heard(), std::vector<std::string>{"!Windowed"});
        // The cursor shows again in the window.
        int count = ShowCursor(TRUE);
        ShowCursor(FALSE);
        EXPECT_GE(count, 1);
    }
    // Language and shuffle apply to the whole process, so they are put back for later tests.
    SetLanguage("en");
    g_settings.shuffle = false;
}

// LeaveFullscreen while windowed changes nothing; after a toggle it restores the window the way
// ToggleFullscreen does.
TEST_F(VideoCommandsTest, LeavingFullScreenForAVideoThatWentAwayOnlyActsInFullScreen)
{
    RECT before;
    GetWindowRect(window_, &before);
    LeaveFullscreen(window_);   // windowed: nothing changes, nothing is said
    EXPECT_FALSE(IsFullscreen());
    EXPECT_FALSE(TakePostedSize());
    EXPECT_NE(GetMenu(window_), nullptr);
    EXPECT_TRUE(Heard().empty());

    ToggleFullscreen(window_);
    // Discards "!Fullscreen" so that only the leaving announcement is checked.
    Heard();
    LeaveFullscreen(window_);
    EXPECT_FALSE(IsFullscreen());
    RECT after;
    GetWindowRect(window_, &after);
    EXPECT_TRUE(EqualRect(&after, &before));
    EXPECT_NE(GetMenu(window_), nullptr);
    EXPECT_EQ(Heard(), std::vector<std::string>{"!Windowed"});
}

}  // namespace
