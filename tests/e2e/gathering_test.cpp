// Loading the whole folder with one file, in the real program: the file chosen with
// Ctrl+O or named on the command line is the one heard, also when its type is one the
// folder's files are not gathered by (.aif, .mp2), and the folder comes along with it.
#include "gtest_win.h"
#include "e2e/support/session.h"
#include "e2e/support/dialog_controls.h"
#include "e2e/support/stream_server.h"

using namespace e2e;

namespace {

const Keystroke kOpen{'O', true, false, 101};

struct FolderOfTones {
    explicit FolderOfTones(PlaybackSession& s)
    {
        s.copy.WriteIni("Playback", "LoadFolder", "1");
        s.copy.WriteIni("Speech", "TrackChange", "1");
        // One file the folder's gathering takes, and two it does not.
        EXPECT_TRUE(WriteToneMp3(s.copy.Path("a.mp3"), 30, 440));
        EXPECT_TRUE(RunNative({"sox", "-n", "-r", "44100", "-c", "2", UnixPath(s.copy.Path("take.aif")), "synth", "30",
                               "sine", "660", "gain", "-6"}) == 0);
        EXPECT_TRUE(RunNative({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                               "sine=frequency=880:duration=30", "-ac", "2", "-c:a", "mp2", "-b:a", "192k",
                               UnixPath(s.copy.Path("song.mp2"))}) == 0);
    }
};

}  // namespace

TEST(Gathering, AChosenFileOfAnotherTypeIsHeardWithItsFolder)
{
    struct Case {
        const char* name;
        double hz;
    };
    for (const Case& c : {Case{"take.aif", 660}, Case{"song.mp2", 880}}) {
        SCOPED_TRACE(c.name);
        // Named on the command line.
        {
            PlaybackSession s(std::string("gather-args-") + c.name);
            FolderOfTones folder(s);
            s.Start({s.copy.Path(c.name)}, "2");
            ASSERT_TRUE(s.Window()) << s.State();
            EXPECT_TRUE(Spoke(s, c.name));
            EXPECT_TRUE(HeardTone(s, 0, c.hz));
        }
        // Chosen in the open dialog with Ctrl+O.
        {
            PlaybackSession s(std::string("gather-open-") + c.name);
            FolderOfTones folder(s);
            s.Start({}, "2");
            ASSERT_TRUE(s.Window()) << s.State();
            s.Key(kOpen);
            ASSERT_TRUE(PickFile(s.app->pid, "Open", s.copy.Path(c.name)));
            EXPECT_TRUE(Spoke(s, c.name));
            EXPECT_TRUE(HeardTone(s, 0, c.hz));
        }
    }
}
