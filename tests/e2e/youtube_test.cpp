// YouTube end to end through the program's own lib\yt-dlp.exe: Debian's yt-dlp fetches the
// watch links from a local server (the stand-in answers only the search, which needs the
// internet): a result streamed through the video engine (heard through its sound hook)
// while its audio is cached, handed over to the test device at the same position with the
// pitch effect heard, played again from the cache, downloaded, the cache cleared (command
// 119), the dialog's keys and Tab order, and the playback test box with the tool present
// and absent.
#include "gtest_win.h"
#include <cmath>
#include <fstream>
#include "wav_files.h"
#include "e2e/support/session.h"
#include "e2e/support/dialog_controls.h"
#include "e2e/support/window_probe.h"
#include "radio_server.h"
#include "watch_links.h"
#include "native_process.h"
#include "e2e/support/native_db.h"
#include "ytdlp_standin.h"
#include "e2e/support/youtube_folders.h"
#include <shlobj.h>
#include <knownfolders.h>

using namespace e2e;

namespace {

const int kQuery = 751, kResults = 752, kLoadMore = 753, kDownload = 754;

// A key pressed on the keyboard in `control` (SendInput), once it has the focus.
void Key(HWND control, WORD key) { ASSERT_TRUE(PressKeyIn(control, key)); }

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines) out += (out.empty() ? "" : " | ") + line;
    return out;
}

// For what follows a yt-dlp run, which under load takes seconds: whether `text` was
// ever spoken (waiting up to 30 s); announcements queued together come joined by ", ".
bool SpokeAfterRun(PlaybackSession& s, const std::string& text)
{
    bool found = WaitUntil(30000, [&] {
        for (const std::string& line : SpokenTexts(s.speech))
            if ((", " + line + ", ").find(", " + text + ", ") != std::string::npos) return true;
        return false;
    });
    s.Said(0);
    return found;
}

// The media is a sweep: its frequency tells the position, 300 Hz at 0 s rising 20 Hz a second.
const double kSweepBase = 300, kSweepSlope = 20;
// The pitch effect the session has on (+5 semitones): the audio engine's playback of the
// cached file is heard this much higher; the video engine's stream is not.
const double kPitched = 1.3348399;

// The second of the media whose sweep is heard at `hz`.
double SweepSecond(double hz) { return (hz - kSweepBase) / kSweepSlope; }

// Whether the sweep is heard at the end of `wav` once it has `from` frames and a second
// more, its frequencies multiplied by `factor`; `position` gets the second of the media
// heard there.
bool HeardSweep(const WString& wav, size_t from, double* position = nullptr, double factor = 1.0)
{
    return WaitUntil(20000, [&] {
        wav::Audio a = wav::Read(wav);
        if (a.Frames() < from + 44100) return false;
        size_t at = a.Frames() - 4410;
        double hz = heard::Frequency(a, at, 4410) / factor;
        if (hz < kSweepBase - 10 || hz > kSweepBase + 30 * kSweepSlope + 10 || heard::Level(a, at, 4410) < 0.05)
            return false;
        if (position) *position = SweepSecond(hz);
        return true;
    });
}

// The second of the media the device's first sound from `from` on began with (its
// second tenth of a second, past the tempo processor's onset), heard pitched: waited
// for until the device has written that tenth (a busy machine writes it late).
bool CachedStart(const WString& wav, size_t from, double* position)
{
    return WaitUntil(20000, [&] {
        wav::Audio a = wav::Read(wav);
        size_t at = heard::FirstSound(a, from) + 4410;
        if (at + 4410 > a.Frames()) return false;
        *position = SweepSecond(heard::Frequency(a, at, 4410) / kPitched);
        return true;
    });
}

// The frequency the device plays once it has played half a second more than `from`
// frames, taken back through the pitch effect; 0 when no sound came in time.
double PitchedHeard(PlaybackSession& s, size_t from)
{
    double hz = 0;
    WaitUntil(20000, [&] {
        wav::Audio a = wav::Read(s.wav);
        if (a.Frames() < from + 22050 || heard::Level(a, a.Frames() - 4410, 4410) <= 0.05) return false;
        hz = heard::Frequency(a, a.Frames() - 4410, 4410) / kPitched;
        return true;
    });
    return hz;
}

bool HeardPitchedTone(PlaybackSession& s, size_t from) { return HeardSweep(s.wav, from, nullptr, kPitched); }

// The stand-in's runs (JSON arrays of arguments) with `part` among them.
std::vector<std::string> Runs(const std::string& log, const std::string& part)
{
    std::vector<std::string> found;
    for (const std::string& line : StandinLog(log))
        if (!line.empty() && line[0] == '[' && line.find(part) != std::string::npos) found.push_back(line);
    return found;
}

WString Folder(int csidl)
{
    WCHAR path[MAX_PATH] = {0};
    SHGetFolderPathW(nullptr, csidl, nullptr, 0, path);
    return path;
}

WString CacheFolder() { return Folder(CSIDL_LOCAL_APPDATA) + u"\\Quorvelline\\YouTubeCache"; }

