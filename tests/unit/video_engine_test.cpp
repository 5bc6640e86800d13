// The video engine over a stand-in libmpv: which files are video, a library missing an
// entry point, the options and observed properties of a new instance, the commands and
// properties the operations send, and one advance for one end of file.
#include "gtest_win.h"
#include <atomic>
#include <deque>
#include <string>
#include <vector>
#include "window/main_window.h"
#include "base/messages.h"
#include "base/settings.h"
#include "playback/video/mpv_loader.h"
#include "playback/video/video.h"

namespace {

// What the stand-in library was asked, one line per call.
std::vector<std::string> g_calls;
// Returned by every command call; SetUp resets it to 0.
int g_commandResult = 0;
// Guards g_events between the test thread, which fills it, and the event thread, which takes from
// it in FakeWaitEvent. It is created in SetUp and deleted in TearDown after ShutdownMpv.
CRITICAL_SECTION g_eventsLock;
std::deque<mpv_event> g_events;
// The non-null handle that FakeCreate returns; nothing here reads through it.
mpv_handle* const kHandle = reinterpret_cast<mpv_handle*>(0x1234);

mpv_handle* FakeCreate() { return kHandle; }
int FakeInitialize(mpv_handle*) { g_calls.push_back("initialize"); return 0; }
void FakeDestroy(mpv_handle*) { g_calls.push_back("destroy"); }
// INT64 options are logged as numbers, such as the window handle as wid; any other format shows as
// "?".
int FakeSetOption(mpv_handle*, const char* name, mpv_format format, void* data)
{
    g_calls.push_back(std::string("option ") + name + "=" +
                      (format == MPV_FORMAT_INT64 ? std::to_string(*static_cast<int64_t*>(data)) : "?"));
    return 0;
}
int FakeSetOptionString(mpv_handle*, const char* name, const char* value)
{
    g_calls.push_back(std::string("option ") + name + "=" + value);
    return 0;
}
// Arguments are joined with spaces, so seek, -5.0 and relative give "command seek -5.0 relative";
// every call returns g_commandResult.
int FakeCommand(mpv_handle*, const char** args)
{
    std::string line = "command";
    for (int i = 0; args[i]; ++i) line += std::string(" ") + args[i];
    g_calls.push_back(line);
    return g_commandResult;
}
// Flags print as integers and doubles with one decimal, so a volume of 50 logs "volume=double
// 50.0"; any other format prints "?".
int FakeSetProperty(mpv_handle*, const char* name, mpv_format format, void* data)
{
    char value[64];
    if (format == MPV_FORMAT_FLAG) snprintf(value, sizeof value, "flag %d", *static_cast<int*>(data));
    else if (format == MPV_FORMAT_DOUBLE) snprintf(value, sizeof value, "double %.1f", *static_cast<double*>(data));
    else snprintf(value, sizeof value, "?");
    g_calls.push_back(std::string("property ") + name + "=" + value);
    return 0;
}
int FakeSetPropertyString(mpv_handle*, const char* name, const char* value)
{
    g_calls.push_back(std::string("property ") + name + "=" + value);
    return 0;
}
// Handed out without copying; FakeFree logs instead of freeing, so the log shows whether this
// exact pointer was released.
char g_title[] = "Caf\xc3\xa9 clip";
// Only media-title has a value; every other name is unavailable.
char* FakeGetPropertyString(mpv_handle*, const char* name) { return std::string(name) == "media-title" ? g_title : nullptr; }
void FakeFree(void* p) { g_calls.push_back(p == g_title ? "free title" : "free ?"); }
// Any format other than DOUBLE is logged as flag.
int FakeObserve(mpv_handle*, uint64_t, const char* name, mpv_format format)
{
    g_calls.push_back(std::string("observe ") + name + (format == MPV_FORMAT_DOUBLE ? " double" : " flag"));
    return 0;
}
// g_none is a zeroed event returned when nothing is queued. g_current holds a copy of the event
// taken, so the returned pointer stays valid until the next call.
mpv_event g_none = {};
mpv_event g_current = {};
// The event thread's asks that found nothing: one after the queue emptied tells that
// the last event taken has been handled.
std::atomic<long> g_idleWaits{0};
// A snapshot read by a captureless lambda in FeedEvents, which is why it is a global and not a
// local.
long g_idleWaitsSeen = 0;
// The timeout is ignored: one event is taken under the lock, and an empty queue counts an idle
// wait and sleeps 5 ms so the thread does not spin.
mpv_event* FakeWaitEvent(mpv_handle*, double)
{
    EnterCriticalSection(&g_eventsLock);
    bool have = !g_events.empty();
    if (have) {
        g_current = g_events.front();
        g_events.pop_front();
    }
    LeaveCriticalSection(&g_eventsLock);
    if (!have) {
        ++g_idleWaits;
        Sleep(5);
    }
    return have ? &g_current : &g_none;
}
// Logged as "terminate", the call that ShutdownMpv is checked to end with.
void FakeTerminateDestroy(mpv_handle*) { g_calls.push_back("terminate"); }

// Fills in the entry points the engine calls in these tests.
MpvApi FakeApi()
{
    MpvApi api;
    api.create = FakeCreate;
    api.initialize = FakeInitialize;
    api.destroy = FakeDestroy;
    api.terminate_destroy = FakeTerminateDestroy;
    api.set_option = FakeSetOption;
    api.set_option_string = FakeSetOptionString;
    api.command = FakeCommand;
    api.set_property = FakeSetProperty;
    api.set_property_string = FakeSetPropertyString;
    api.get_property_string = FakeGetPropertyString;
    api.observe_property = FakeObserve;
    api.wait_event = FakeWaitEvent;
    api.free = FakeFree;
    return api;
}

class VideoEngine : public ::testing::Test {
protected:
    // The lock is rebuilt for each test, and the log and queue are emptied, so no call or event
    // carries over between tests.
    void SetUp() override
    {
        InitializeCriticalSection(&g_eventsLock);
        g_calls.clear();
        g_events.clear();
        g_commandResult = 0;
    }
    // The instance is shut down while the API is still installed, and only after that is the lock
    // deleted.
    void TearDown() override
    {
        ShutdownMpv();
        InstallMpvForTests(MpvApi(), nullptr);
        DeleteCriticalSection(&g_eventsLock);
    }
};

// Kept first: once loaded the library stays for the life of the process. Opening audio
// leaves the wrapper (and the native library with its video dependencies) unloaded; the
// first video loads it from the lib folder.
TEST_F(VideoEngine, OnlyAVideoLoadsTheLibrary)
{
    const char16_t* const wrapper = u"libmpv-2.dll";
    // The wrapper must not be loaded yet, which holds only while no earlier test in the process
    // has checked a real video.
    ASSERT_EQ(GetModuleHandleW(wrapper), nullptr);
    // mp4 and m4b count as audio, as do a name with no dot and a folder named like a video; none
    // of them may load the library.
    for (const char16_t* audio : {u"C:\\music\\song.mp3", u"clip.mp4", u"book.m4b", u"no dot", u"C:\\x.mkv\\readme"}) {
        EXPECT_FALSE(IsVideoFile(audio)) << WideToUtf8(audio);
        EXPECT_EQ(GetModuleHandleW(wrapper), nullptr) << WideToUtf8(audio);
    }
    // The first real video check loads the library as a side effect.
    EXPECT_TRUE(IsVideoFile(u"C:\\films\\clip.mkv"));
    EXPECT_NE(GetModuleHandleW(wrapper), nullptr);
    EXPECT_TRUE(IsMpvAvailable());
}

TEST_F(VideoEngine, WhichFilesAreVideo)
{
    // Installing the API marks the library available without loading anything.
    InstallMpvForTests(FakeApi(), nullptr);
    ASSERT_TRUE(IsMpvAvailable());
    struct Case {
        const char16_t* path;
        bool video;
    } cases[] = {
        {u"C:\\films\\Clip.MKV", true},  {u"clip.mp4", false},         {u"no dot", false},
        {u"a.b\\c.mpeg", true},         {u"C:\\x.mkv\\readme", false}, {u"show.M2TS", true},
        {u"song.m4a", false},            {u".rmvb", true},             {u"clip.mkv.txt", false},
    };
    // The extension is matched without regard to case and only on the last path component. ".rmvb"
    // counts even with an empty name, and "clip.mkv.txt" does not.
    for (const Case& c : cases) EXPECT_EQ(IsVideoFile(c.path), c.video) << WideToUtf8(c.path);
}

TEST_F(VideoEngine, LibraryWithoutErrorStringIsRejectedAndFreed)
{
    WCHAR exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    WString path = exe;
    // Built from the test executable's folder as lib\partial_mpv.dll beside it.
    path = path.substr(0, path.rfind('\\') + 1) + u"lib\\partial_mpv.dll";
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_TRUE(module) << GetLastError();
    // Every other entry point is present, so the rejection can only come from mpv_error_string.
    ASSERT_TRUE(GetProcAddress(module, "mpv_free_node_contents"));   // all the others are there
    EXPECT_FALSE(TakeMpvModule(module));
    // This test loaded the module once, so its absence afterwards shows that TakeMpvModule
    // released it.
    EXPECT_EQ(GetModuleHandleW(u"partial_mpv.dll"), nullptr);
    WString error = GetMpvLoadError();
    EXPECT_EQ(error.rfind(u"GetProcAddress(\"mpv_error_string\") failed: ", 0), 0u) << WideToUtf8(error);
    // The message ends with the GetLastError code as eight hex digits in parentheses, 13
    // characters in all.
    EXPECT_EQ(error.substr(error.size() - 13), u" (0x0000007F)") << WideToUtf8(error);
}

TEST_F(VideoEngine, NewInstanceOptionsInOrderAndObservedProperties)
{
    SetYtdlpPath(u"C:\\Program Files\\tools\\yt-dlp.exe");
    InstallMpvForTests(FakeApi(), nullptr);
    // 0x10020 is 65568 in decimal, which is how the wid option logs it.
    HWND host = reinterpret_cast<HWND>(0x10020);
    ASSERT_TRUE(InitMpv(host));
    EXPECT_TRUE(IsMpvCreated());
    // Every option comes before initialize and every observe after it; the yt-dlp path appears
    // with forward slashes inside script-opts.
    std::vector<std::string> expected = {
        "option wid=65568",
        "option vo=gpu",
        "option hwdec=auto",
        "option keep-open=yes",
        "option input-default-bindings=no",
        "option input-vo-keyboard=no",
        "option osd-level=1",
        "option ytdl=yes",
        "option script-opts=ytdl_hook-ytdl_path=C:/Program Files/tools/yt-dlp.exe",
        "option cache=yes",
        "option demuxer-max-bytes=150MiB",
        "option sub-auto=fuzzy",
        "initialize",
        "observe time-pos double",
        "observe duration double",
        "observe pause flag",
        "observe idle-active flag",
        "observe eof-reached flag",
    };
    EXPECT_EQ(g_calls, expected);
    ShutdownMpv();
    // Shutdown ends through terminate_destroy, not destroy.
    EXPECT_EQ(g_calls.back(), "terminate");
    EXPECT_FALSE(IsMpvCreated());
    // The yt-dlp path applies to the whole process, so it is cleared for later tests.
    SetYtdlpPath(u"");
}

TEST_F(VideoEngine, OperationsSendTheirCommandsAndProperties)
{
    // Installing with kHandle gives the operations an instance to act on without InitMpv.
    InstallMpvForTests(FakeApi(), kHandle);
    struct Case {
        void (*act)();
        const char* sent;
    } cases[] = {
        {[] { SeekMpvRelative(-5); }, "command seek -5.0 relative"},
        {[] { SeekMpvAbsolute(75); }, "command seek 75.0 absolute"},
        {[] { SeekMpvRelative(2.25); }, "command seek 2.2 relative"},
        {[] { SetMpvVolume(0.5f); }, "property volume=double 50.0"},
        {[] { SetMpvVolume(4.0f); }, "property volume=double 400.0"},
        {[] { SetMpvMute(true); }, "property mute=flag 1"},
        {[] { PauseMpv(); }, "property pause=flag 1"},
        {[] { ResumeMpv(); }, "property pause=flag 0"},
        {[] { ToggleMpvPause(); }, "property pause=flag 0"},   // the observed pause is still the initial true
        {[] { SetMpvAudioOnly(true); }, "property vid=no"},
        {[] { SetMpvAudioOnly(false); }, "property vid=auto"},
        {[] { StopMpv(); }, "command stop"},
    };
    // Each operation must make exactly one library call. Seek amounts show one decimal, so 2.25
    // logs as 2.2. Volume is scaled by 100: 0.5 gives 50.0 and 4.0 gives 400.0.
    for (const Case& c : cases) {
        g_calls.clear();
        c.act();
        ASSERT_EQ(g_calls.size(), 1u) << c.sent;
        EXPECT_EQ(g_calls[0], c.sent);
    }
    g_calls.clear();
    // A load that succeeds sends loadfile with the UTF-8 path and then unpauses.
    EXPECT_TRUE(LoadMpvFile(u"C:\\Vid\u00e9os\\clip.mkv"));
    g_commandResult = -1;
    // A failed loadfile returns false and sends no unpause.
    EXPECT_FALSE(LoadMpvUrl(u"https://example.com/v.mkv"));
    // A loaded file plays even after the end of the last one paused the instance.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"command loadfile C:\\Vid\xc3\xa9os\\clip.mkv",
                                                  "property pause=flag 0",
                                                  "command loadfile https://example.com/v.mkv"}));
    g_calls.clear();
    // The UTF-8 title comes back as UTF-16, and its string is freed exactly once.
    EXPECT_EQ(GetMpvMediaTitle(), u"Caf\u00e9 clip");
    EXPECT_EQ(g_calls, std::vector<std::string>{"free title"});

    // Without an instance nothing reaches the library.
    InstallMpvForTests(FakeApi(), nullptr);
    g_calls.clear();
    SeekMpvRelative(-5);
    SetMpvVolume(1.0f);
    StopMpv();
    EXPECT_FALSE(LoadMpvFile(u"C:\\clip.mkv"));
    EXPECT_TRUE(GetMpvMediaTitle().empty());
    EXPECT_TRUE(g_calls.empty());
}

