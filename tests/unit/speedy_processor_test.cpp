// The Speedy processor heard at a test device: duration and pitch follow tempo and
// pitch, the nonlinear mode shortens pauses more than sound, the end arrives whole,
// a seek drops what was queued, the position is the place heard, and freeing while
// the audio thread reads is safe.
#include "gtest_win.h"
#include <algorithm>
#include <complex>
#include <deque>
#include <mutex>
#include <string>
#include <vector>
#include <atomic>
#include "unit/support/device_capture.h"
#include "unit/support/tempo_free_check.h"
#include "unit/support/wait_until.h"
#include "base/settings.h"
#include "playback/tempo/speedy_processor.h"
#include "playback/tempo/tempo_processor.h"

using capture::Device;

namespace {
const double kRate = 44100;

struct SpeedyPlay {
    capture::Stereo heard;
    bool ended = false;
};

// Plays `file` through a new Speedy processor and gives what the device wrote.
SpeedyPlay PlayThroughSpeedy(const char* name, const WString& file, float tempo, float pitch, bool nonlinear)
{
    SpeedyPlay result;
    Device device(name);
    if (!device.ok()) return result;
    g_settings.speedyNonlinear = nonlinear;
    DWORD source = capture::OpenDecoder(file);
    DWORD output = CreateTempoOutput(TempoProcessorSpeedy, source, 44100, tempo, pitch);
    EXPECT_EQ(GetTempoProcessor()->GetType(), TempoProcessorSpeedy);
    if (output) result.ended = Device::PlayToEnd(output);
    DestroyTempoProcessor();
    BASS_StreamFree(source);
    result.heard = device.Finish();
    return result;
}
} // namespace

TEST(SpeedyProcessor, SpeedAndPitchFactorsFromTheValues)
{
    struct Case { float tempo, rate, speed; } speeds[] = {
        {0, 1, 1}, {200, 1, 3}, {-75, 1, 0.25f}, {100, 1.5f, 3}, {500, 2, 6}, {-95, 0.5f, 0.1f}, {-100, 1, 0.1f},
    };
    for (const Case& c : speeds) EXPECT_FLOAT_EQ(SpeedyProcessor::SpeedFor(c.tempo, c.rate), c.speed) << c.tempo;
    EXPECT_FLOAT_EQ(SpeedyProcessor::PitchFactorFor(12), 2.0f);
    EXPECT_FLOAT_EQ(SpeedyProcessor::PitchFactorFor(-12), 0.5f);
    EXPECT_FLOAT_EQ(SpeedyProcessor::PitchFactorFor(0), 1.0f);
}

TEST(SpeedyProcessor, DurationFollowsTheSpeedAndPitchAsAsked)
{
    WString tone = capture::TempPath("speedy_tone") + TEXT(".wav");
    ASSERT_TRUE(capture::WriteSegments(tone, {{2.0, 440, 0.5}}));
    struct Case { float tempo, pitch; bool nonlinear; double seconds, hz; } cases[] = {
        {100, 0, false, 1.0, 440}, {-25, 0, false, 2.0 / 0.75, 440}, {0, 12, false, 2.0, 880},
        {100, 0, true, 1.0, 440},   // a steady tone: the schedule keeps the asked speed
    };
    for (const Case& c : cases) {
        SpeedyPlay play = PlayThroughSpeedy("speedy_dur", tone, c.tempo, c.pitch, c.nonlinear);
        if (play.heard.Frames() == 0) FAIL() << "the audio library did not start";
        EXPECT_TRUE(play.ended) << "the stream ends by itself";
        auto span = capture::SoundSpan(play.heard.left);
        double seconds = (span.second - span.first) / kRate;
        // The whole input comes out, tail included: the length is the input's over the speed.
        EXPECT_NEAR(seconds, c.seconds, 0.03) << c.tempo << " " << c.pitch << " " << c.nonlinear;
        size_t mid = (span.first + span.second) / 2;
        EXPECT_NEAR(capture::Frequency(play.heard.left, mid - 8820, mid + 8820), c.hz, c.hz * 0.01)
            << c.tempo << " " << c.pitch;
    }
    DeleteFileW(tone.c_str());
}