void EmptyCache()
{
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((CacheFolder() + u"\\yt-*.*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return;
    do DeleteFileW((CacheFolder() + u"\\" + found.cFileName).c_str());
    while (FindNextFileW(h, &found));
    FindClose(h);
}

void AddBridge(const PortableCopy& copy)
{
    CopyFileW((BuildDirectory() + u"\\lib\\yt-dlp.exe").c_str(), copy.Path("lib\\yt-dlp.exe").c_str(), FALSE);
}

class YouTube : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Running());
        // AAC in MP4 with its index in front, so that the stream can start before the end
        // has arrived. The answer stops for 6 s halfway: the cache download takes that
        // long, while the stream plays on from the first half.
        std::string m4a = server.Root() + "/tone.m4a";
        ASSERT_EQ(RunNative({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "aevalsrc=0.5*sin(2*PI*(300*t+10*t*t)):s=44100:d=30", "-ac", "2", "-c:a", "aac", "-b:a",
                             "128k", "-movflags", "+faststart", m4a}),
                  0);
        media = ReadAll(m4a);
        ServeWatchLink(server, "tone1", media, static_cast<int>(media.size() / 2), 6000);
        server.Put("results.jsonl",
                   "WARNING: a warning line\n"
                   "{\"id\": \"tone1\", \"title\": \"Tone: One\", \"channel\": \"Chan\", \"duration_string\": \"0:30\", "
                   "\"url\": \"" + server.Url("/watch?v=tone1") + "\"}\r\n"
                   "{\"id\": \"gone2\", \"title\": \"Second\"}\n");
        EmptyCache();
    }
    void TearDown() override { EmptyCache(); }
    // `tool`: the native tool the bridge runs, when not the stand-in.
    void Start(PlaybackSession& s, bool withTool, const std::vector<WString>& files = {},
               const std::string& speed = "2", const std::string& tool = "",
               const std::map<std::string, std::string>& env = {})
    {
        if (withTool) AddBridge(s.copy);
        StartOptions options;
        options.args = files;
        options.env["QUORVELLINE_AUDIO_DEVICES"] = "Speakers=" + UnixPath(s.wav);
        options.env["QUORVELLINE_AUDIO_SPEED"] = speed;
        options.env["QUORVELLINE_COMMAND_TRACE"] = U8(s.trace);
        options.env["QUORVELLINE_YTDLP"] = tool.empty() ? StandinScript() : tool;
        options.env["YTDLP_STANDIN_LOG"] = log();
        options.env["YTDLP_STANDIN_RESULTS"] = server.Root() + "/results.jsonl";
        options.env["QUORVELLINE_ENDPOINT_YOUTUBE_WEB"] = server.Base();
        // The video engine's sound.
        options.env["QUORVELLINE_VIDEO_AO"] = "pcm:" + UnixPath(s.copy.Path("stream.wav"));
        for (const auto& e : env) options.env[e.first] = e.second;
        s.copy.WriteIni("Effects", "Pitch", "1");
        s.copy.WriteIni("Playback", "Pitch", "5");
        SpeechEnv(options, s.speech);
        s.app.reset(new App(e2e::Start(s.copy, options)));
    }
    std::string log() const { return server.Root() + "/args.log"; }
    // The first result's audio in the cache, marked: a sweep of 150 s from `base` Hz
    // rising as the media's does. Its path, or empty when it could not be made.
    WString CacheSweep(double base)
    {
        WString cached = CacheFolder() + u"\\yt-tone1.m4a";
        CreateDirectoryW(CacheFolder().substr(0, CacheFolder().rfind(u'\\')).c_str(), nullptr);
        CreateDirectoryW(CacheFolder().c_str(), nullptr);
        char sweep[96];
        snprintf(sweep, sizeof sweep, "aevalsrc=0.5*sin(2*PI*(%g*t+%g*t*t)):s=44100:d=150", base, kSweepSlope / 2);
        if (RunNative({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", sweep, "-ac", "2", "-c:a", "aac",
                       "-b:a", "128k", UnixPath(cached)}) != 0)
            return WString();
        HANDLE marker = CreateFileW((CacheFolder() + u"\\yt-tone1.v2").c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, 0, nullptr);
        if (marker == INVALID_HANDLE_VALUE) return WString();
        CloseHandle(marker);
        return cached;
    }
    // The YouTube dialog opened with Ctrl+Y in the main window, a search for "tone", and
    // Enter on its first result, which says `said`; then Escape closes the dialog.
    bool PlayFirstResult(PlaybackSession& s, const std::string& said)
    {
        s.Key({'Y', true, false, 105});
        HWND dialog = WaitForDialog(s.app->pid, "YouTube");
        if (!dialog) return false;
        HWND edit = GetDlgItem(dialog, kQuery), list = GetDlgItem(dialog, kResults);
        SetControlText(dialog, kQuery, "tone");
        if (!BringToFront(edit)) return false;
        PressKey(VK_RETURN);
        if (!SpokeAfterRun(s, "2 results")) return false;
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        PressKey(VK_TAB);
        if (!WaitUntil(3000, [&] { return FocusOf(dialog) == list; })) return false;
        PressKey(VK_RETURN);
        if (!SpokeAfterRun(s, said)) return false;
        PressKey(VK_ESCAPE);
        return WaitGone(dialog);
    }
    // A search for "clips" typed in the dialog, in front, with Enter: exactly 50 results
    // ("Clip 00" to "Clip 49"), so that Load More is offered. The dialog, or null.
    HWND SearchFiftyClips(PlaybackSession& s)
    {
        std::string lines;
        for (int i = 0; i < 50; ++i) {
            char line[64];
            snprintf(line, sizeof line, "{\"id\": \"v%02d\", \"title\": \"Clip %02d\"}\n", i, i);
            lines += line;
        }
        server.Put("results.jsonl", lines);
        Start(s, true);
        if (!s.Window()) return nullptr;
        PostCommand(s.Window(), 105);
        HWND dialog = WaitForDialog(s.app->pid, "YouTube");
        if (!dialog || !BringToFront(dialog)) return nullptr;
        HWND edit = GetDlgItem(dialog, kQuery);
        if (!WaitUntil(3000, [&] { return FocusOf(dialog) == edit; })) return nullptr;
        SetControlText(dialog, kQuery, "clips");
        PressKey(VK_RETURN);
        return SpokeAfterRun(s, "50 results") ? dialog : nullptr;
    }
    RadioServer server;
    std::string media;
};

