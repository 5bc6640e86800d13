// The Signalsmith processor: the block-size table, both presets at 44.1 and 48 kHz,
// output frames per block, and a sine heard at a test device under tempo and pitch.
#include "gtest_win.h"
#include <algorithm>
#include <complex>
#include <deque>
#include <mutex>
#include <string>
#include <vector>
#include <atomic>
#include "device_capture.h"
#include "app/settings.h"
#include "playback/tempo/signalsmith_processor.h"
#include "playback/tempo/tempo_processor.h"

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
    if (!device.ok()) GTEST_SKIP() << "the audio library cannot start here";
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
        if (!device.ok()) GTEST_SKIP() << "the audio library cannot start here";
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

TEST_F(SignalsmithHeard, FreeWhilePlayingNeverWaitsForTheAudioThread)
{
    WString file = capture::TempPath("signalsmith_free") + TEXT(".wav");
    ASSERT_TRUE(capture::WriteSegments(file, {{3.0, 440, 0.5}}));
    Device device("signalsmith_free", 50);
    if (!device.ok()) GTEST_SKIP() << "the audio library cannot start here";
    capture::WinThread worker([&] {
        for (int i = 0; i < 30; ++i) {
            DWORD source = capture::OpenDecoder(file);
            DWORD output = CreateTempoOutput(TempoProcessorSignalsmith, source, 44100, 50, 0);
            if (!output) break;
            BASS_ChannelPlay(output, FALSE);
            Sleep(i % 5);
            DestroyTempoProcessor();
            BASS_StreamFree(source);
        }
    });
    ASSERT_TRUE(worker.Join(15000)) << "freeing the processor deadlocked with its stream procedure";
    DeleteFileW(file.c_str());
}
