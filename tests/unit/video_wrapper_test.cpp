// The libmpv wrapper's Windows side: where the X child goes over the video host (in view,
// full screen, hidden), the commands whose file it converts, Windows paths and the yt-dlp
// path in "script-opts" turned into Unix form, and the sound-output hook's format.
#include "gtest_win.h"
#include <string>
#include "platform/mpv/wrapper_paths.h"
#include "platform/paths.h"
#include "platform/mpv/x11_child.h"

using namespace mpvwrap;

namespace {

RECT Rect(int left, int top, int right, int bottom) { return RECT{left, top, right, bottom}; }

TEST(VideoWrapper, ChildFollowsTheHostInsideTheFrame)
{
    Placement none;
    // A window at (100, 50) with its host below the menu bar, 854 x 530 overall.
    Placement p = PlaceOverHost(Rect(104, 96, 950, 556), Rect(100, 50, 954, 580), true, none);
    EXPECT_TRUE(p.inView);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.y, 46);
    EXPECT_EQ(p.width, 846);
    EXPECT_EQ(p.height, 460);
    // Full screen: the host is resized to the whole screen and the frame covers it too.
    Placement full = PlaceOverHost(Rect(0, 0, 1280, 1024), Rect(0, 0, 1280, 1024), true, p);
    EXPECT_TRUE(full.inView);
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.y, 0);
    EXPECT_EQ(full.width, 1280);
    EXPECT_EQ(full.height, 1024);
    EXPECT_NE(full, p);
    // Moving the whole window moves nothing inside it.
    EXPECT_EQ(PlaceOverHost(Rect(304, 296, 1150, 756), Rect(300, 250, 1154, 780), true, none), p);
}

TEST(VideoWrapper, HiddenOrEmptyHostPutsTheChildOutOfViewAtItsLastSize)
{
    Placement last = PlaceOverHost(Rect(4, 46, 850, 506), Rect(0, 0, 854, 530), true, Placement());
    for (bool visible : {false, true}) {
        RECT host = visible ? Rect(10, 10, 10, 10) : Rect(4, 46, 850, 506);
        Placement p = PlaceOverHost(host, Rect(0, 0, 854, 530), visible, last);
        EXPECT_FALSE(p.inView);
        EXPECT_EQ(p.width, 846);
        EXPECT_EQ(p.height, 460);
        EXPECT_LE(p.x + p.width, 0);
        EXPECT_LE(p.y + p.height, 0);
    }
    Placement first = PlaceOverHost(Rect(0, 0, 0, 0), Rect(0, 0, 500, 150), false, Placement());
    EXPECT_GE(first.width, 1);
    EXPECT_LE(first.x + first.width, 0);
}

TEST(VideoWrapper, CommandsThatNameAFile)
{
    for (const char* c : {"loadfile", "sub-add", "screenshot-to-file"}) EXPECT_TRUE(CommandNamesFile(c)) << c;
    for (const char* c : {"seek", "stop", "screenshot", "cycle", "Loadfile"}) EXPECT_FALSE(CommandNamesFile(c)) << c;
}

// Wine maps a path only when its folder exists: the cases live in a real folder.
class Folder {
public:
    Folder()
    {
        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        windows_ = std::u16string(temp) + u"video-wrapper-test";
        CreateDirectoryW(windows_.c_str(), nullptr);
        CreateDirectoryW((windows_ + u"\\Vid\u00e9os").c_str(), nullptr);
        unix_ = ToUnixPath(windows_);
    }
    ~Folder()
    {
        RemoveDirectoryW((windows_ + u"\\Vid\u00e9os").c_str());
        RemoveDirectoryW(windows_.c_str());
    }
    std::string Windows(const char* tail) const { return Utf8Of(windows_) + tail; }
    std::string Unix(const char* tail) const { return unix_ + tail; }
    bool Ready() const { return !unix_.empty(); }

private:
    std::u16string windows_;
    std::string unix_;
};

TEST(VideoWrapper, WindowsPathsBecomeUnixPaths)
{
    Folder f;
    ASSERT_TRUE(f.Ready());
    std::string forward = f.Windows("/clip.mkv");
    for (char& c : forward)
        if (c == '\\') c = '/';
    struct Case {
        std::string given, unix;
    } cases[] = {
        {f.Windows("\\clip one.mkv"), f.Unix("/clip one.mkv")},
        {forward, f.Unix("/clip.mkv")},
        {f.Windows("\\Vid\xc3\xa9os\\a.srt"), f.Unix("/Vid\xc3\xa9os/a.srt")},
        {"https://example.com/watch?v=x", "https://example.com/watch?v=x"},
        {"/tmp/already/unix.mkv", "/tmp/already/unix.mkv"},
        {"relative\\clip.mkv", "relative\\clip.mkv"},
    };
    for (const Case& k : cases) EXPECT_EQ(UnixPathOf(k.given), k.unix) << k.given;
}

TEST(VideoWrapper, YtdlpPathInScriptOpts)
{
    Folder f;
    ASSERT_TRUE(f.Ready());
    std::string tool = f.Unix("/yt-dlp");
    std::string given = f.Windows("/yt-dlp");
    for (char& c : given)
        if (c == '\\') c = '/';
    EXPECT_EQ(UnixScriptOpts("ytdl_hook-ytdl_path=" + given), "ytdl_hook-ytdl_path=" + tool);
    EXPECT_EQ(UnixScriptOpts("a=1,ytdl_hook-ytdl_path=" + given + ",b=2"), "a=1,ytdl_hook-ytdl_path=" + tool + ",b=2");
    EXPECT_EQ(UnixScriptOpts("osc-visibility=never"), "osc-visibility=never");
    // A Windows program cannot be started by the native library: the native tool instead.
    SetEnvironmentVariableW(u"QUORVELLINE_YTDLP", u"/opt/tool/yt-dlp");
    EXPECT_EQ(UnixScriptOpts("ytdl_hook-ytdl_path=C:/app/lib/yt-dlp.EXE"), "ytdl_hook-ytdl_path=/opt/tool/yt-dlp");
    SetEnvironmentVariableW(u"QUORVELLINE_YTDLP", nullptr);
    EXPECT_EQ(UnixScriptOpts("ytdl_hook-ytdl_path=C:/app/lib/yt-dlp.exe"), "ytdl_hook-ytdl_path=yt-dlp");
}

TEST(VideoWrapper, SoundHookFormat)
{
    struct Case {
        const char* value;
        const char* output;
        const char* file;
    } cases[] = {
        {"pcm:/tmp/out/sound.wav", "pcm", "/tmp/out/sound.wav"},
        {"null", "null", ""},
        {"", "", ""},
    };
    for (const Case& k : cases) {
        SoundHook h = ParseSoundHook(k.value);
        EXPECT_EQ(h.output, k.output) << k.value;
        EXPECT_EQ(h.file, k.file) << k.value;
    }
    Folder f;
    ASSERT_TRUE(f.Ready());
    SoundHook windows = ParseSoundHook("pcm:" + f.Windows("\\sound.wav"));
    EXPECT_EQ(windows.output, "pcm");
    EXPECT_EQ(windows.file, f.Unix("/sound.wav"));
}

}  // namespace
