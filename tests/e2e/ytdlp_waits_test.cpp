// yt-dlp runs from the YouTube dialog and the Help menu with a tool that takes its time
// and one that never answers (the stand-in of tests/ytdlp_standin.py, through the
// program's lib\yt-dlp.exe), driven by real keys: the window answers a probe throughout,
// each run is announced when it starts, keys typed meanwhile act once it is over, and
// Escape gives a run up, ends the tool and what it started, and the run fails as a tool
// that failed does.
#include "gtest_win.h"
#include "e2e/support/session.h"
#include "e2e/support/dialog_controls.h"
#include "e2e/support/window_probe.h"
#include "e2e/support/youtube_folders.h"
#include "native_process.h"
#include "radio_server.h"
#include "watch_links.h"
#include "ytdlp_standin.h"
#include <signal.h>

using namespace e2e;

namespace {

const int kQuery = 751, kResults = 752, kLoadMore = 753;
// The longest the window may take to answer the probe.
const ULONGLONG kLongestAnswerMs = 500;
// How long the sleeping tool takes over each run.
const char kPauseSeconds[] = "4";

// Whether `text` was spoken on a line from `from` on, alone or joined with others (waiting
// up to 30 s: a run of the real tool under load takes seconds).
bool SpokeSince(PlaybackSession& s, size_t from, const std::string& text, DWORD ms = 30000)
{
    return WaitUntil(ms, [&] {
        for (const std::string& line : SpokenTexts(s.speech, from))
            if ((", " + line + ", ").find(", " + text + ", ") != std::string::npos) return true;
        return false;
    });
}

// The announcement of a run's start, on its own line (the run's result would have come
// joined to it had the window waited for the run), with the result not yet said.
void HeardAtTheStart(PlaybackSession& s, size_t from, const std::string& start, const std::string& result)
{
    EXPECT_TRUE(WaitForSpeech(s.speech, start, 20000, from)) << start << " was not said on its own";
    EXPECT_FALSE(SpokeSince(s, from, result, 0)) << result << " came with " << start;
}

class YtdlpWaits : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Running());
        std::string m4a = server.Root() + "/tone.m4a";
        ASSERT_EQ(RunNative({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2",
                             "-ac", "2", "-c:a", "aac", "-b:a", "64k", m4a}),
                  0);
        ServeWatchLink(server, "tone1", ReadAll(m4a));
        // Sixty results: the first search brings fifty and offers more, the next page ten.
        std::string lines = "{\"id\": \"tone1\", \"title\": \"Tone One\"}\n";
        for (int i = 1; i < 60; ++i) {
            char line[64];
            snprintf(line, sizeof line, "{\"id\": \"v%02d\", \"title\": \"Clip %02d\"}\n", i, i);
            lines += line;
        }
        server.Put("results.jsonl", lines);
    }
    void Start(PlaybackSession& s, const std::map<std::string, std::string>& env)
    {
        CopyFileW((BuildDirectory() + u"\\lib\\yt-dlp.exe").c_str(), s.copy.Path("lib\\yt-dlp.exe").c_str(), FALSE);
        StartOptions options;
        options.env["QUORVELLINE_AUDIO_DEVICES"] = "Speakers=" + UnixPath(s.wav);
        options.env["QUORVELLINE_YTDLP"] = StandinScript();
        options.env["YTDLP_STANDIN_LOG"] = server.Root() + "/args.log";
        options.env["YTDLP_STANDIN_RESULTS"] = server.Root() + "/results.jsonl";
        options.env["QUORVELLINE_ENDPOINT_YOUTUBE_WEB"] = server.Base();
        options.env["QUORVELLINE_VIDEO_AO"] = "null";
        for (const auto& e : env) options.env[e.first] = e.second;
        SpeechEnv(options, s.speech);
        s.app.reset(new App(e2e::Start(s.copy, options)));
    }
    // Opens the YouTube dialog, brought to the front with the focus in its edit field.
    HWND OpenDialog(PlaybackSession& s)
    {
        PostCommand(s.Window(), 105);
        HWND dialog = WaitForDialog(s.app->pid, "YouTube");
        if (!dialog || !BringToFront(dialog)) return nullptr;
        HWND edit = GetDlgItem(dialog, kQuery);
        return WaitUntil(5000, [&] { return FocusOf(dialog) == edit; }) ? dialog : nullptr;
    }
    RadioServer server;
};

