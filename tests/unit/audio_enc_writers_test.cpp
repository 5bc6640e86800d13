// The encoders' file formats, written from generated frames and decoded back.
#include "gtest_win.h"
#include <cmath>
#include <windows.h>
#include "base/paths.h"
#include "unit/support/audio_decode_util.h"
#include "platform/audio/enc/enc_writers.h"
#include "platform/paths.h"

namespace {
const unsigned kRate = 44100;

// Builds interleaved stereo with a 440 Hz left channel at 0.4 and a 660 Hz right channel at 0.3,
// so the two channels differ. The vector holds two floats per frame: 2.0 s gives 88200 frames and
// 176400 floats.
std::vector<float> StereoTone(double seconds) {
    std::vector<float> s((size_t)(seconds * kRate) * 2);
    for (size_t i = 0; i < s.size() / 2; i++) {
        s[2 * i] = (float)(0.4 * std::sin(2 * M_PI * 440 * i / kRate));
        s[2 * i + 1] = (float)(0.3 * std::sin(2 * M_PI * 660 * i / kRate));
    }
    return s;
}

// The temp path GetTempPathW returns ends in a separator, and the substr drops that last character
// before JoinPath joins the name on.
WString TempFile(const char16_t* name) {
    WCHAR dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return JoinPath(WString((const char16_t*)dir).substr(0, lstrlenW(dir) - 1), name);
}
}  // namespace

TEST(EncoderWriters, EachFormatDecodesBackToWhatWasWritten)
{
    // minSnr is the lowest signal-to-noise ratio accepted back from the decoder. lengthSlack is
    // how many frames the decoded length may differ from the written one.
    struct Case {
        const char16_t* name;
        std::function<std::unique_ptr<FormatWriter>()> make;
        double minSnr;         // dB
        size_t lengthSlack;    // frames
    } cases[] = {
        {u"enc_16.wav", [] { return MakeWavWriter(16); }, 80, 0},
        {u"enc_f.wav", [] { return MakeWavWriter(32); }, 120, 0},
        {u"enc_24.wav", [] { return MakeWavWriter(24); }, 110, 0},
        {u"enc.flac", [] { return MakeFlacWriter("", 16); }, 80, 0},
        {u"enc24.flac", [] { return MakeFlacWriter("--compression-level-8", 24); }, 110, 0},
        {u"enc.mp3", [] { return MakeMp3Writer("--preset cbr 192"); }, 20, 1152},
        {u"enc.ogg", [] { return MakeOggWriter("--bitrate 160"); }, 20, 0},
    };
    auto tone = StereoTone(2.0);
    for (const Case& c : cases) {
        WString path = TempFile(c.name);
        {
            EncoderFile file;
            ASSERT_TRUE(file.Create(path.c_str(), true));
            auto w = c.make();
            ASSERT_TRUE(w->Begin(&file, kRate, 2));
            // Feeds the writer in pieces of at most 1000 frames, with the pointer moved two floats
            // per frame: 88200 frames make 88 full pieces and a last one of 200.
            for (size_t i = 0; i < tone.size() / 2; i += 1000)
                ASSERT_TRUE(w->Write(tone.data() + i * 2, std::min<size_t>(1000, tone.size() / 2 - i)));
            ASSERT_TRUE(w->Finish());
        }
        DecodedAudio d = DecodeAudioFile(ToUnixPath(path));
        ASSERT_TRUE(d.ok) << ToUnixPath(path);
        EXPECT_EQ(d.rate, (int)kRate);
        ASSERT_EQ(d.channels, 2);
        // The 0.5 added to the slack means a slack of zero demands the exact frame count.
        EXPECT_NEAR((double)d.Frames(), tone.size() / 2.0, (double)c.lengthSlack + 0.5) << ToUnixPath(path);
        EXPECT_GT(SnrDb(tone, d.samples, 2, c.lengthSlack ? 1200 : 0), c.minSnr) << ToUnixPath(path);
        DeleteFileW(path.c_str());
    }
}

TEST(EncoderWriters, TargetThatCannotBeCreatedFails)
{
    EncoderFile file;
    // Both the UTF-16 and the narrow-text overloads fail when the folder does not exist.
    EXPECT_FALSE(file.Create(u"C:\\no such folder\\x\\y.wav", true));
    EXPECT_FALSE(file.Create("C:\\no such folder\\x\\y.wav", false));
}

TEST(EncoderWriters, OptionNumbers)
{
    double v = 0;
    EXPECT_TRUE(FindOptionNumber("--preset cbr 192", "--preset cbr", &v));
    EXPECT_EQ(v, 192);
    EXPECT_TRUE(FindOptionNumber("-q 2 --bitrate 128", "--bitrate", &v));
    EXPECT_EQ(v, 128);
    EXPECT_TRUE(FindOptionNumber("-q 2 --bitrate 128", "-q", &v));
    EXPECT_EQ(v, 2);
    // An option with no number after it is not found, and neither is one that only appears inside
    // a longer word, as "-b" inside "x-b".
    EXPECT_FALSE(FindOptionNumber("--bitrate", "--bitrate", &v));
    EXPECT_FALSE(FindOptionNumber("x-b 5", "-b", &v));
}