TEST_F(YouTube, SearchPlayFromCacheDownloadAndClear)
{
    PlaybackSession s("youtube");
    Start(s, true);
    ASSERT_TRUE(s.Window()) << s.State();
    PostCommand(s.Window(), 105);
    HWND dialog = WaitForDialog(s.app->pid, "YouTube");
    ASSERT_TRUE(dialog);
    HWND edit = GetDlgItem(dialog, kQuery), list = GetDlgItem(dialog, kResults);
    EXPECT_TRUE(WaitUntil(3000, [&] { return FocusOf(dialog) == edit; }));
    // Tab order: edit, list, the two buttons, Close (Load More is skipped while disabled).
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kLoadMore)));
    EXPECT_EQ(GetNextDlgTabItem(dialog, edit, FALSE), list);
    EXPECT_EQ(GetNextDlgTabItem(dialog, list, FALSE), GetDlgItem(dialog, kDownload));
    EXPECT_EQ(GetNextDlgTabItem(dialog, GetDlgItem(dialog, kDownload), FALSE), GetDlgItem(dialog, IDCANCEL));

    // Enter in the edit field searches through yt-dlp.
    SetControlText(dialog, kQuery, "tone \"x\" & y");
    Key(edit, VK_RETURN);
    EXPECT_TRUE(SpokeAfterRun(s, "2 results"));
    EXPECT_EQ(ListRows(dialog, kResults), (std::vector<std::string>{"Tone: One - Chan [0:30]", "Second"}));
    std::vector<std::string> runs = StandinLog(log());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], R"(["--flat-playlist", "--dump-json", "ytsearch50:tone x  y"])");

    // Tab to the list, Enter on the first line: the video engine streams the sound without
    // the picture while the audio is cached; then playback moves to the cached file, at the
    // position the stream had reached, on the test device, where the pitch effect applies.
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    Key(edit, VK_TAB);
    ASSERT_TRUE(WaitUntil(3000, [&] { return FocusOf(dialog) == list; }));
    size_t before = s.Now();
    Key(list, VK_RETURN);
    EXPECT_TRUE(SpokeAfterRun(s, "Streaming, effects will activate shortly"));
    WString stream = s.copy.Path("stream.wav");
    EXPECT_TRUE(HeardSweep(stream, 0));
    EXPECT_FALSE(IsWindowVisible(FindWindowExW(s.Window(), nullptr, u"Static", nullptr)));
    RECT r;
    GetWindowRect(s.Window(), &r);
    EXPECT_EQ(r.right - r.left, 500);
    EXPECT_EQ(r.bottom - r.top, 150);
    EXPECT_TRUE(SpokeAfterRun(s, "Effects activated"));
    double streamed = -1, cached = -1;
    EXPECT_TRUE(HeardSweep(stream, 0, &streamed));
    EXPECT_GT(streamed, 4.0);   // the cache download takes 6 s
    EXPECT_TRUE(HeardSweep(s.wav, before, nullptr, kPitched));
    EXPECT_TRUE(CachedStart(s.wav, before, &cached));
    // Where the cached file began. From the beginning it would be near 0. libmpv's pcm
    // output keeps no time of its own, so the position libmpv reports trails the sound
    // the hook has written, by more the busier the machine is (3.9 s was seen with two
    // test shards, the fuzzers and a build beside it): the stream's end bounds it above.
    EXPECT_GT(cached, 1.0) << "streamed to " << streamed << " s, cached file began at " << cached;
    EXPECT_LT(cached, streamed + 0.5) << "streamed to " << streamed << " s, cached file began at " << cached;
    std::vector<std::string> watch = Runs(log(), "\"" + server.Url("/watch?v=tone1") + "\"]");
    ASSERT_EQ(watch.size(), 2u) << StandinLog(log()).size() << " runs";
    // The cache template reached the tool as the Unix path of the cache folder.
    std::vector<std::string> cacheRuns = Runs(log(), "\"" + UnixPath(CacheFolder()) + "/yt-tone1.%(ext)s\"");
    ASSERT_EQ(cacheRuns.size(), 1u);
    EXPECT_EQ(Runs(log(), "\"-J\"").size(), 1u);   // the video engine's own run of the tool
    EXPECT_EQ(ReadFileBytes(CacheFolder() + u"\\yt-tone1.m4a"), media);
    EXPECT_TRUE(PathExists(CacheFolder() + u"\\yt-tone1.v2"));

    // Again: from the cache, without running yt-dlp.
    size_t runCount = Runs(log(), "").size();
    before = s.Now();
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kResults, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
    EXPECT_TRUE(Spoke(s, "Playing from cache"));
    EXPECT_TRUE(HeardPitchedTone(s, before));
    EXPECT_EQ(Runs(log(), "").size(), runCount);

    // A result whose media the service does not have: the stream starts, nothing is cached
    // and playback never moves to a cached file.
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kResults, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
    EXPECT_TRUE(SpokeAfterRun(s, "Streaming, effects will activate shortly"));
    EXPECT_TRUE(WaitUntil(20000, [&] { return Runs(log(), "yt-gone2.%(ext)s").size() == 1; }));
    EXPECT_FALSE(PathExists(CacheFolder() + u"\\yt-gone2.m4a"));

    // Download saves the first result under its title in Downloads\Quorvelline\YouTube.
    WString saved = DownloadFolder() + u"\\Tone  One.m4a";
    DeleteFileW(saved.c_str());
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    size_t runsBefore = Runs(log(), "").size();
    PostMessageW(dialog, WM_COMMAND, kDownload, 0);
    EXPECT_TRUE(SpokeAfterRun(s, "Downloaded: Tone  One.m4a"));
    EXPECT_EQ(ReadFileBytes(saved), media);
    // The download's run is among those since it was asked for (the video engine's own
    // run for the stream before may come later on a loaded machine).
    std::vector<std::string> all = Runs(log(), "");
    ASSERT_GT(all.size(), runsBefore);
    EXPECT_TRUE(std::any_of(all.begin() + static_cast<long>(runsBefore), all.end(), [](const std::string& run) {
        return run.find("--no-overwrites") != std::string::npos && run.find("Tone  One.%(ext)s") != std::string::npos;
    })) << all.back();
    DeleteFileW(saved.c_str());
    // The download made its folders in the user's Downloads: they go again once empty.
    WString downloads = DownloadFolder();
    RemoveDirectoryW(downloads.c_str());
    RemoveDirectoryW(downloads.substr(0, downloads.rfind(u'\\')).c_str());

    // Escape closes the dialog; Clear YouTube cache removes the audio and its marker.
    Key(list, VK_ESCAPE);
    ASSERT_TRUE(WaitGone(dialog));
    PostCommand(s.Window(), 119);
    std::vector<std::string> ask = WaitAndDismissDialog(s.app->pid, 10000, IDYES);
    ASSERT_EQ(ask.size(), 1u);
    EXPECT_EQ(ask[0].substr(0, ask[0].find('|')), "Clear YouTube cache");
    // The question may still be closing: the report is the box that says "Removed".
    std::string report;
    WaitUntil(20000, [&] {
        for (const std::string& box : DismissDialogs(s.app->pid, IDYES))
            if (box.find("Removed") != std::string::npos) report = box;
        return !report.empty();
    });
    EXPECT_NE(report.find("Removed 2 cached files."), std::string::npos) << report;
    EXPECT_FALSE(PathExists(CacheFolder() + u"\\yt-tone1.m4a"));
    EXPECT_FALSE(PathExists(CacheFolder() + u"\\yt-tone1.v2"));
}

