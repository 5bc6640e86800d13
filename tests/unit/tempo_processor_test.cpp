// The tempo processors: the choice of kind, the fall-back to SoundTouch, and the
// lengths and positions each kind reports, over a generated tone.
#include "gtest_win.h"
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>
#include "base/text.h"
#include "platform/audio/core/bass.h"
#include "playback/tempo/tempo_processor.h"

namespace {

// The tone, its WAV header and the tempo outputs all use this rate.
const float kRate = 44100.0f;

// A stereo 16-bit WAV of `seconds` of a 440 Hz tone in the temporary folder.
WString WriteToneWav(const char* name, double seconds)
{
    WCHAR dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    // Each char of name is widened as it stands, so only ASCII names give the intended path.
    WString path = WString(dir) + WString(name, name + strlen(name));
    // For example, 4.0 s gives 176400 frames, each holding one left and one right sample.
    uint32_t frames = static_cast<uint32_t>(seconds * kRate);
    std::vector<int16_t> samples(frames * 2);
    for (uint32_t i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440 * i / kRate));
    // A frame takes 4 bytes: 2 channels of 16 bits.
    uint32_t dataBytes = frames * 4;
    struct {
        char riff[4] = {'R', 'I', 'F', 'F'};
        uint32_t size;
        char wave[8] = {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
        uint32_t fmtSize = 16;
        uint16_t format = 1, channels = 2;
        uint32_t rate = 44100, byteRate = 44100 * 4;
        uint16_t align = 4, bits = 16;
        char data[4] = {'d', 'a', 't', 'a'};
        uint32_t dataSize;
    } __attribute__((packed)) header;
    // The RIFF size counts everything after its first 8 bytes: 36 header bytes plus the data. For
    // 4 s that is 36 + 705600.
    header.size = 36 + dataBytes;
    header.dataSize = dataBytes;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written;
    WriteFile(f, &header, sizeof header, &written, nullptr);
    WriteFile(f, samples.data(), dataBytes, &written, nullptr);
    CloseHandle(f);
    return path;
}

DWORD OpenSource(const WString& path)
{
    // As a decoding stream, the source is pulled by the tempo output and does not play on its own;
    // samples come as floats.
    return BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
}

}  // namespace

TEST(TempoProcessor, KindFollowsTheStoredAlgorithm)
{
    // Only algorithms 1 and 2 pick another kind; 0 and every other value, negative ones included,
    // give SoundTouch.
    struct Case { int algorithm; TempoProcessorType type; } cases[] = {
        {0, TempoProcessorSoundTouch}, {1, TempoProcessorSpeedy}, {2, TempoProcessorSignalsmith},
        {3, TempoProcessorSoundTouch}, {5, TempoProcessorSoundTouch}, {-1, TempoProcessorSoundTouch},
    };
    for (const Case& c : cases) {
        SetTempoAlgorithm(c.algorithm);
        // The current instance is destroyed first, so the next get builds one for the newly stored
        // algorithm.
        DestroyTempoProcessor();
        TempoProcessor* p = GetTempoProcessor();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetType(), c.type) << c.algorithm;
        EXPECT_EQ(GetTempoProcessor(), p);   // one current instance
        // This makes a separate instance that the unique_ptr deletes, leaving the current one
        // untouched.
        std::unique_ptr<TempoProcessor> made(CreateTempoProcessor(c.type));
        EXPECT_EQ(made->GetType(), c.type);
    }
    DestroyTempoProcessor();
    SetTempoAlgorithm(0);
}

TEST(TempoProcessor, IdleProcessorsKeepValuesAndReportNothing)
{
    for (TempoProcessorType type : {TempoProcessorSoundTouch, TempoProcessorSpeedy, TempoProcessorSignalsmith}) {
        std::unique_ptr<TempoProcessor> p(CreateTempoProcessor(type));
        // Before any output exists, setters only store values: there is no length, no position and
        // no source.
        EXPECT_EQ(p->GetTempo(), 0.0f);
        EXPECT_EQ(p->GetPitch(), 0.0f);
        EXPECT_EQ(p->GetRate(), 1.0f);
        p->SetTempo(25);
        p->SetPitch(-3);
        p->SetRate(1.5f);
        p->SetPosition(10);
        EXPECT_EQ(p->GetTempo(), 25.0f);
        EXPECT_EQ(p->GetPitch(), -3.0f);
        EXPECT_EQ(p->GetRate(), 1.5f);
        EXPECT_FALSE(p->IsActive());
        EXPECT_EQ(p->GetLength(), 0.0);
        EXPECT_EQ(p->GetPosition(), 0.0);
        EXPECT_EQ(p->GetSourceChannel(), 0u);
        p->Free();
        EXPECT_FALSE(p->IsActive());
    }
}