TEST(SpeedyProcessor, NonlinearModeShortensSilenceMoreThanSound)
{
    WString file = capture::TempPath("speedy_gap") + TEXT(".wav");
    ASSERT_TRUE(capture::WriteSegments(file, {{1.0, 300, 0.5}, {1.0, 0, 0}, {1.0, 300, 0.5}}));
    SpeedyPlay play = PlayThroughSpeedy("speedy_gap", file, 100, 0, true);
    DeleteFileW(file.c_str());
    if (play.heard.Frames() == 0) FAIL() << "the audio library did not start";
    auto span = capture::SoundSpan(play.heard.left);
    // The longest quiet run inside the sound is the pause.
    size_t run = 0, longest = 0;
    for (size_t i = span.first; i < span.second; ++i) {
        run = std::fabs(play.heard.left[i]) < 0.02f ? run + 1 : 0;
        longest = (std::max)(longest, run);
    }
    double total = (span.second - span.first) / kRate, pause = longest / kRate, sound = total - pause;
    EXPECT_NEAR(total, 1.5, 0.15) << "the mean speed stays 2";
    EXPECT_GT(1.0 / pause, 2.0 / sound * 1.3) << "pause " << pause << " s, sound " << sound << " s";
    EXPECT_GT(1.0 / pause, 2.5);
    EXPECT_LT(2.0 / sound, 2.0);
}

TEST(SpeedyProcessor, NothingFromBeforeASeekIsHeardAfterIt)
{
    WString file = capture::TempPath("speedy_seek") + TEXT(".wav");
    ASSERT_TRUE(capture::WriteSegments(file, {{2.0, 440, 0.5}, {2.0, 880, 0.5}}));
    Device device("speedy_seek", 4);
    if (!device.ok()) FAIL() << "the audio library did not start";
    g_settings.speedyNonlinear = false;
    DWORD source = capture::OpenDecoder(file);
    DWORD output = CreateTempoOutput(TempoProcessorSpeedy, source, 44100, 0, 0);
    ASSERT_NE(output, 0u);
    TempoProcessor* p = GetTempoProcessor();
    ASSERT_TRUE(BASS_ChannelPlay(output, FALSE));
    // Paused once some of the first part was heard; the device then writes silence
    // while paused, a third of a second of it before the seek.
    ASSERT_TRUE(WaitUntil(5000, [&] { return BASS_ChannelGetPosition(output, BASS_POS_BYTE) > 44100u * 8 / 20; }, 1));
    BASS_ChannelPause(output);
    size_t paused = device.WrittenFrames();
    ASSERT_TRUE(WaitUntil(5000, [&] { return device.WrittenFrames() > paused + 44100 / 3; }));
    p->SetPosition(3.0);
    EXPECT_NEAR(p->GetPosition(), 3.0, 0.01);
    EXPECT_TRUE(Device::PlayToEnd(output));
    DestroyTempoProcessor();
    BASS_StreamFree(source);
    capture::Stereo heard = device.Finish();
    DeleteFileW(file.c_str());
    // After the pause's silence the first sound is the 880 Hz part, and all of it is 1 s long.
    auto span = capture::SoundSpan(heard.left);
    size_t run = 0, resume = 0;
    for (size_t i = span.first; i < span.second; ++i) {
        run = std::fabs(heard.left[i]) < 0.02f ? run + 1 : 0;
        if (run > 4410) resume = i + 1;
    }
    while (resume < span.second && std::fabs(heard.left[resume]) < 0.02f) ++resume;
    ASSERT_GT(resume, span.first);
    for (size_t at = resume; at + 2205 <= span.second; at += 2205)
        EXPECT_NEAR(capture::Frequency(heard.left, at, at + 2205), 880, 15) << (at - resume) / kRate << " s after";
    EXPECT_NEAR((span.second - resume) / kRate, 1.0, 0.03);
}

TEST(SpeedyProcessor, FreeWhilePlayingNeverWaitsForTheAudioThread)
{
    ExpectFreeWhilePlayingNeverWaits(TempoProcessorSpeedy, "speedy_free", 40);
}