// A watch link of the web host's row (here the local server) is the service's page: it
// goes to the video engine, which asks the tool for the media and plays its sound,
// where the audio engine would refuse the page.
TEST_F(YouTube, AWatchLinkOfTheWebHostPlaysThroughTheVideoEngine)
{
    PlaybackSession s("youtubewatchlink");
    s.copy.WriteIni("Playback", "RememberState", "1");
    s.copy.WriteIni("State", "TrackCount", "1");
    s.copy.WriteIni("State", "CurrentTrack", "0");
    s.copy.WriteIni("Playlist", "Track0", server.Url("/watch?v=tone1"));
    Start(s, true);
    ASSERT_TRUE(s.Window()) << s.State();
    EXPECT_TRUE(HeardSweep(s.copy.Path("stream.wav"), 0));
    EXPECT_EQ(Runs(log(), "\"-J\"").size(), 1u);   // the video engine's run of the tool
    std::vector<std::string> boxes = DismissDialogs(s.app->pid);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The tool writes every letter past ASCII as a JSON escape, those past the first plane
// as surrogate pairs: the results read and the download is saved in their letters.
TEST_F(YouTube, EscapedTitlesReadAndSaveInTheirLetters)
{
    ServeWatchLink(server, "esc1", media);
    server.Put("results.jsonl", "{\"id\": \"esc1\", \"title\": \"Emoji \\ud83c\\udfb5 song \\u00e9t\\u00e9 \\u2014 "
                                "caf\\u00e9 \\\"live\\\" a\\/b\", \"channel\": \"Cha\\u00eene \\\\o/\", "
                                "\"url\": \"" + server.Url("/watch?v=esc1") + "\"}\n");
    const std::string title = "Emoji \xf0\x9f\x8e\xb5 song \xc3\xa9t\xc3\xa9 \xe2\x80\x94 caf\xc3\xa9 \"live\" a/b";
    PlaybackSession s("youtubeescapes");
    Start(s, true);
    ASSERT_TRUE(s.Window()) << s.State();
    PostCommand(s.Window(), 105);
    HWND dialog = WaitForDialog(s.app->pid, "YouTube");
    ASSERT_TRUE(dialog);
    HWND edit = GetDlgItem(dialog, kQuery), list = GetDlgItem(dialog, kResults);
    ASSERT_TRUE(WaitUntil(3000, [&] { return FocusOf(dialog) == edit; }));
    SetControlText(dialog, kQuery, "cafe");
    ASSERT_TRUE(PressKeys(edit, {VK_RETURN}));
    EXPECT_TRUE(SpokeAfterRun(s, "1 results"));
    EXPECT_EQ(ListRows(dialog, kResults), (std::vector<std::string>{title + " - Cha\xc3\xaene \\o/"}));

    // The file is named from the title, its quotes and slash made blanks.
    const std::string name = "Emoji \xf0\x9f\x8e\xb5 song \xc3\xa9t\xc3\xa9 \xe2\x80\x94 caf\xc3\xa9  live  a b.m4a";
    WString saved = DownloadFolder() + u"\\" + W(name);
    DeleteFileW(saved.c_str());
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    PostMessageW(dialog, WM_COMMAND, kDownload, 0);
    EXPECT_TRUE(SpokeAfterRun(s, "Downloaded: " + name)) << Joined(SpokenTexts(s.speech));
    EXPECT_TRUE(ReadFileBytes(saved) == media) << "nothing whole at " << U8(saved);
    DeleteFileW(saved.c_str());
    WString downloads = DownloadFolder();
    RemoveDirectoryW(downloads.c_str());
    RemoveDirectoryW(downloads.substr(0, downloads.rfind(u'\\')).c_str());
    ASSERT_TRUE(PressKeys(list, {VK_ESCAPE}));
    EXPECT_TRUE(WaitGone(dialog));
}

// A result played from the cache while a playlist entry was playing: the entry keeps
// the position it was left at, and the video's position, its bookmark and what the
// information keys say are the video's, until Next goes back to the playlist.
TEST_F(YouTube, ACachedResultIsWhatPositionsBookmarksAndInformationKeysName)
{
    PlaybackSession s("youtube-item");
    const Keystroke kRight{VK_RIGHT, false, false, 206}, kNext{'B', false, false, 204};
    const Keystroke kPause{VK_SPACE, false, false, 201};
    const Keystroke kBookmark{'M', false, false, 800};
    const Keystroke kFileName{'0', false, false, 260}, kTitle{'1', false, false, 261};
    std::vector<WString> files = MakeSweeps(s.copy, 120);
    s.copy.WriteIni("Playback", "RememberPosMinutes", "1");
    // The cached audio of the first result, long enough to be remembered too.
    WString cached = CacheSweep(kSweepBase);
    ASSERT_FALSE(cached.empty());
    Start(s, true, {files[0], files[1]}, "1");
    ASSERT_TRUE(s.Window()) << s.State();

    // The first entry, moved on to about 10 s and paused there.
    ASSERT_TRUE(WaitUntil(10000, [&] { return s.Press(kFileName, 1) == Texts{"Filename: one.wav"}; }));
    s.Press(kRight, 1);
    s.Press(kRight, 1);
    s.Key(kPause);
    Texts elapsed = s.Press({'E', true, true, 209}, 1);   // "M:SS"
    ASSERT_EQ(elapsed.size(), 1u);
    double entryLeftAt = std::stoi(elapsed[0]) * 60 + std::stoi(elapsed[0].substr(elapsed[0].find(':') + 1));
    ASSERT_GT(entryLeftAt, 8.0);

    ASSERT_TRUE(PlayFirstResult(s, "Playing from cache"));

    // The video, moved on to about 30 s, is what the keys name and what M marks.
    for (int i = 0; i < 6; ++i) s.Press(kRight, 1);
    EXPECT_EQ(s.Press(kFileName, 1), Texts{"Filename: yt-tone1.m4a"});
    EXPECT_EQ(s.Press(kTitle, 1), Texts{"Tone: One"});
    EXPECT_EQ(s.Press(kBookmark, 1), Texts{"Bookmark added"});
    NativeDb db(s.copy.Path("Quorvelline.db"));
    std::vector<std::string> mark = db.Row("SELECT path, position FROM bookmarks;");
    ASSERT_EQ(mark.size(), 2u);
    EXPECT_EQ(mark[0], U8(cached));
    EXPECT_GT(std::stod(mark[1]), 25.0);

    // Next plays the entry after the one that was current; each kept its own place.
    s.Press(kNext, 1);
    ASSERT_TRUE(WaitUntil(10000, [&] { return s.Press(kFileName, 1) == Texts{"Filename: two.wav"}; }));
    std::vector<std::string> entry =
        db.Row("SELECT position FROM file_positions WHERE path = " + NativeDb::Quote(U8(files[0])) + ";");
    ASSERT_EQ(entry.size(), 1u);
    EXPECT_NEAR(std::stod(entry[0]), entryLeftAt, 1.0);
    std::vector<std::string> video =
        db.Row("SELECT position FROM file_positions WHERE path = " + NativeDb::Quote(U8(cached)) + ";");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_GT(std::stod(video[0]), 25.0);
}

// Stop and Play while a result is current, played from the cache or streamed while
// it was cached: Play starts the video again from its beginning, as it does a file (the
// cached audio once it is there, else the stream, handed over when the audio is in),
// not the playlist entry the video replaced, whose remembered position stays where the
// entry was left.
TEST_F(YouTube, PlayAfterStopStartsTheResultAgain)
{
    const Keystroke kRight{VK_RIGHT, false, false, 206}, kPause{VK_SPACE, false, false, 201};
    const Keystroke kStop{'V', false, false, 202}, kPlay{'X', false, false, 212};
    const Keystroke kFileName{'0', false, false, 260}, kTitle{'1', false, false, 261};
    const struct {
        const char* name;
        bool cached;        // in the cache before it is played
        bool playWhenIn;    // streamed: Play once its audio is cached, else at once
    } cases[] = {{"from the cache", true, false}, {"streamed, Play once cached", false, true},
                 {"streamed, Play while it is cached", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmptyCache();
        PlaybackSession s("youtube-stop-play");
        // A steady tone below the video's sweep: what is heard tells which plays.
        std::vector<WString> files = MakeSweeps(s.copy, 120, 0);
        s.copy.WriteIni("Playback", "RememberPosMinutes", "1");
        if (c.cached) {
            ASSERT_FALSE(CacheSweep(kSweepBase).empty());
        }
        // Play while it is cached: a server slow enough that Play comes first.
        if (!c.cached && !c.playWhenIn) ServeWatchLink(server, "tone1", media, static_cast<int>(media.size() / 2), 15000);
        Start(s, true, {files[0]}, "1");
        ASSERT_TRUE(s.Window()) << s.State();
        ASSERT_TRUE(WaitUntil(10000, [&] { return s.Press(kFileName, 1) == Texts{"Filename: one.wav"}; }));
        s.Press(kRight, 1);
        s.Press(kRight, 1);
        s.Key(kPause);
        double entryLeftAt = s.Elapsed();
        ASSERT_GT(entryLeftAt, 8.0);

        ASSERT_TRUE(PlayFirstResult(s, c.cached ? "Playing from cache" : "Streaming, effects will activate shortly"));
        s.Key(kStop);
        // The dialog opened again starts with an empty list: the title stays the video's.
        s.Key({'Y', true, false, 105});
        HWND dialog = WaitForDialog(s.app->pid, "YouTube");
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(PressKeys(GetDlgItem(dialog, kQuery), {VK_ESCAPE}));
        ASSERT_TRUE(WaitGone(dialog));
        if (!c.cached && c.playWhenIn) {
            ASSERT_TRUE(WaitUntil(30000, [&] { return PathExists(CacheFolder() + u"\\yt-tone1.v2"); }));
        }
        size_t before = s.Now();
        ULONGLONG played = GetTickCount64();
        // No further into the video than the time since Play (it began at its beginning).
        auto sincePlay = [&] { return (GetTickCount64() - played) / 1000.0 + 1.5; };
        s.Key(kPlay);
        if (!c.cached && !c.playWhenIn) {
            EXPECT_TRUE(SpokeAfterRun(s, "Effects activated"));
            before = s.Now();
        }
        EXPECT_EQ(s.Press(kFileName, 1), Texts{"Filename: yt-tone1.m4a"});
        EXPECT_EQ(s.Press(kTitle, 1), Texts{"Tone: One"});
        double elapsed = s.Elapsed();
        EXPECT_GE(elapsed, 0.0);
        EXPECT_LT(elapsed, sincePlay());
        // The device plays the video's sweep (pitched by the effect).
        double hz = PitchedHeard(s, before);
        EXPECT_GT(hz, kSweepBase - 10) << "heard " << hz * kPitched << " Hz";
        EXPECT_LT(hz, kSweepBase + sincePlay() * kSweepSlope) << "heard " << hz * kPitched << " Hz";
        // The entry's remembered position is where it was left.
        NativeDb db(s.copy.Path("Quorvelline.db"));
        std::vector<std::string> entry =
            db.Row("SELECT position FROM file_positions WHERE path = " + NativeDb::Quote(U8(files[0])) + ";");
        ASSERT_EQ(entry.size(), 1u);
        EXPECT_NEAR(std::stod(entry[0]), entryLeftAt, 1.0);
    }
}

// Without the video engine a result not cached is downloaded first, with the window
// answering: announced at once, and Escape gives the download up at once. What played
// before (a result from the cache) plays on and is still what the keys name.
TEST_F(YouTube, ADownloadGivenUpLeavesWhatPlayedBefore)
{
    PlaybackSession s("youtube-given-up");
    const Keystroke kFileName{'0', false, false, 260}, kTitle{'1', false, false, 261};
    std::vector<WString> files = MakeSweeps(s.copy, 120, 0);
    ASSERT_FALSE(CacheSweep(kSweepBase).empty());
    DeleteFileW(s.copy.Path("lib\\libmpv-2.dll").c_str());   // no video engine
    Start(s, true, {files[0]}, "1", "", {{"YTDLP_STANDIN_RUN_PAUSE", "20"}});
    ASSERT_TRUE(s.Window()) << s.State();
    ASSERT_TRUE(WaitUntil(10000, [&] { return s.Press(kFileName, 1) == Texts{"Filename: one.wav"}; }));
    s.Key({'Y', true, false, 105});
    HWND dialog = WaitForDialog(s.app->pid, "YouTube");
    ASSERT_TRUE(dialog);
    HWND edit = GetDlgItem(dialog, kQuery), list = GetDlgItem(dialog, kResults);
    SetControlText(dialog, kQuery, "tone");
    ASSERT_TRUE(BringToFront(edit));
    PressKey(VK_RETURN);
    ASSERT_TRUE(SpokeAfterRun(s, "2 results"));
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    PressKey(VK_TAB);
    ASSERT_TRUE(WaitUntil(3000, [&] { return FocusOf(dialog) == list; }));
    PressKey(VK_RETURN);
    ASSERT_TRUE(SpokeAfterRun(s, "Playing from cache"));

    // The second result, which is not cached: its download is announced, the window
    // answers while it runs, and Escape gives it up at once.
    PressKey(VK_DOWN);
    ASSERT_TRUE(WaitUntil(3000, [&] { return SendMessageW(list, LB_GETCURSEL, 0, 0) == 1; }));
    size_t from = SpeechMark(s.speech);
    WindowProbe probe(s.Window());
    PressKey(VK_RETURN);
    EXPECT_TRUE(WaitForSpeech(s.speech, "Downloading audio", 20000, from));
    ASSERT_TRUE(WaitUntil(20000, [&] { return !Runs(log(), "yt-gone2.%(ext)s").empty(); }));
    EXPECT_TRUE(WaitUntil(10000, [&] { return probe.Answers() >= 5; }));
    ULONGLONG pressed = GetTickCount64();
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(SpokeAfterRun(s, "Failed to play this video"));
    EXPECT_LT(GetTickCount64() - pressed, 3000u);
    EXPECT_LT(probe.Stop(), 500u);
    // The Escape gave up the download, not the dialog; the next one closes it.
    EXPECT_TRUE(IsWindow(dialog));
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitGone(dialog));

    // The cached result plays on and is what the keys name.
    EXPECT_EQ(s.Press(kFileName, 1), Texts{"Filename: yt-tone1.m4a"});
    EXPECT_EQ(s.Press(kTitle, 1), Texts{"Tone: One"});
    size_t before = s.Now();
    double hz = PitchedHeard(s, before);
    EXPECT_GT(hz, kSweepBase - 10) << "heard " << hz * kPitched << " Hz";
}

// The program's boxes (dialogs other than `except`) open now.
int BoxesOpen(DWORD pid, HWND except)
{
    int count = 0;
    for (HWND w : TopLevelWindows(pid, u"#32770")) count += w != except && IsWindowVisible(w);
    return count;
}

// A cached file that will not open (random bytes) is no cache: playing the result
// streams it with no box, the file is fetched again meanwhile and playback moves to it;
// the next play is from the cache.
TEST_F(YouTube, ADamagedCachedFileIsFetchedAgainWhileTheStreamPlays)
{
    std::string junk(5000, '\0');
    unsigned seed = 12345;
    for (char& c : junk) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    WString cached = CacheFolder() + u"\\yt-tone1.m4a";
    CreateDirectoryW((Folder(CSIDL_LOCAL_APPDATA) + u"\\Quorvelline").c_str(), nullptr);
    CreateDirectoryW(CacheFolder().c_str(), nullptr);
    {
        HANDLE h = CreateFileW(cached.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(h, junk.data(), static_cast<DWORD>(junk.size()), &written, nullptr);
        CloseHandle(h);
        ASSERT_EQ(written, junk.size());
    }
    PlaybackSession s("youtube-damaged-cache");
    Start(s, true);
    ASSERT_TRUE(s.Window()) << s.State();
    PostCommand(s.Window(), 105);
    HWND dialog = WaitForDialog(s.app->pid, "YouTube");
    ASSERT_TRUE(dialog);
    HWND edit = GetDlgItem(dialog, kQuery), list = GetDlgItem(dialog, kResults);
    ASSERT_TRUE(BringToFront(dialog));
    ASSERT_TRUE(WaitUntil(3000, [&] { return FocusOf(dialog) == edit; }));
    SetControlText(dialog, kQuery, "tone");
    PressKey(VK_RETURN);
    ASSERT_TRUE(SpokeAfterRun(s, "2 results"));
    PressKey(VK_TAB);
    ASSERT_TRUE(WaitUntil(3000, [&] { return FocusOf(dialog) == list; }));
    if (SendMessageW(list, LB_GETCURSEL, 0, 0) != 0) PressKey(VK_HOME);
    ASSERT_TRUE(WaitUntil(3000, [&] { return SendMessageW(list, LB_GETCURSEL, 0, 0) == 0; }));
    PressKey(VK_RETURN);
    EXPECT_TRUE(SpokeAfterRun(s, "Streaming, effects will activate shortly")) << Joined(SpokenTexts(s.speech));
    EXPECT_EQ(BoxesOpen(s.app->pid, dialog), 0);
    EXPECT_TRUE(SpokeAfterRun(s, "Effects activated"));
    EXPECT_TRUE(ReadFileBytes(cached) == media) << "the cached file is not the media";
    EXPECT_TRUE(PathExists(CacheFolder() + u"\\yt-tone1.v2"));
    size_t before = s.Now();
    EXPECT_TRUE(HeardPitchedTone(s, before));

    // Again: from the cache.
    ASSERT_TRUE(BringToFront(dialog));
    ASSERT_TRUE(WaitUntil(3000, [&] { return FocusOf(dialog) == list; }));
    before = s.Now();
    PressKey(VK_RETURN);
    EXPECT_TRUE(SpokeAfterRun(s, "Playing from cache"));
    EXPECT_TRUE(HeardPitchedTone(s, before));
    EXPECT_EQ(BoxesOpen(s.app->pid, dialog), 0);
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitGone(dialog));
}

// The last page, reached with the Load More button by real keys: the search brings
// exactly 50 results, so the button is offered; the next page brings nothing new, so it
// is disabled while it holds the focus. The results list takes the focus from it, is
// read, and Tab and Escape go on working.
TEST_F(YouTube, TheLastLoadMoreLeavesTheKeyboardWorking)
{
    PlaybackSession s("youtube-last-page");
    HWND dialog = SearchFiftyClips(s);
    ASSERT_TRUE(dialog);
    HWND list = GetDlgItem(dialog, kResults), more = GetDlgItem(dialog, kLoadMore);
    ASSERT_TRUE(IsWindowEnabled(more));

    // Tab, Tab: the list, then Load More, which Space presses.
    PressKey(VK_TAB);
    ASSERT_TRUE(WaitUntil(3000, [&] { return FocusOf(dialog) == list; }));
    PressKey(VK_TAB);
    ASSERT_TRUE(WaitUntil(3000, [&] { return FocusOf(dialog) == more; }));
    size_t read = ReadTexts(s.speech).size();
    PressKey(VK_SPACE);
    EXPECT_TRUE(SpokeAfterRun(s, "0 more loaded"));
    EXPECT_EQ(Runs(log(), "ytsearch100:clips").size(), 1u);
    ASSERT_TRUE(WaitUntil(3000, [&] { return !IsWindowEnabled(more); }));
    EXPECT_EQ(ListRows(dialog, kResults).size(), 50u);
    // The focus is on the results list, and the reader says so.
    EXPECT_TRUE(WaitUntil(3000, [&] { return FocusOf(dialog) == list; })) << "focus on " << FocusOf(dialog);
    auto readSince = [&](const std::string& part) {
        return WaitUntil(5000, [&] {
            for (const std::string& line : ReadTexts(s.speech, read))
                if (line.find(part) != std::string::npos) return true;
            return false;
        });
    };
    EXPECT_TRUE(readSince("list")) << Joined(ReadTexts(s.speech, read));

    // Tab moves on past the disabled button to Download, and is read.
    read = ReadTexts(s.speech).size();
    PressKey(VK_TAB);
    EXPECT_TRUE(WaitUntil(3000, [&] { return FocusOf(dialog) == GetDlgItem(dialog, kDownload); }));
    EXPECT_TRUE(readSince("Download")) << Joined(ReadTexts(s.speech, read));
    // Escape closes the dialog.
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitGone(dialog));
}

