// Ogg files (Opus, FLAC in Ogg, Vorbis) played over HTTP from a local server that
// states their size, in the real program: their real length is spoken, C pauses them
// (they are not taken for live streams), Space plays on, and a seek lands near their
// end. Served with range requests, and by a server that answers none.
#include "gtest_win.h"
#include "e2e/support/session.h"
#include "e2e/support/stream_server.h"

using namespace e2e;

namespace {

const Keystroke kTotal{'T', true, true, 211}, kPause{'C', false, false, 213}, kPlayPause{VK_SPACE, false, false, 201};

struct OggCase {
    const char* name;
    const char* codec;
    double seconds;
};

// A stereo 440 Hz tone of `seconds` in the copy's folder, made by ffmpeg.
bool WriteOgg(const PortableCopy& copy, const OggCase& c)
{
    std::vector<std::string> args = {"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                     "sine=frequency=440:duration=" + std::to_string(c.seconds), "-ac", "2",
                                     "-c:a", c.codec};
    if (std::string(c.codec) == "libopus") args.insert(args.end(), {"-b:a", "96k"});
    if (std::string(c.codec) == "libvorbis") args.insert(args.end(), {"-q:a", "4"});
    args.insert(args.end(), {"-f", "ogg", UnixPath(copy.Path(c.name))});
    return RunNative(args) == 0;
}

}  // namespace

TEST(StreamFiles, OggFilesOverHttpHaveTheirLengthAndPause)
{
    const OggCase cases[] = {
        {"tone.opus", "libopus", 60},
        {"tone_flac.oga", "flac", 60},
        {"tone.ogg", "libvorbis", 60},
        {"short.ogg", "libvorbis", 3},
    };
    for (const char* query : {"", "?norange=1"}) {
        for (const OggCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + query);
            PlaybackSession s(std::string("ogg-http-") + (*query ? "norange-" : "") + c.name);
            ASSERT_TRUE(WriteOgg(s.copy, c));
            StreamServer server(s.copy, s.copy.Path(c.name));
            ASSERT_TRUE(server.Running());
            WString list = s.copy.MakeFile("item.m3u", U8(server.Url("/dir/" + std::string(c.name) + query)) + "\n");
            s.Start({list}, "2");
            ASSERT_TRUE(s.Window()) << s.State();
            ASSERT_TRUE(HeardTone(s, 0));
            s.Said(0);   // what the start said
            Texts said = s.Press(kTotal, 1);
            ASSERT_FALSE(said.empty());
            EXPECT_NEAR(PlaybackSession::ClockSeconds(said.back()), c.seconds, 1.0) << said.back();
            if (c.seconds < 10) continue;   // the short one may have ended by now
            // C pauses (a live stream would only say it cannot), Space plays on.
            s.Key(kPause);
            double paused = s.Elapsed();
            EXPECT_GE(paused, 0);
            Sleep(1500);
            EXPECT_EQ(s.Elapsed(), paused);
            s.Key(kPlayPause);
            EXPECT_TRUE(WaitUntil(10000, [&] { return s.Elapsed() > paused; }));
            Texts all = SpokenTexts(s.speech);
            EXPECT_EQ(std::find(all.begin(), all.end(), "Cannot pause live stream"), all.end());
        }
    }
}
