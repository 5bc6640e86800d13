// The Signalsmith processor: the block-size table, both presets at 44.1 and 48 kHz
// with their latencies, output frames per block, and a sine heard at a test device
// under tempo and pitch and with the tonality limit; the stretch kit under it with
// other blocks, intervals and split computation, and where a burst comes out.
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
#include "base/settings.h"
#include "playback/tempo/signalsmith_processor.h"
#include "playback/tempo/tempo_processor.h"
#include "platform/stretch/stretch.h"

using capture::Device;

TEST(SignalsmithProcessor, BlockAndIntervalByPresetAndRate)
{
    struct Case { int preset; float rate; int block, interval; bool split; } cases[] = {
        {0, 44100, 5292, 1323, false}, {1, 44100, 4410, 1764, true}, {0, 48000, 5760, 1440, false},
        {1, 48000, 4800, 1920, true},  {7, 44100, 5292, 1323, false}, {-1, 22050, 2646, 661, false},
    };
    for (const Case& c : cases) {
        SignalsmithProcessor::Configuration got = SignalsmithProcessor::ConfigurationFor(c.preset, c.rate);
        EXPECT_EQ(got.block, c.block) << c.preset << " " << c.rate;
        EXPECT_EQ(got.interval, c.interval) << c.preset << " " << c.rate;
        EXPECT_EQ(got.split, c.split) << c.preset << " " << c.rate;
    }
}