// The results list by ear, with real keys: entered with Alt+R after a search it starts
// on its first line, read with its place; each key reads the line it reaches; End on
// the last line starts a background load that, finding nothing new on the last page,
// says so; Enter plays the line under the caret.
TEST_F(YouTube, TheResultsListIsReadFromItsFirstLineAndItsLastPageSaysSo)
{
    PlaybackSession s("youtube-list-keys");
    HWND dialog = SearchFiftyClips(s);
    ASSERT_TRUE(dialog);
    HWND list = GetDlgItem(dialog, kResults);
    // Each key with what the reader reads after it (its last reading), up to 5 s.
    auto press = [&](WORD key, bool alt, const std::string& reads) {
        size_t from = ReadTexts(s.speech).size();
        PressKey(key, false, false, alt);
        std::vector<std::string> got;
        bool read = WaitUntil(5000, [&] {
            got = ReadTexts(s.speech, from);
            return !got.empty() && got.back() == reads;
        });
        EXPECT_TRUE(read) << "key " << key << ": " << Joined(got);
    };
    press('R', true, "Results:, list, Clip 00, 1 of 50");
    ASSERT_EQ(FocusOf(dialog), list);
    press(VK_DOWN, false, "Clip 01, 2 of 50");
    press(VK_END, false, "Clip 49, 50 of 50");
    EXPECT_TRUE(SpokeAfterRun(s, "Loading more"));
    EXPECT_TRUE(SpokeAfterRun(s, "0 more loaded"));
    EXPECT_EQ(Runs(log(), "ytsearch100:clips").size(), 1u);
    press(VK_UP, false, "Clip 48, 49 of 50");
    press(VK_HOME, false, "Clip 00, 1 of 50");
    // Enter plays the first line's video: the tool is run for its watch link.
    PressKey(VK_RETURN);
    EXPECT_TRUE(WaitUntil(30000, [&] { return !Runs(log(), "watch?v=v00").empty(); }))
        << Joined(SpokenTexts(s.speech));
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitGone(dialog));
}