namespace {
// Frames the device has written so far (its file grows as it plays).
size_t DeviceFramesNow(const WString& wav)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wav.c_str(), GetFileExInfoStandard, &data)) return 0;
    return data.nFileSizeLow > 44 ? (data.nFileSizeLow - 44) / 8 : 0;
}

// The source second a stretch of the sweep 300 + 100 t Hz was taken from.
double SweepSecond(const capture::Stereo& heard, size_t end)
{
    size_t from = end > 2048 ? end - 2048 : 0;
    return (capture::Frequency(heard.left, from, end) - 300) / 100;
}
} // namespace

// What the processor reports is the place heard (within 0.25 s) at every tempo, and
// a seek of +5 s from there is heard 5 s further on.
TEST(SpeedyProcessor, PositionIsThePlaceHeardAndASeekLandsWhereAsked)
{
    WString file = capture::TempPath("speedy_clock") + TEXT(".wav");
    std::vector<int16_t> pcm;
    double phase = 0;
    for (int i = 0; i < 44100 * 16; ++i) {
        phase += 2 * M_PI * (300 + 100 * (i / 44100.0)) / 44100.0;
        int16_t v = static_cast<int16_t>(12000 * std::sin(phase));
        pcm.push_back(v);
        pcm.push_back(v);
    }
    ASSERT_TRUE(wav::WritePcm16(file, 44100, 2, pcm));
    for (float tempo : {0.0f, 100.0f, -25.0f}) {
        for (bool nonlinear : {false, true}) {
            Device device("speedy_clock", 4);
            if (!device.ok()) FAIL() << "the audio library did not start";
            g_settings.speedyNonlinear = nonlinear;
            DWORD source = capture::OpenDecoder(file);
            DWORD output = CreateTempoOutput(TempoProcessorSpeedy, source, 44100, tempo, 0);
            ASSERT_NE(output, 0u);
            TempoProcessor* p = GetTempoProcessor();
            ASSERT_TRUE(BASS_ChannelPlay(output, FALSE));
            std::vector<std::pair<double, size_t>> reported;   // position, frames heard by then
            double seekFrom = 0;
            size_t seekAt = 0;
            for (int i = 0; i < 40 && BASS_ChannelIsActive(output) == BASS_ACTIVE_PLAYING; ++i) {
                Sleep(50);
                double at = p->GetPosition();
                size_t heard = DeviceFramesNow(device.wav());
                if (at < 1.0) continue;   // the start, before the device has much
                if (!seekAt && at > 2.0) {
                    seekFrom = at;
                    seekAt = heard;
                    p->SetPosition(at + 5);
                    continue;
                }
                reported.emplace_back(at, heard);
            }
            DestroyTempoProcessor();
            BASS_StreamFree(source);
            capture::Stereo heard = device.Finish();
            std::string label = "tempo " + std::to_string(int(tempo)) + (nonlinear ? " nonlinear" : " linear");
            ASSERT_GT(reported.size(), 5u) << label;
            for (const auto& r : reported) {
                if (r.second > seekAt && r.second < seekAt + 44100) continue;   // the jump itself
                if (r.second < 2048 || capture::Rms(heard.left, r.second - 2048, r.second) < 0.05) continue;   // the end
                EXPECT_NEAR(r.first, SweepSecond(heard, r.second), 0.25) << label << " at frame " << r.second;
            }
            // The jump, as heard: from the place heard when asked to where the sound lands.
            ASSERT_GT(seekAt, 0u) << label;
            double asked = SweepSecond(heard, seekAt), landed = asked;
            for (size_t end = seekAt + 2048; end + 4096 < heard.left.size(); end += 512)
                if (SweepSecond(heard, end) > SweepSecond(heard, end - 1024) + 2) {
                    landed = SweepSecond(heard, end + 2048);
                    break;
                }
            EXPECT_NEAR(seekFrom, asked, 0.25) << label;
            EXPECT_NEAR(landed - asked, 5, 0.5) << label;
        }
    }
    DeleteFileW(file.c_str());
}
