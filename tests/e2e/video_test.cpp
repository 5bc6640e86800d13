// Video end to end under Xvfb: clips made with FFmpeg play inside the main window (the
// screen shows their colour bars in the host, the menu and status bar stay), their tone is
// heard through the video sound hook, a seek lands, one end of file moves to the next clip
// once, Stop hides the picture and shrinks the window; and without the libmpv wrapper the
// load error is logged, video files are refused with the opening message, audio plays on.
#include "gtest_win.h"
#include <cmath>
#include "wav_files.h"
#include "native_process.h"
#include "e2e/support/session.h"
#include "e2e/support/status_bar_reader.h"
#include "e2e/support/video_fixtures.h"
#include "e2e/support/video_screen.h"

using namespace e2e;

namespace {

const char kVideoAo[] = "QUORVELLINE_VIDEO_AO";

SIZE WindowSize(HWND window)
{
    RECT r = {};
    GetWindowRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Position shown in the status bar's time part ("m:ss / m:ss"), -1 when none.
double ShownPosition(HWND main)
{
    return PlaybackSession::ClockSeconds(StatusBarPart(main, 0));
}

std::string WindowTitle(HWND window)
{
    WCHAR text[256] = {0};
    GetWindowTextW(window, text, 256);
    return U8(text);
}

int Count(const std::vector<int>& ids, int id) { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }

class Video : public ::testing::Test {
protected:
    void Start(PlaybackSession& s, const std::vector<WString>& args)
    {
        StartOptions options;
        options.args = args;
        options.env["QUORVELLINE_AUDIO_DEVICES"] = "Speakers=" + UnixPath(s.wav);
        options.env["QUORVELLINE_AUDIO_SPEED"] = "1";
        options.env["QUORVELLINE_COMMAND_TRACE"] = U8(s.trace);
        options.env[kVideoAo] = "pcm:" + UnixPath(s.copy.Path("video.wav"));
        SpeechEnv(options, s.speech);
        s.app.reset(new App(e2e::Start(s.copy, options)));
    }
};

TEST_F(Video, PlaysInTheWindowIsHeardSeeksAdvancesOnceAndStops)
{
    PlaybackSession s("video");
    WString one = s.copy.Path("one.mkv"), two = s.copy.Path("two.mkv");
    ASSERT_TRUE(MakeTestPatternClip(one, 12, 440));
    ASSERT_TRUE(MakeTestPatternClip(two, 20, 880));
    WString sound = s.copy.Path("video.wav");
    DeleteLog();
    Start(s, {one, two});
    HWND main = s.Window();
    ASSERT_TRUE(main) << s.State();

    // The window grows to 854 x 530 around the picture and the tone is heard.
    EXPECT_TRUE(WaitUntil(10000, [&] { return WindowSize(main).cx == 854 && WindowSize(main).cy == 530; }))
        << WindowSize(main).cx << "x" << WindowSize(main).cy;
    EXPECT_GT(ToneHeard(sound, 0, 440), 0) << Frames(sound);
    EXPECT_TRUE(WaitUntil(5000, [&] { return WindowTitle(main) == "Quorvelline - one.mkv"; })) << WindowTitle(main);
    HWND host = VideoHost(main);
    ASSERT_TRUE(host);
    EXPECT_TRUE(IsWindowVisible(host));

    // The screen shows the bars inside the host; the menu bar and status bar show none.
    RECT hostRect, mainRect, barRect;
    GetWindowRect(host, &hostRect);
    GetWindowRect(main, &mainRect);
    HWND bar = FindWindowExW(main, nullptr, u"msctls_statusbar32", nullptr);
    ASSERT_TRUE(bar);
    GetWindowRect(bar, &barRect);
    EXPECT_GT(hostRect.bottom - hostRect.top, 300);
    Colours inside, menu, status;
    WaitUntil(8000, [&] {
        Shot shot = Screenshot(s.copy.Path("shot.rgb"));
        if (!shot.Valid()) return false;
        inside = Measure(shot, hostRect);
        RECT menuRect = {hostRect.left, mainRect.top + 30, hostRect.right, hostRect.top - 2};
        menu = Measure(shot, menuRect);
        status = Measure(shot, barRect);
        return inside.Bars();
    });
    EXPECT_TRUE(inside.Bars()) << inside.yellow << " " << inside.cyan << " " << inside.magenta;
    EXPECT_FALSE(menu.Bars());
    EXPECT_GT(menu.light, 0.5);
    EXPECT_FALSE(status.Bars());
    EXPECT_GT(status.light, 0.5);

    // Seeking forward by the seek step (5 s) lands in the status bar's time.
    double before = ShownPosition(main);
    ASSERT_GE(before, 0) << StatusBarPart(main, 0);
    ASSERT_LT(before, 3);
    PostCommand(main, 206);
    EXPECT_TRUE(WaitUntil(3000, [&] { return ShownPosition(main) >= before + 4.5; })) << StatusBarPart(main, 0);
    EXPECT_NE(StatusBarPart(main, 0).find(" / 0:12"), std::string::npos) << StatusBarPart(main, 0);

    // The end of the first clip asks for the next item once: the second clip's tone.
    size_t mark = Frames(sound);
    EXPECT_GT(ToneHeard(sound, mark, 880), 0) << Frames(sound);
    EXPECT_TRUE(WaitUntil(3000, [&] { return StatusBarPart(main, 0).find(" / 0:20") != std::string::npos; }))
        << StatusBarPart(main, 0);
    // The title names the video that plays, not the one before it.
    EXPECT_TRUE(WaitUntil(5000, [&] { return WindowTitle(main) == "Quorvelline - two.mkv"; })) << WindowTitle(main);
    Sleep(1500);   // a second request would have moved past the last item by now
    EXPECT_EQ(Count(s.Commands(), 204), 1);
    EXPECT_TRUE(IsWindowVisible(host));
    EXPECT_EQ(ShownPosition(main) >= 0 && ShownPosition(main) < 5, true) << StatusBarPart(main, 0);

    // The picture follows the host when the window covers the screen (as full screen does):
    // the bars fill the part of the host that lay outside the old window.
    int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    SetWindowPos(main, nullptr, 0, 0, screenW, screenH, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT grown = {};
    EXPECT_TRUE(WaitUntil(3000, [&] {
        GetWindowRect(host, &grown);
        return grown.right - grown.left > screenW - 40;
    }));
    RECT outside = {std::max<LONG>(hostRect.right, grown.right - 400) + 10, grown.top + 100, grown.right - 60,
                    grown.bottom - 100};
    Colours there;
    WaitUntil(8000, [&] {
        Shot shot = Screenshot(s.copy.Path("shot.rgb"));
        if (!shot.Valid()) return false;
        there = Measure(shot, outside);
        return there.vivid > 0.3;
    });
    EXPECT_GT(there.vivid, 0.3) << outside.left << "," << outside.top << " " << outside.right << "," << outside.bottom;
    SetWindowPos(main, nullptr, mainRect.left, mainRect.top, 854, 530, SWP_NOZORDER | SWP_NOACTIVATE);

    // Stop hides the picture, shrinks the window to 500 x 150 and silences the tone.
    PostCommand(main, 202);
    EXPECT_TRUE(WaitUntil(3000, [&] { return !IsWindowVisible(host); }));
    EXPECT_TRUE(WaitUntil(3000, [&] { return WindowSize(main).cx == 500 && WindowSize(main).cy == 150; }))
        << WindowSize(main).cx << "x" << WindowSize(main).cy;
    Sleep(500);
    mark = Frames(sound);
    Sleep(1000);
    wav::Audio after = wav::Read(sound);
    EXPECT_LT(heard::Level(after, mark, after.Frames() > mark ? after.Frames() - mark : 0), 0.01);
    EXPECT_EQ(Count(s.Commands(), 204), 1);
    EXPECT_TRUE(IsRunning(*s.app));

    // Closing ends the video engine and the program cleanly, to the log's last line.
    Close(main);
    EXPECT_EQ(WaitForExit(*s.app), 0);
    s.app->window = nullptr;
    std::vector<std::string> log = ReadLines(LogPath());
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("[EXIT] Quorvelline logger stopped"), std::string::npos) << log.back();
}

TEST_F(Video, WithoutTheWrapperVideoIsRefusedAndAudioPlays)
{
    PlaybackSession s("video-missing");
    WString clip = s.copy.Path("clip.mkv"), tone = s.copy.Path("tone.wav");
    ASSERT_TRUE(MakeTestPatternClip(clip, 3, 440));
    ASSERT_TRUE(heard::WriteSweep(tone, 10, 660, 0));
    // Without its PE stub in lib the wrapper is not found under any of the names tried.
    ASSERT_TRUE(DeleteFileW(s.copy.Path("lib\\libmpv-2.dll").c_str()));
    DeleteLog();
    Start(s, {clip, tone});
    ASSERT_TRUE(s.Window()) << s.State();
    std::vector<std::string> box = WaitAndDismissDialog(s.app->pid, 15000);
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].substr(0, box[0].find('|')), "Quorvelline");
    EXPECT_NE(box[0].find("Cannot play video file:\nclip.mkv\n\nThe video playback engine could not be loaded. "
                          "Please reinstall Quorvelline.\n\n(Technical detail: LoadLibraryW(\"libmpv.dll\") failed: "),
              std::string::npos)
        << box[0];