TEST_F(YouTube, PlaybackTestBoxWithTheToolPresentAndAbsent)
{
    {
        PlaybackSession s("youtube-test-box");
        Start(s, true);
        ASSERT_TRUE(s.Window()) << s.State();
        PostCommand(s.Window(), 118);
        std::vector<std::string> box = WaitAndDismissDialog(s.app->pid, 15000);
        ASSERT_EQ(box.size(), 1u);
        EXPECT_EQ(box[0].substr(0, box[0].find('|')), "Test YouTube playback");
        EXPECT_NE(box[0].find("yt-dlp is working."), std::string::npos) << box[0];
        // The version Debian's tool gives, without its line end.
        std::string versionFile = server.Root() + "/version.txt";
        ASSERT_EQ(RunNative({"sh", "-c", "yt-dlp --version > '" + versionFile + "'"}), 0);
        std::string version = ReadAll(versionFile);
        while (!version.empty() && (version.back() == '\n' || version.back() == '\r')) version.pop_back();
        ASSERT_FALSE(version.empty());
        EXPECT_NE(box[0].find("Version: " + version + "\n\nlibmpv (for video / fallback): available"), std::string::npos)
            << box[0];
        EXPECT_NE(box[0].find("\\Quorvelline\\quorvelline.log"), std::string::npos) << box[0];
        EXPECT_EQ(StandinLog(log()).back(), R"(["--version"])");
    }
    {
        PlaybackSession s("youtube-no-tool");
        Start(s, false);
        ASSERT_TRUE(s.Window()) << s.State();
        PostCommand(s.Window(), 118);
        std::vector<std::string> box = WaitAndDismissDialog(s.app->pid, 15000);
        ASSERT_EQ(box.size(), 1u);
        EXPECT_NE(box[0].find("yt-dlp not found."), std::string::npos) << box[0];
        // Without the tool the YouTube dialog does not open; a warning says why.
        PostCommand(s.Window(), 105);
        box = WaitAndDismissDialog(s.app->pid, 15000);
        ASSERT_EQ(box.size(), 1u);
        EXPECT_EQ(box[0].substr(0, box[0].find('|')), "YouTube");
        EXPECT_NE(box[0].find("yt-dlp is not configured"), std::string::npos) << box[0];
    }
}