// Polls up to 500 times, 10 ms apart, about five seconds in all, and reports whether the condition
// held in time.
bool WaitUntilTrue(bool (*condition)())
{
    for (int i = 0; i < 500; ++i) {
        if (condition()) return true;
        Sleep(10);
    }
    return false;
}

// The event's data points into a ring of 16 static slots so that it outlives this call while
// queued; more than 16 pending property events would overwrite earlier ones.
mpv_event PropertyEvent(const char* name, mpv_format format, void* data)
{
    static mpv_event_property props[16];
    static int next = 0;
    mpv_event_property& p = props[next++ % 16];
    p.name = name;
    p.format = format;
    p.data = data;
    mpv_event e = {};
    e.event_id = MPV_EVENT_PROPERTY_CHANGE;
    e.data = &p;
    return e;
}

mpv_event EventOf(mpv_event_id id, void* data = nullptr)
{
    mpv_event e = {};
    e.event_id = id;
    e.data = data;
    return e;
}

// Hands the fake instance these events and waits until the event thread has taken them all.
bool FeedEvents(std::deque<mpv_event> events)
{
    // The queue is replaced, not appended to.
    EnterCriticalSection(&g_eventsLock);
    g_events = std::move(events);
    LeaveCriticalSection(&g_eventsLock);
    bool taken = WaitUntilTrue([] {
        EnterCriticalSection(&g_eventsLock);
        bool empty = g_events.empty();
        LeaveCriticalSection(&g_eventsLock);
        return empty;
    });
    // The last one handled: the event thread has come back for more.
    g_idleWaitsSeen = g_idleWaits.load();
    // An idle wait counted after the snapshot means the event thread found nothing more and came
    // back, so it has finished handling the last event.
    return taken && WaitUntilTrue([] { return g_idleWaits.load() > g_idleWaitsSeen; });
}