TEST_F(YtdlpWaits, ASleepingToolKeepsTheWindowAnsweringAndTheKeysTypedMeanwhile)
{
    PlaybackSession s("ytdlp-sleeps");
    Start(s, {{"YTDLP_STANDIN_SEARCH_PAUSE", kPauseSeconds}, {"YTDLP_STANDIN_RUN_PAUSE", kPauseSeconds}});
    ASSERT_TRUE(s.Window()) << s.State();
    HWND dialog = OpenDialog(s);
    ASSERT_TRUE(dialog);
    HWND list = GetDlgItem(dialog, kResults);
    SetControlText(dialog, kQuery, "tones");
    {
        SCOPED_TRACE("a search");
        size_t from = SpeechMark(s.speech);
        WindowProbe probe(dialog);
        PressKey(VK_RETURN);
        HeardAtTheStart(s, from, "Searching", "50 results");
        // Tab, typed while the tool runs, moves the focus once the results are in.
        PressKey(VK_TAB);
        EXPECT_TRUE(SpokeSince(s, from, "50 results"));
        EXPECT_TRUE(WaitUntil(5000, [&] { return FocusOf(dialog) == list; })) << "focus on " << FocusOf(dialog);
        EXPECT_LT(probe.Stop(), kLongestAnswerMs);
        EXPECT_GT(probe.Answers(), 10);
    }
    {
        SCOPED_TRACE("Load More");
        PressKey(VK_TAB);
        ASSERT_TRUE(WaitUntil(5000, [&] { return FocusOf(dialog) == GetDlgItem(dialog, kLoadMore); }));
        size_t from = SpeechMark(s.speech);
        WindowProbe probe(dialog);
        PressKey(VK_SPACE);
        HeardAtTheStart(s, from, "Loading more", "10 more loaded");
        EXPECT_TRUE(SpokeSince(s, from, "10 more loaded"));
        EXPECT_LT(probe.Stop(), kLongestAnswerMs);
        EXPECT_EQ(ListRows(dialog, kResults).size(), 60u);
    }
    {
        SCOPED_TRACE("a download");
        WString saved = DownloadFolder() + u"\\Tone One.m4a";
        DeleteFileW(saved.c_str());
        // Back to the list, onto its first line, and Alt+D for Download.
        PressKey(VK_TAB, false, true);
        ASSERT_TRUE(WaitUntil(5000, [&] { return FocusOf(dialog) == list; })) << "focus on " << FocusOf(dialog);
        PressKey(VK_HOME);
        ASSERT_TRUE(WaitUntil(5000, [&] { return SendMessageW(list, LB_GETCURSEL, 0, 0) == 0; }));
        size_t from = SpeechMark(s.speech);
        WindowProbe probe(dialog);
        PressKey('D', false, false, true);
        HeardAtTheStart(s, from, "Downloading", "Downloaded: Tone One.m4a");
        EXPECT_TRUE(SpokeSince(s, from, "Downloaded: Tone One.m4a"));
        EXPECT_LT(probe.Stop(), kLongestAnswerMs);
        EXPECT_TRUE(PathExists(saved));
        DeleteFileW(saved.c_str());
        WString downloads = DownloadFolder();
        RemoveDirectoryW(downloads.c_str());
        RemoveDirectoryW(downloads.substr(0, downloads.rfind(u'\\')).c_str());
    }
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitGone(dialog));
}

TEST_F(YtdlpWaits, EscapeGivesUpAToolThatHangsAndEndsItWithWhatItStarted)
{
    PlaybackSession s("ytdlp-hangs");
    std::string pidFile = server.Root() + "/pids";
    Start(s, {{"YTDLP_STANDIN_MODE", "hang"}, {"YTDLP_STANDIN_PID", pidFile}});
    ASSERT_TRUE(s.Window()) << s.State();
    // The tool and the child it started, once it has written their pids; then Escape,
    // after which both end.
    auto giveUp = [&] {
        int tool = 0, child = 0;
        EXPECT_TRUE(WaitUntil(30000, [&] { return sscanf(ReadAll(pidFile).c_str(), "%d %d", &tool, &child) == 2; }));
        PressKey(VK_ESCAPE);
        for (int pid : {tool, child}) {
            if (pid <= 0) continue;
            bool gone = WaitUntil(5000, [&] { return ProcessEnded(pid); });
            EXPECT_TRUE(gone) << "the native process " << pid << (pid == tool ? " (the tool)" : " (its child)")
                              << " still runs";
            if (!gone) kill(pid, SIGKILL);
        }
        RunNative({"rm", "-f", pidFile});
    };
    {
        SCOPED_TRACE("a search");
        HWND dialog = OpenDialog(s);
        ASSERT_TRUE(dialog);
        SetControlText(dialog, kQuery, "tones");
        size_t from = SpeechMark(s.speech);
        WindowProbe probe(dialog);
        PressKey(VK_RETURN);
        EXPECT_TRUE(WaitForSpeech(s.speech, "Searching", 20000, from));
        giveUp();
        EXPECT_TRUE(SpokeSince(s, from, "No results or search failed", 5000));
        EXPECT_LT(probe.Stop(), kLongestAnswerMs);
        // The Escape gave up the run, not the dialog; the next one closes it.
        EXPECT_TRUE(IsWindow(dialog));
        PressKey(VK_ESCAPE);
        EXPECT_TRUE(WaitGone(dialog));
    }
    {
        SCOPED_TRACE("the playback test");
        ASSERT_TRUE(BringToFront(s.Window()));
        WindowProbe probe(s.Window());
        PostCommand(s.Window(), 118);
        giveUp();
        EXPECT_LT(probe.Stop(), kLongestAnswerMs);
        std::vector<std::string> box = WaitAndDismissDialog(s.app->pid, 10000);
        ASSERT_EQ(box.size(), 1u);
        EXPECT_NE(box[0].find("yt-dlp is present but failed to run."), std::string::npos) << box[0];
    }
}

}  // namespace