// A tool that starts and fails is no working tool: the bridge without the native tool
// (it says so and ends with 127), and a tool that prints "ERROR: ..." and ends with 1,
// each get the error box, with what the run said.
TEST_F(YouTube, PlaybackTestBoxCallsARunThatFailsAFailure)
{
    std::string failing = server.Root() + "/failing-tool";
    {
        std::ofstream script(failing);
        script << "#!/bin/sh\necho 'ERROR: unable to extract anything'\nexit 1\n";
    }
    ASSERT_EQ(RunNative({"chmod", "+x", failing}), 0);
    const struct {
        std::string tool, said;
    } cases[] = {
        {server.Root() + "/no-such-tool", "cannot run " + server.Root() + "/no-such-tool"},
        {failing, "ERROR: unable to extract anything"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        PlaybackSession s("youtube-failing-tool");
        Start(s, true, {}, "2", c.tool);
        ASSERT_TRUE(s.Window()) << s.State();
        PostCommand(s.Window(), 118);
        std::vector<std::string> box = WaitAndDismissDialog(s.app->pid, 15000);
        ASSERT_EQ(box.size(), 1u);
        EXPECT_EQ(box[0].substr(0, box[0].find('|')), "Test YouTube playback");
        EXPECT_EQ(box[0].find("yt-dlp is working."), std::string::npos) << box[0];
        EXPECT_NE(box[0].find("yt-dlp is present but failed to run."), std::string::npos) << box[0];
        EXPECT_NE(box[0].find(c.said), std::string::npos) << box[0];
    }
}

}  // namespace