// A message-only window standing for the main window, with the fake instance made for it.
HWND StartWithMainWindow()
{
    // HWND_MESSAGE makes a message-only window, which receives posted messages but is never shown.
    HWND window = CreateWindowExW(0, u"STATIC", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!window) return nullptr;
    SetMainWindow(window);
    InstallMpvForTests(FakeApi(), nullptr);
    // On failure the main window is unset and destroyed, so the caller only has to check for null.
    if (!InitMpv(window)) {
        SetMainWindow(nullptr);
        DestroyWindow(window);
        return nullptr;
    }
    return window;
}

// Both signals of one end of file (the flag and the end-file event) ask for the next item
// once; a second file's end asks again; positions reach the getters.
TEST_F(VideoEngine, OneEndOfFileAsksForTheNextItemOnce)
{
    HWND window = StartWithMainWindow();
    ASSERT_TRUE(window);
    // Static so that the pointers carried by the queued events stay valid for the whole test.
    static double position = 12.5, length = 30.0;
    static int yes = 1, no = 0;
    static mpv_event_end_file eof = {}, stopped = {};
    eof.reason = MPV_END_FILE_REASON_EOF;
    stopped.reason = MPV_END_FILE_REASON_STOP;
    mpv_event start = EventOf(MPV_EVENT_START_FILE);
    // The first eof-reached flag and the EOF end-file event make one end and one request, and the
    // repeated flag adds nothing. After a new start, the STOP end asks nothing. The last EOF end
    // after another start asks again, for two requests in all.
    ASSERT_TRUE(FeedEvents({start,
                            PropertyEvent("time-pos", MPV_FORMAT_DOUBLE, &position),
                            PropertyEvent("duration", MPV_FORMAT_DOUBLE, &length),
                            PropertyEvent("pause", MPV_FORMAT_FLAG, &no),
                            PropertyEvent("idle-active", MPV_FORMAT_FLAG, &no),
                            PropertyEvent("eof-reached", MPV_FORMAT_FLAG, &yes),
                            EventOf(MPV_EVENT_END_FILE, &eof),
                            PropertyEvent("eof-reached", MPV_FORMAT_FLAG, &yes),
                            start,
                            PropertyEvent("eof-reached", MPV_FORMAT_FLAG, &no),
                            EventOf(MPV_EVENT_END_FILE, &stopped),
                            start,
                            EventOf(MPV_EVENT_END_FILE, &eof)}));
    EXPECT_DOUBLE_EQ(GetMpvTimePos(), 12.5);
    EXPECT_DOUBLE_EQ(GetMpvDuration(), 30.0);
    EXPECT_TRUE(IsMpvPlaying());
    EXPECT_FALSE(IsMpvPaused());
    // Shutdown comes first so that no event arrives while the queue is read; each WM_COMMAND 204
    // with lParam 0 counts as one request.
    ShutdownMpv();
    int nexts = 0;
    MSG msg;
    while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE))
        if (msg.message == WM_COMMAND && LOWORD(msg.wParam) == 204 && msg.lParam == 0) ++nexts;
    EXPECT_EQ(nexts, 2);
    // After shutdown the position reads 0 and nothing plays.
    EXPECT_DOUBLE_EQ(GetMpvTimePos(), 0.0);
    EXPECT_FALSE(IsMpvPlaying());
    SetMainWindow(nullptr);
    DestroyWindow(window);
}

