// Video commands end to end under Xvfb: full screen by F11, command 1200 and a double
// click on the picture fills the screen with it, hides the resting pointer and comes back
// to the same place with the menu (its Shuffle check too), status bar and pointer; Escape
// leaves it and does nothing otherwise; Stop brings the window back. The aspect ratio,
// subtitle (a file chosen in the open dialog, its text on the picture) and audio-track
// commands say what they chose, and each track's tone is heard; the right-click menu
// reaches the commands; Ctrl+Shift+S writes a screenshot file.
#include "gtest_win.h"
#include "e2e/support/session.h"
#include "e2e/support/dialog_controls.h"
#include "e2e/support/video_fixtures.h"
#include "e2e/support/video_screen.h"

using namespace e2e;

namespace {

const Keystroke kF11 = {VK_F11, false, false, 1200};
const Keystroke kEscape = {VK_ESCAPE, false, false, 1200};
const Keystroke kStop = {'V', false, false, 202};
const Keystroke kCycleAudio = {'A', true, true, 1240};
const Keystroke kScreenshot = {'S', true, true, 1280};

// The horizontal span of the picture on the screen row `y` inside `r`: from the first to
// the last pixel that is not black.
int PictureWidth(const Shot& s, const RECT& r, int y)
{
    int first = -1, last = -1;
    for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, s.width); ++x) {
        const unsigned char* p = s.At(x, y);
        if (p[0] + p[1] + p[2] > 120) {
            if (first < 0) first = x;
            last = x;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

HWND StatusBar(HWND main) { return FindWindowExW(main, nullptr, u"msctls_statusbar32", nullptr); }

RECT WindowRect(HWND w)
{
    RECT r = {};
    GetWindowRect(w, &r);
    return r;
}

RECT ScreenRect() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

// The band between the caption and the picture, where the menu bar is.
RECT MenuBand(HWND main)
{
    RECT window = WindowRect(main), host = WindowRect(VideoHost(main));
    return RECT{host.left, window.top + GetSystemMetrics(SM_CYCAPTION) + 2, host.left + 300, host.top - 1};
}

// Opens the Playback menu from the menu bar (Alt, P), takes the screen with it open and
// closes it again; the pixels of the open menu, empty when it did not open.
std::string PlaybackMenuPicture(PlaybackSession& s)
{
    if (!PressKeyOn(s.Window(), 'P', false, false, /*alt=*/true)) return std::string();
    HWND popup = WaitForPopupMenu(5000);
    if (!popup) return std::string();
    Sleep(400);   // drawn
    Shot shot = Screenshot(s.copy.Path("menu.rgb"));
    std::string picture = shot.Crop(WindowRect(popup));
    // Escape closes the menu, and the next one leaves the menu bar.
    EXPECT_TRUE(MenuKeys(s.speech, {{VK_ESCAPE, nullptr}, {VK_ESCAPE, "leaving menu"}}));
    return picture;
}

// The menu band's picture once its drawing has rested: taken again until two in a row
// are the same (up to 5 s).
std::string SteadyMenuBand(PlaybackSession& s, HWND main)
{
    std::string last = Screenshot(s.copy.Path("shot.rgb")).Crop(MenuBand(main));
    for (DWORD start = GetTickCount(); GetTickCount() - start < 5000;) {
        std::string again = Screenshot(s.copy.Path("shot.rgb")).Crop(MenuBand(main));
        if (again == last) break;
        last = again;
    }
    return last;
}

// How many pixels of two pictures of the same place differ clearly.
int DifferingPixels(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return static_cast<int>((std::max)(a.size(), b.size()) / 3);
    int n = 0;
    for (size_t i = 0; i + 2 < a.size(); i += 3) {
        int d = 0;
        for (size_t c = 0; c < 3; ++c)
            d += std::abs(static_cast<unsigned char>(a[i + c]) - static_cast<unsigned char>(b[i + c]));
        n += d > 90;
    }
    return n;
}

int Count(const std::vector<int>& ids, int id) { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }

// X's own pointer: real clicks of a button at a screen point.
bool ClickAt(int x, int y, int button, int times)
{
    return RunNative({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "--repeat",
                      std::to_string(times), "--delay", "60", std::to_string(button)}) == 0;
}
bool DoubleClickAt(int x, int y) { return ClickAt(x, y, 1, 2); }
bool MovePointer(int x, int y)
{
    return RunNative({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}) == 0;
}

// Whether the pointer is shown, as the thread of the active window has it.
bool CursorShowing()
{
    CURSORINFO info = {};
    info.cbSize = sizeof info;
    return GetCursorInfo(&info) && (info.flags & CURSOR_SHOWING);
}

class VideoCommands : public ::testing::Test {
protected:
    // Starts the program on `clip` with the video sound in video.wav, and waits for the picture.
    void Start(PlaybackSession& s, const WString& clip)
    {
        StartOptions options;
        options.args = {clip};
        options.env["QUORVELLINE_AUDIO_DEVICES"] = "Speakers=" + UnixPath(s.wav);
        options.env["QUORVELLINE_AUDIO_SPEED"] = "1";
        options.env["QUORVELLINE_COMMAND_TRACE"] = U8(s.trace);
        options.env["QUORVELLINE_VIDEO_AO"] = "pcm:" + UnixPath(s.copy.Path("video.wav"));
        SpeechEnv(options, s.speech);
        s.app.reset(new App(e2e::Start(s.copy, options)));
        main_ = s.Window();
        ASSERT_TRUE(main_) << s.State();
        ASSERT_TRUE(WaitUntil(15000, [&] {
            HWND host = VideoHost(main_);
            RECT r = WindowRect(main_);
            return host && IsWindowVisible(host) && r.right - r.left == 854 && r.bottom - r.top == 530;
        })) << Text(WindowRect(main_));
    }
    // Full screen as the user sees it: the picture over the whole screen, no menu, no status bar.
    void ExpectFullScreen(PlaybackSession& s)
    {
        EXPECT_TRUE(WaitUntil(5000, [&] { return Same(WindowRect(main_), ScreenRect()); })) << Text(WindowRect(main_));
        EXPECT_EQ(GetMenu(main_), nullptr);
        EXPECT_FALSE(IsWindowVisible(StatusBar(main_)));
        EXPECT_FALSE(GetWindowLongW(main_, GWL_STYLE) & WS_CAPTION);
        EXPECT_TRUE(WaitUntil(5000, [&] { return Same(WindowRect(VideoHost(main_)), ScreenRect()); }))
            << Text(WindowRect(VideoHost(main_)));
        RECT screen = ScreenRect();
        EXPECT_TRUE(WaitUntil(8000, [&] { return Measure(Screenshot(s.copy.Path("shot.rgb")), screen).Bars(); }));
    }
    // The window as it was: same place, size and style, menu and status bar shown.
    void ExpectWindowed(const RECT& before, LONG style)
    {
        EXPECT_TRUE(WaitUntil(5000, [&] { return Same(WindowRect(main_), before); })) << Text(WindowRect(main_));
        EXPECT_EQ(GetWindowLongW(main_, GWL_STYLE), style);
        EXPECT_NE(GetMenu(main_), nullptr);
        EXPECT_TRUE(IsWindowVisible(StatusBar(main_)));
    }

    HWND main_ = nullptr;
};

TEST_F(VideoCommands, FullScreenFillsTheScreenAndComesBackWithMenuShuffleCheckAndStatusBar)
{
    PlaybackSession s("video-fullscreen");
    WString clip = s.copy.Path("clip.mkv");
    ASSERT_TRUE(MakeTestPatternClip(clip, 120, 440));
    s.copy.WriteIni("Playback", "Shuffle", "1");
    Start(s, clip);
    if (HasFatalFailure()) return;
    RECT windowed = WindowRect(main_);
    LONG style = GetWindowLongW(main_, GWL_STYLE);
    std::string menuBand = SteadyMenuBand(s, main_);
    std::string playbackMenu = PlaybackMenuPicture(s);
    ASSERT_FALSE(playbackMenu.empty());
    s.Said(0);

    // Escape in the window does nothing: the key pressed after it, Ctrl+Shift+E (the
    // elapsed time, silent while a video plays), is carried out after it, as the
    // keyboard's keys are taken in order.
    size_t before = s.Commands().size();
    ASSERT_TRUE(PressKeyOn(main_, VK_ESCAPE));
    ASSERT_TRUE(PressKeyOn(main_, 'E', true, true));
    EXPECT_TRUE(WaitUntil(10000, [&] {
        std::vector<int> ids = s.Commands();
        return std::find(ids.begin() + before, ids.end(), 209) != ids.end();
    }));
    EXPECT_EQ(Count(s.Commands(), 1200), 0);
    EXPECT_TRUE(Same(WindowRect(main_), windowed));
    EXPECT_NE(GetMenu(main_), nullptr);

    // F11 in, Escape out.
    EXPECT_EQ(s.PressUntil(kF11, "Fullscreen"), Texts{"Fullscreen"});
    ExpectFullScreen(s);
    // The pointer shows while it moves and hides after resting 3 s over the picture.
    ASSERT_TRUE(MovePointer(600, 400) && MovePointer(620, 420));
    EXPECT_TRUE(WaitUntil(2000, [] { return CursorShowing(); }));
    EXPECT_TRUE(WaitUntil(6000, [] { return !CursorShowing(); }));
    // Escape leaves full screen, and the pointer is back without having to move it.
    EXPECT_EQ(s.PressUntil(kEscape, "Windowed"), Texts{"Windowed"});
    ExpectWindowed(windowed, style);
    EXPECT_TRUE(CursorShowing());
    // The menu bar is back as it was (once redrawn), and the Playback menu shows Shuffle
    // checked as before.
    EXPECT_TRUE(WaitUntil(5000, [&] { return Screenshot(s.copy.Path("shot.rgb")).Crop(MenuBand(main_)) == menuBand; }))
        << "the menu bar differs";
    EXPECT_TRUE(PlaybackMenuPicture(s) == playbackMenu) << "the open Playback menu differs";

    // The command from elsewhere (menu, hotkey), then a double click on the picture.
    PostCommand(main_, 1200);
    EXPECT_EQ(s.LastSaid("Fullscreen"), "Fullscreen");
    ExpectFullScreen(s);
    ASSERT_TRUE(DoubleClickAt(640, 500));
    EXPECT_EQ(s.LastSaid("Windowed"), "Windowed");
    ExpectWindowed(windowed, style);
    RECT host = WindowRect(VideoHost(main_));
    ASSERT_TRUE(DoubleClickAt((host.left + host.right) / 2, (host.top + host.bottom) / 2));
    EXPECT_EQ(s.LastSaid("Fullscreen"), "Fullscreen");
    ExpectFullScreen(s);

    // Stop in full screen: the picture goes, and the window comes back at its place, small.
    EXPECT_EQ(s.PressUntil(kStop, "Windowed"), Texts{"Windowed"});
    EXPECT_TRUE(WaitUntil(5000, [&] {
        RECT r = WindowRect(main_);
        return r.left == windowed.left && r.top == windowed.top && r.right - r.left == 500 && r.bottom - r.top == 150;
    })) << Text(WindowRect(main_));
    EXPECT_EQ(GetWindowLongW(main_, GWL_STYLE), style);
    EXPECT_NE(GetMenu(main_), nullptr);
    EXPECT_TRUE(IsWindowVisible(StatusBar(main_)));
    EXPECT_FALSE(IsWindowVisible(VideoHost(main_)));
    // With no picture, F11 is refused.
    PostCommand(main_, 1200);
    s.Elapsed();
    EXPECT_TRUE(Same(WindowRect(main_), RECT{windowed.left, windowed.top, windowed.left + 500, windowed.top + 150}));
}

TEST_F(VideoCommands, AspectSubtitlesAudioTracksContextMenuAndScreenshotDoWhatTheySay)
{
    PlaybackSession s("video-tracks");
    WString clip = s.copy.Path("two tracks.mkv"), srt = s.copy.Path("captions.srt");
    ASSERT_TRUE(MakeTwoTrackClip(clip, 120, 440, 880));
    ASSERT_TRUE(MakeSrt(srt));
    Start(s, clip);
    if (HasFatalFailure()) return;
    s.Said(0);
    WString sound = s.copy.Path("video.wav");
    EXPECT_GT(ToneHeard(sound, 0, 440), 0) << Frames(sound);

    // Aspect ratio: four shapes, then back to the picture's own; the wide one is wider on screen.
    RECT host = WindowRect(VideoHost(main_));
    int row = host.top + (host.bottom - host.top) / 3;
    int ownWidth = 0;
    WaitUntil(5000, [&] { return (ownWidth = PictureWidth(Screenshot(s.copy.Path("shot.rgb")), host, row)) > 100; });
    const char* shapes[] = {"Aspect: 4:3", "Aspect: 16:9", "Aspect: 16:10", "Aspect: 2.35:1", "Aspect: Auto"};
    for (const char* shape : shapes) {
        PostCommand(main_, 1270);
        EXPECT_EQ(s.LastSaid(shape), shape);
        if (std::string(shape) == "Aspect: 2.35:1") {
            int wide = 0;
            WaitUntil(5000, [&] {
                return (wide = PictureWidth(Screenshot(s.copy.Path("shot.rgb")), host, row)) > ownWidth + 100;
            });
            EXPECT_GT(wide, ownWidth + 100) << "the 4:3 picture is " << ownWidth << " wide";
        }
    }

    // The second audio track: its language is said and its tone is heard.
    EXPECT_EQ(s.PressUntil(kCycleAudio, "Audio: fre"), Texts{"Audio: fre"});
    EXPECT_GT(ToneHeard(sound, Frames(sound), 880), 0);
    // Past the last track the first comes back, with its tone.
    std::vector<std::string> again = s.PressUntil(kCycleAudio, "Audio: eng");
    EXPECT_EQ(again, Texts{"Audio: eng"});
    EXPECT_GT(ToneHeard(sound, Frames(sound), 440), 0);

    // A subtitle file chosen in the open dialog.
    PostCommand(main_, 1202);
    HWND picker = WaitForDialog(s.app->pid, "Open");
    ASSERT_TRUE(picker);
    HWND name = GetDlgItem(picker, 0x47c);
    ASSERT_TRUE(name);
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(srt.c_str()));
    PressOk(picker);
    EXPECT_TRUE(WaitGone(picker));
    EXPECT_EQ(s.LastSaid("Subtitle loaded"), "Subtitle loaded");
    // The bottom of the still picture, with subtitles off, once it has been drawn again over
    // where the open dialog was (two looks agree).
    PostCommand(main_, 1203);
    EXPECT_EQ(s.LastSaid("Subtitles off"), "Subtitles off");
    RECT lower = {host.left, host.bottom - (host.bottom - host.top) / 4, host.right, host.bottom};
    auto lowerPart = [&] { return Screenshot(s.copy.Path("shot.rgb")).Crop(lower); };
    std::string plain = lowerPart();
    WaitUntil(5000, [&] {
        Sleep(300);
        std::string again = lowerPart();
        bool still = DifferingPixels(again, plain) < 50;
        plain = again;
        return still;
    });
    // Cycling turns the loaded file on, named by its title; back at the beginning its text
    // (cues from 0.5 s to 6 s) shows there. Cycling past it turns it off and the text goes.
    PostCommand(main_, 1201);
    EXPECT_EQ(s.LastSaid("Subtitle: captions.srt"), "Subtitle: captions.srt");
    PostCommand(main_, 216);
    EXPECT_TRUE(WaitUntil(5000, [&] { return DifferingPixels(lowerPart(), plain) > 500; }));
    PostCommand(main_, 1201);
    EXPECT_EQ(s.LastSaid("Subtitles off"), "Subtitles off");
    EXPECT_TRUE(WaitUntil(3000, [&] { return DifferingPixels(lowerPart(), plain) < 100; }));

    // The context menu of a right click on the picture: its fifth item cycles the aspect ratio.
    ASSERT_TRUE(ClickAt((host.left + host.right) / 2, (host.top + host.bottom) / 2, 3, 1));
    HWND popup = WaitForPopupMenu(5000);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(MenuKeys(s.speech, {{VK_DOWN, "Fullscreen"}, {VK_DOWN, "Cycle Subtitles"}, {VK_DOWN, "Load Subtitle"},
                                    {VK_DOWN, "Cycle Audio"}, {VK_DOWN, "Cycle Aspect"}, {VK_RETURN, nullptr}}));
    EXPECT_EQ(s.LastSaid("Aspect: 4:3"), "Aspect: 4:3");

    // Ctrl+Shift+S: a picture file appears where libmpv keeps screenshots (the working folder).
    EXPECT_EQ(s.PressUntil(kScreenshot, "Screenshot saved"), Texts{"Screenshot saved"});
    WIN32_FIND_DATAW found = {};
    WString pattern = s.copy.Path("mpv-shot*");
    HANDLE search = INVALID_HANDLE_VALUE;
    WaitUntil(5000, [&] {
        search = FindFirstFileW(pattern.c_str(), &found);
        return search != INVALID_HANDLE_VALUE && found.nFileSizeLow > 1000;
    });
    EXPECT_NE(search, INVALID_HANDLE_VALUE) << U8(pattern);
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

}  // namespace