TEST(SignalsmithProcessor, OutputFramesPerBlock)
{
    struct Case { unsigned in; float tempo, rate; unsigned out; } cases[] = {
        {1024, 0, 1, 1024}, {1024, 100, 1, 512}, {1024, -75, 1, 4096}, {3, 200, 1, 1},
        {1024, 50, 1, 683}, {1024, 0, 20, 102}, {1024, 0, 0.01f, 10240}, {1, 900, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SignalsmithProcessor::OutputFramesFor(c.in, c.tempo, c.rate), c.out) << c.in << " " << c.tempo;
    EXPECT_NEAR(SignalsmithProcessor::TonalityLimitFor(8000, 44100), 0.1814, 1e-4);
    EXPECT_EQ(SignalsmithProcessor::TonalityLimitFor(0, 44100), 0.0f);
}

namespace {
// Runs a mono signal through the kit in calls of 1024 input frames at the given time
// ratio (output over input), as the processor drives it, and gives the whole output.
std::vector<float> Stretch(SignalsmithStretch& kit, const std::vector<float>& in, double ratio)
{
    std::vector<float> out, block(16384);
    for (size_t at = 0; at < in.size(); at += 1024) {
        int n = int((std::min<size_t>)(1024, in.size() - at));
        int m = int(n * ratio + 0.5);
        const float* ins[1] = {in.data() + at};
        float* outs[1] = {block.data()};
        kit.process(ins, n, outs, m);
        out.insert(out.end(), block.begin(), block.begin() + m);
    }
    return out;
}

std::vector<float> Sine(double hz, size_t frames, double amplitude = 0.5)
{
    std::vector<float> x(frames);
    for (size_t i = 0; i < frames; ++i) x[i] = float(amplitude * std::sin(2 * M_PI * hz * i / 44100.0));
    return x;
}
} // namespace

// Each block and interval, split or not: the latency is the block (one interval more
// when split), a sine keeps its level and frequency under a time stretch, and goes up
// an octave at +12 semitones.
TEST(SignalsmithStretch, BlockIntervalAndSplitSetTheLatencyAndKeepThePitch)
{
    struct Case { int block, interval; bool split; int latency; } cases[] = {
        {5292, 1323, false, 5292}, {4410, 1764, true, 6174}, {2048, 512, false, 2048},
        {2048, 512, true, 2560},   {8192, 2048, false, 8192}, {3000, 1000, true, 4000},
    };
    const std::vector<float> tone = Sine(700, 3 * 44100);
    for (const Case& c : cases) {
        SignalsmithStretch kit;
        kit.configure(1, c.block, c.interval, c.split);
        EXPECT_EQ(kit.inputLatency() + kit.outputLatency(), c.latency) << c.block << "/" << c.interval;
        for (double ratio : {1.0, 1 / 1.5, 2.0})
            for (float semitones : {0.0f, 12.0f}) {
                kit.setTransposeSemitones(semitones);
                kit.reset();
                std::vector<float> out = Stretch(kit, tone, ratio);
                size_t from = c.latency + 8192, to = out.size() - c.latency - 8192;
                double hz = semitones > 0 ? 1400 : 700;
                EXPECT_NEAR(capture::Frequency(out, from, to), hz, hz * 0.005)
                    << c.block << "/" << c.interval << " split " << c.split << " ratio " << ratio << " +" << semitones;
                EXPECT_NEAR(20 * std::log10(capture::Rms(out, from, to) / (0.5 / std::sqrt(2.0))), 0.0, 1.0)
                    << c.block << "/" << c.interval << " split " << c.split << " ratio " << ratio << " +" << semitones;
            }
    }
}

// A burst moved a semitone comes out the latency later (its energy's centre); split computation gives the
// same output one interval later still; neither stretched nor moved, music (tones and
// noise) comes back as it went in, the latency later.
TEST(SignalsmithStretch, TheLatencyIsWhereTheInputComesOut)
{
    std::vector<float> burst(4 * 44100, 0.0f), music(4 * 44100);
    for (int i = 0; i < 2205; ++i)
        burst[30000 + i] = float(0.8 * std::sin(M_PI * i / 2205.0) * std::sin(2 * M_PI * 1000 * i / 44100.0));
    unsigned seed = 5;
    for (size_t i = 0; i < music.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        music[i] = float(0.3 * std::sin(2 * M_PI * 196 * i / 44100.0) + 0.2 * std::sin(2 * M_PI * 2500 * i / 44100.0) +
                         ((seed >> 9) / 8388608.0 - 1.0) * 0.1);
    }
    auto centre = [](const std::vector<float>& x) {
        double sum = 0, weighted = 0;
        for (size_t i = 0; i < x.size(); ++i) sum += double(x[i]) * x[i], weighted += double(x[i]) * x[i] * i;
        return weighted / sum;
    };
    const double in = centre(burst);
    for (int preset : {0, 1}) {
        SignalsmithStretch kit, split;
        if (preset == 0) kit.presetDefault(1, 44100), split.presetDefault(1, 44100, true);
        else kit.presetCheaper(1, 44100, false), split.presetCheaper(1, 44100);
        const int latency = kit.inputLatency() + kit.outputLatency(), interval = kit.intervalSamples();
        EXPECT_EQ(split.inputLatency() + split.outputLatency() - latency, interval);
        kit.setTransposeSemitones(1), split.setTransposeSemitones(1);
        std::vector<float> a = Stretch(kit, burst, 1.0), b = Stretch(split, burst, 1.0);
        EXPECT_NEAR(centre(a) - in, latency, 150) << preset;   // within a few ms; an interval is 30-40 ms
        float worst = 0;
        for (size_t i = 0; i + interval < b.size(); ++i) worst = (std::max)(worst, std::fabs(b[i + interval] - a[i]));
        EXPECT_LT(worst, 1e-5f) << preset;

        kit.setTransposeSemitones(0);
        kit.reset();
        a = Stretch(kit, music, 1.0);
        worst = 0;
        for (size_t i = 0; i + latency < a.size(); ++i) worst = (std::max)(worst, std::fabs(a[i + latency] - music[i]));
        EXPECT_LT(worst, 1e-4f) << preset;
    }
}

class SignalsmithHeard : public ::testing::Test {
protected:
    void TearDown() override
    {
        DestroyTempoProcessor();
        g_settings = AppSettings();
    }
};

TEST_F(SignalsmithHeard, PresetsConfigureTheStretcherAtBothRates)
{
    Device device("signalsmith_presets");
    if (!device.ok()) FAIL() << "the audio library did not start";
    for (int rate : {44100, 48000})
        for (int preset : {0, 1}) {
            WString file = capture::TempPath("signalsmith_preset") + TEXT(".wav");
            ASSERT_TRUE(capture::WriteSegments(file, {{0.5, 440, 0.5}}, rate));
            g_settings.signalsmithPreset = preset;
            g_settings.signalsmithTonalityLimit = 8000;
            DWORD source = capture::OpenDecoder(file);
            ASSERT_NE(CreateTempoOutput(TempoProcessorSignalsmith, source, float(rate), 0, 3), 0u);
            auto* p = static_cast<SignalsmithProcessor*>(GetTempoProcessor());
            ASSERT_EQ(p->GetType(), TempoProcessorSignalsmith);
            auto want = SignalsmithProcessor::ConfigurationFor(preset, float(rate));
            EXPECT_EQ(p->Stretcher().blockSamples(), want.block);
            EXPECT_EQ(p->Stretcher().intervalSamples(), want.interval);
            EXPECT_EQ(p->Stretcher().splitComputation(), want.split);
            EXPECT_EQ(p->Stretcher().channels(), 2);
            // The latency the pre-roll skips is the preset's block, and its interval more
            // when the work is split.
            EXPECT_EQ(p->Stretcher().inputLatency() + p->Stretcher().outputLatency(),
                      want.block + (want.split ? want.interval : 0)) << preset << " " << rate;
            EXPECT_NEAR(p->Stretcher().tonalityLimit(), 8000.0 / rate, 1e-6);
            EXPECT_NEAR(p->Stretcher().transposeFactor(), std::pow(2.0, 3 / 12.0), 1e-5);
            // A seek keeps the transposition and the limit.
            p->SetPosition(0.25);
            EXPECT_NEAR(p->Stretcher().tonalityLimit(), 8000.0 / rate, 1e-6);
            EXPECT_NEAR(p->Stretcher().transposeFactor(), std::pow(2.0, 3 / 12.0), 1e-5);
            EXPECT_NEAR(p->GetPosition(), 0.25, 0.01);
            DestroyTempoProcessor();
            BASS_StreamFree(source);
            DeleteFileW(file.c_str());
        }
}

TEST_F(SignalsmithHeard, SineKeepsItsFrequencyUnderTempoAndDoublesAtAnOctave)
{
    WString file = capture::TempPath("signalsmith_tone") + TEXT(".wav");
    ASSERT_TRUE(capture::WriteSegments(file, {{1.5, 440, 0.5}}));
    struct Case { float tempo, pitch; double seconds, hz; } cases[] = {
        {50, 0, 1.0, 440}, {0, 12, 1.5, 880}, {0, 0, 1.5, 440},
    };
    for (const Case& c : cases) {
        Device device("signalsmith_tone");
        if (!device.ok()) FAIL() << "the audio library did not start";
        DWORD source = capture::OpenDecoder(file);
        DWORD output = CreateTempoOutput(TempoProcessorSignalsmith, source, 44100, c.tempo, c.pitch);
        ASSERT_EQ(GetTempoProcessor()->GetType(), TempoProcessorSignalsmith);
        EXPECT_TRUE(Device::PlayToEnd(output)) << "the stream ends by itself";
        DestroyTempoProcessor();
        BASS_StreamFree(source);
        capture::Stereo heard = device.Finish();
        auto span = capture::SoundSpan(heard.left);
        EXPECT_NEAR((span.second - span.first) / 44100.0, c.seconds, 0.06) << c.tempo << " " << c.pitch;
        size_t mid = (span.first + span.second) / 2;
        EXPECT_NEAR(capture::Frequency(heard.left, mid - 11025, mid + 11025), c.hz, c.hz * 0.01) << c.tempo << " " << c.pitch;
        EXPECT_NEAR(capture::Frequency(heard.right, mid - 11025, mid + 11025), c.hz, c.hz * 0.01);
    }
    DeleteFileW(file.c_str());
}

// The stretcher's latency of audio left at the source's end is played at the tempo
// asked, so the item lasts its length over the tempo.
TEST_F(SignalsmithHeard, TheEndPlaysAtTheTempoAsked)
{
    WString file = capture::TempPath("signalsmith_end") + TEXT(".wav");
    ASSERT_TRUE(capture::WriteSegments(file, {{4.0, 440, 0.5}}));
    for (float tempo : {-50.0f, 100.0f, -25.0f}) {
        Device device("signalsmith_end", 0);
        if (!device.ok()) FAIL() << "the audio library did not start";
        DWORD source = capture::OpenDecoder(file);
        DWORD output = CreateTempoOutput(TempoProcessorSignalsmith, source, 44100, tempo, 0);
        ASSERT_EQ(GetTempoProcessor()->GetType(), TempoProcessorSignalsmith);
        EXPECT_TRUE(Device::PlayToEnd(output));
        DestroyTempoProcessor();
        BASS_StreamFree(source);
        capture::Stereo heard = device.Finish();
        auto span = capture::SoundSpan(heard.left);
        EXPECT_NEAR((span.second - span.first) / 44100.0, 4.0 * 100 / (100 + tempo), 0.01) << "tempo " << tempo;
    }
    DeleteFileW(file.c_str());
}

// At +12 semitones a partial moves by the octave while its moved frequency stays under
// the tonality limit, and less above it.
TEST_F(SignalsmithHeard, TheTonalityLimitMovesHighPartialsLess)
{
    struct Case { double hz; int limit; double low, high; } cases[] = {
        {1000, 4000, 1980, 2020}, {6000, 0, 11900, 12100}, {6000, 4000, 7000, 9000}, {6000, 16000, 11900, 12100},
    };
    for (const Case& c : cases) {
        WString file = capture::TempPath("signalsmith_tonality") + TEXT(".wav");
        ASSERT_TRUE(capture::WriteSegments(file, {{1.0, c.hz, 0.5}}));
        g_settings.signalsmithTonalityLimit = c.limit;
        Device device("signalsmith_tonality");
        if (!device.ok()) FAIL() << "the audio library did not start";
        DWORD source = capture::OpenDecoder(file);
        DWORD output = CreateTempoOutput(TempoProcessorSignalsmith, source, 44100, 0, 12);
        ASSERT_EQ(GetTempoProcessor()->GetType(), TempoProcessorSignalsmith);
        EXPECT_TRUE(Device::PlayToEnd(output));
        DestroyTempoProcessor();
        BASS_StreamFree(source);
        capture::Stereo heard = device.Finish();
        auto span = capture::SoundSpan(heard.left);
        size_t mid = (span.first + span.second) / 2;
        double hz = capture::Frequency(heard.left, mid - 11025, mid + 11025);
        EXPECT_GT(hz, c.low) << c.hz << " Hz, limit " << c.limit;
        EXPECT_LT(hz, c.high) << c.hz << " Hz, limit " << c.limit;
        DeleteFileW(file.c_str());
    }
}

TEST_F(SignalsmithHeard, FreeWhilePlayingNeverWaitsForTheAudioThread)
{
    ExpectFreeWhilePlayingNeverWaits(TempoProcessorSignalsmith, "signalsmith_free", 30);
}