// A file libmpv took but could not play ends with an error: the window hears of it once,
// with the count that tells it whether a later load has replaced that file.
TEST_F(VideoEngine, AFileThatFailsOnceLoadingIsReportedOnceAsTheCurrentLoad)
{
    HWND window = StartWithMainWindow();
    ASSERT_TRUE(window);
    // Loading first gives a current load number for the failure report to carry.
    ASSERT_TRUE(LoadMpvFile(u"C:\\broken.mkv"));
    static mpv_event_end_file failed = {};
    static int yes = 1;
    failed.reason = MPV_END_FILE_REASON_ERROR;
    mpv_event end = EventOf(MPV_EVENT_END_FILE, &failed);
    // Two error ends with idle-active between them still make one report and no request for the
    // next item.
    ASSERT_TRUE(FeedEvents({EventOf(MPV_EVENT_START_FILE), end, PropertyEvent("idle-active", MPV_FORMAT_FLAG, &yes), end}));
    std::vector<WPARAM> reports;
    int nexts = 0;
    MSG msg;
    while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_APP_VIDEO_FAILED) reports.push_back(msg.wParam);
        if (msg.message == WM_COMMAND && LOWORD(msg.wParam) == 204) ++nexts;
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(nexts, 0);
    // The report's wParam is the load number, which stays current until the next LoadMpvFile.
    EXPECT_TRUE(IsCurrentMpvLoad(static_cast<unsigned>(reports[0])));
    ASSERT_TRUE(LoadMpvFile(u"C:\\next.mkv"));   // the user opened another file meanwhile
    EXPECT_FALSE(IsCurrentMpvLoad(static_cast<unsigned>(reports[0])));
    ShutdownMpv();
    SetMainWindow(nullptr);
    DestroyWindow(window);
}

}  // namespace