class TempoOverAudio : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The result is kept rather than asserted, so each test fails in SetUp with a message when
        // the library did not start.
        audio_ = BASS_Init(0, 44100, 0, nullptr, nullptr) != 0;
        // One 4-second tone is shared by the whole suite and deleted after its last test.
        tone_ = new WString(WriteToneWav("tempo_tone.wav", 4.0));
    }
    void SetUp() override
    {
        if (!audio_) FAIL() << "the audio library did not start";
    }
    static void TearDownTestSuite()
    {
        DestroyTempoProcessor();
        BASS_Free();
        DeleteFileW(tone_->c_str());
        delete tone_;
    }
    void TearDown() override
    {
        // Each test starts from no processor and algorithm 0, so one test's output or fallback
        // cannot reach the next.
        DestroyTempoProcessor();
        SetTempoAlgorithm(0);
    }
    static WString* tone_;
    static bool audio_;
};
WString* TempoOverAudio::tone_ = nullptr;
bool TempoOverAudio::audio_ = false;

TEST_F(TempoOverAudio, SoundTouchTimelineIsTheTempoChangedOne)
{
    // Tempo is a percentage change, so length = 4 / (1 + tempo/100). That gives 2 s at 100, 8 s at
    // -50 and 4/3 s at 200.
    struct Case { float tempo; double length; } cases[] = {{0, 4.0}, {100, 2.0}, {-50, 8.0}, {200, 4.0 / 3}};
    for (const Case& c : cases) {
        DWORD source = OpenSource(*tone_);
        ASSERT_NE(source, 0u);
        DWORD output = CreateTempoOutput(0, source, kRate, c.tempo, 0);
        ASSERT_NE(output, 0u) << c.tempo;
        TempoProcessor* p = GetTempoProcessor();
        EXPECT_TRUE(p->IsActive());
        EXPECT_EQ(p->GetSourceChannel(), source);
        EXPECT_NEAR(p->GetLength(), c.length, 0.05) << c.tempo;
        EXPECT_NEAR(p->GetPosition(), 0.0, 0.01);
        // The position is set and read on the tempo-changed timeline, in seconds.
        p->SetPosition(c.length / 2);
        EXPECT_NEAR(p->GetPosition(), c.length / 2, 0.05) << c.tempo;
        // Freeing the output frees the source with it.
        DestroyTempoProcessor();
        // After the processor is destroyed, the source handle is no longer valid: the length query
        // returns -1 and the error is a bad handle.
        EXPECT_EQ(BASS_ChannelGetLength(source, BASS_POS_BYTE), static_cast<QWORD>(-1));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    }
}

TEST_F(TempoOverAudio, TempoChangedWhileActiveMovesTheTimeline)
{
    DWORD source = OpenSource(*tone_);
    ASSERT_NE(CreateTempoOutput(0, source, kRate, 0, 0), 0u);
    TempoProcessor* p = GetTempoProcessor();
    EXPECT_NEAR(p->GetLength(), 4.0, 0.05);
    p->SetTempo(100);
    // The length is recomputed from the new tempo: 4 / (1 + 100/100) = 2 s.
    EXPECT_NEAR(p->GetLength(), 2.0, 0.05);
    EXPECT_EQ(p->GetTempo(), 100.0f);
}

TEST_F(TempoOverAudio, SpeedyAndSignalsmithFallBackToSoundTouchWithTheSameValues)
{
    for (int algorithm : {1, 2}) {
        DWORD source = OpenSource(*tone_);
        ASSERT_NE(source, 0u);
        // No played stream can be made at this rate, so neither engine starts.
        DWORD output = CreateTempoOutput(algorithm, source, 900000, 100, 12);
        ASSERT_NE(output, 0u) << algorithm;
        TempoProcessor* p = GetTempoProcessor();
        EXPECT_EQ(p->GetType(), TempoProcessorSoundTouch) << algorithm;
        EXPECT_EQ(GetTempoAlgorithm(), 0);   // the next creation uses SoundTouch too
        // The fallback carries over the requested tempo and pitch, not the defaults.
        EXPECT_EQ(p->GetTempo(), 100.0f);
        EXPECT_EQ(p->GetPitch(), 12.0f);
        // SoundTouch reads the source at the rate it is given: 900000 / 44100 times as fast.
        EXPECT_NEAR(p->GetLength(), 2.0 * kRate / 900000, 0.005);
        EXPECT_EQ(BASS_ChannelIsActive(output), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
        DestroyTempoProcessor();
    }
}

TEST_F(TempoOverAudio, FailedSourceGivesNoOutput)
{
    for (int algorithm : {0, 1, 2}) {
        // With a source that cannot be used, every algorithm returns 0 and leaves the current
        // processor inactive.
        EXPECT_EQ(CreateTempoOutput(algorithm, 0x7ffffff0, kRate, 0, 0), 0u) << algorithm;
        EXPECT_FALSE(GetTempoProcessor()->IsActive());
    }
}