    // The next item, an audio file, is heard on the device.
    wav::Audio a = s.Played(44100 * 2);
    size_t at = a.Frames() - heard::kWindow;
    EXPECT_NEAR(heard::Frequency(a, at, heard::kWindow), 660, 15);
    EXPECT_GT(heard::Level(a, at, heard::kWindow), 0.1);

    std::vector<std::string> log = ReadLines(LogPath());
    std::vector<std::string> mpv;
    for (const std::string& line : log)
        if (line.find("[MPV] ") != std::string::npos) mpv.push_back(line.substr(line.find("[MPV] ") + 6));
    ASSERT_EQ(mpv.size(), 17u);
    EXPECT_EQ(mpv[0], "Trying LoadLibraryExW: " + U8(s.copy.Path("lib\\libmpv-2.dll")));
    EXPECT_EQ(mpv[1], "  -> file not present at this path");
    EXPECT_EQ(mpv[6], "Trying LoadLibraryExW: " + U8(s.copy.Path("lib\\libmpv.dll")));
    EXPECT_EQ(mpv[8], "Trying LoadLibraryW (bare): libmpv-2.dll");
    EXPECT_EQ(mpv[9], "  -> failed: 0x0000007E");
    EXPECT_EQ(mpv[14], "Trying LoadLibraryW (bare): libmpv.dll");
    EXPECT_EQ(mpv[16].rfind("All load attempts failed. Last error: LoadLibraryW(\"libmpv.dll\") failed: ", 0), 0u)
        << mpv[16];
    EXPECT_EQ(mpv[16].substr(mpv[16].size() - 13), " (0x0000007E)") << mpv[16];
}

}  // namespace

TEST_F(Video, AClipThatFailsOnceLoadingIsReportedAndTheNextItemPlays)
{
    PlaybackSession s("video-broken");
    // libmpv takes the load, and only then finds nothing it can play in the file.
    WString broken = s.copy.MakeFile("broken.mkv", std::string(65536, '\x5a'));
    WString good = s.copy.Path("good.mkv");
    ASSERT_TRUE(MakeTestPatternClip(good, 6, 660));
    Start(s, {broken, good});
    ASSERT_TRUE(s.Window()) << s.State();
    EXPECT_TRUE(WaitForSpeech(s.speech, "Failed to load video", 10000))
        << ::testing::PrintToString(SpokenTexts(s.speech));
    EXPECT_GT(ToneHeard(s.copy.Path("video.wav"), 0, 660), 0);
    // It was said once, and the failure did not move past the clip that plays.
    Sleep(1000);
    int said = 0;
    for (const std::string& text : SpokenTexts(s.speech)) said += text == "Failed to load video";
    EXPECT_EQ(said, 1);
    EXPECT_NE(StatusBarPart(s.Window(), 0).find(" / 0:06"), std::string::npos) << StatusBarPart(s.Window(), 0);
}
