// The signal engines heard through the program: the Speedy and Signalsmith tempo
// processors chosen by TempoAlgorithm, and the 3D effect in both modes, with the
// "3D Audio Error" box when lib\phonon.dll is missing while the item still plays.
#include "gtest_win.h"
#include "e2e/support/session.h"

using namespace e2e;
using heard::kRate;

namespace {
// The first and one past the last frame of sound of the device's file.
std::pair<size_t, size_t> SoundSpan(const wav::Audio& a)
{
    size_t first = a.Frames(), last = 0;
    for (size_t i = 0; i < a.Frames(); ++i)
        if (std::fabs(a.left[i]) > 0.02f) {
            first = (std::min)(first, i);
            last = i + 1;
        }
    return {first, last};
}

// The right channel of the device's file (32-bit float stereo).
std::vector<float> RightChannel(const WString& path)
{
    std::string bytes = ReadFileBytes(path);
    std::vector<float> right;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size;
        memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0) {
            for (size_t i = at + 8; i + 8 <= bytes.size() && i + 8 <= at + 8 + size; i += 8) {
                float v;
                memcpy(&v, bytes.data() + i + 4, 4);
                right.push_back(v);
            }
            break;
        }
        at += 8 + size + (size & 1);
    }
    return right;
}
} // namespace

// A 3 s tone at tempo +100 %: 1.5 s heard, at its own pitch, with each processor.
TEST(SignalEngines, TempoProcessorsHeardThroughTheProgram)
{
    for (const char* algorithm : {"1", "2"}) {
        PlaybackSession s(std::string("tempo") + algorithm);
        s.copy.WriteIni("Advanced", "TempoAlgorithm", algorithm);
        s.copy.WriteIni("Effects", "Tempo", "1");
        s.copy.WriteIni("Playback", "Tempo", "100");
        s.copy.WriteIni("Speedy", "NonlinearSpeedup", "0");
        WString tone = s.copy.Path("tone.wav");
        ASSERT_TRUE(heard::WriteSweep(tone, 3, 440, 0));
        s.Start({tone}, "4");
        ASSERT_NE(s.Window(), nullptr) << s.State();
        wav::Audio a;
        // Until the item has ended and a second of silence follows it.
        ASSERT_TRUE(WaitUntil(30000, [&] {
            a = wav::Read(s.wav);
            auto span = SoundSpan(a);
            return span.second > span.first && a.Frames() > span.second + kRate;
        })) << algorithm;
        auto span = SoundSpan(a);
        EXPECT_NEAR((span.second - span.first) / double(kRate), 1.5, 0.1) << "TempoAlgorithm " << algorithm;
        size_t mid = (span.first + span.second) / 2;
        EXPECT_NEAR(heard::Frequency(a, mid - 4410, 8820), 440, 6) << "TempoAlgorithm " << algorithm;
        EXPECT_EQ(s.copy.ReadIni("Advanced", "TempoAlgorithm"), algorithm) << "the processor started: no fall-back";
    }
}

// A tone in the left channel only: with 3D on, both ears hear it, in either mode.
TEST(SignalEngines, SpatialAudioHeardInBothModes)
{
    for (const char* mode : {"0", "1"}) {
        PlaybackSession s(std::string("spatial") + mode);
        s.copy.WriteIni("DSPEffects", "SpatialAudio", "1");
        s.copy.WriteIni("DSPParams", "SpatialMode", mode);
        WString tone = s.copy.Path("left.wav");
        std::vector<int16_t> pcm;
        for (int i = 0; i < 44100 * 2; ++i) {
            pcm.push_back(static_cast<int16_t>(12000 * std::sin(2 * M_PI * 500 * i / 44100.0)));
            pcm.push_back(0);
        }
        ASSERT_TRUE(wav::WritePcm16(tone, 44100, 2, pcm));
        s.Start({tone}, "4");
        ASSERT_NE(s.Window(), nullptr) << s.State();
        ASSERT_TRUE(WaitUntil(30000, [&] {
            wav::Audio a = wav::Read(s.wav);
            return heard::SoundSeconds(a, 0, a.Frames()) > 1.2;
        })) << mode;
        EXPECT_TRUE(DismissDialogs(s.app->pid).empty()) << "no error box";
        wav::Audio left = wav::Read(s.wav);
        std::vector<float> rightSamples = RightChannel(s.wav);
        auto span = SoundSpan(left);
        ASSERT_GT(span.second, span.first + 20000) << mode;
        ASSERT_GE(rightSamples.size(), span.first + 20000);
        wav::Audio right;
        right.rate = 44100;
        right.left = rightSamples;
        double rightLevel = wav::Rms(right, span.first + 4000, span.first + 20000);
 EXPECT_GT(rightLevel, 0.02) << "mode " << mode << ": the right ear hears the left source";
    }
}

TEST(SignalEngines, MissingPhononGivesTheErrorAndTheItemPlays)
{
    PlaybackSession s("nophonon");
    ASSERT_TRUE(DeleteFileW(s.copy.Path("lib\\phonon.dll").c_str()));
    s.copy.WriteIni("DSPEffects", "SpatialAudio", "1");
    WString tone = s.copy.Path("tone.wav");
    ASSERT_TRUE(heard::WriteSweep(tone, 4, 440, 0));
    s.Start({tone}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    std::vector<std::string> boxes = WaitAndDismissDialog(s.app->pid, 10000);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, boxes[0].find('|')), "3D Audio Error");
    EXPECT_NE(boxes[0].find("Failed to load phonon.dll from lib\\ folder. Make sure phonon.dll is in the lib subfolder "
                            "next to Quorvelline.exe."),
              std::string::npos)
        << boxes[0];
    EXPECT_TRUE(WaitUntil(30000, [&] {
        wav::Audio a = wav::Read(s.wav);
        return heard::SoundSeconds(a, 0, a.Frames()) > 2.0;
    })) << "the item plays without the effect";
}
