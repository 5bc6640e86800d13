// The tempo engine over generated frames: length, pitch, start and seeking.
#include "gtest_win.h"
#include <cmath>
#include <vector>
#include "platform/audio/fx/tempo_engine.h"

#include "unit/support/stereo_signal.h"

namespace {
const unsigned kRate = 44100;

struct Buffer {
    std::vector<float> frames;   // stereo
    size_t pos = 0;
    int starveAt = -1;   // the pull with this number has nothing ready
    int pulls = 0;
    static size_t Pull(void* ctx, float* out, size_t n, bool* ended) {
        Buffer* b = (Buffer*)ctx;
        if (b->pulls++ == b->starveAt) return 0;
        size_t left = b->frames.size() / 2 - b->pos;
        *ended = left == 0;
        n = std::min(n, left);
        std::copy(b->frames.begin() + b->pos * 2, b->frames.begin() + (b->pos + n) * 2, out);
        b->pos += n;
        return n;
    }
    static bool Seek(void* ctx, uint64_t frame) {
        Buffer* b = (Buffer*)ctx;
        if (frame > b->frames.size() / 2) return false;
        b->pos = (size_t)frame;
        return true;
    }
    TempoEngine::Source Source() { return {Pull, Seek, this}; }
    int64_t Frames() const { return (int64_t)(frames.size() / 2); }
};

// Sines of the given frequencies, one second each (0 = silence).
Buffer Tones(std::initializer_list<double> hz) {
    Buffer b;
    for (double f : hz)
        for (unsigned i = 0; i < kRate; i++) {
            float v = (float)(0.5 * std::sin(2 * M_PI * f * i / kRate));
            b.frames.push_back(v);
            b.frames.push_back(v);
        }
    return b;
}

std::vector<float> ReadAll(TempoEngine& e) {
    std::vector<float> out, block(1000 * 2);
    for (;;) {
        size_t n = e.Read(block.data(), 1000);
        out.insert(out.end(), block.begin(), block.begin() + n * 2);
        if (n < 1000 && e.AtEnd()) break;
    }
    return out;
}

double Rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < to && i < s.size() / 2; i++, n++) sum += s[2 * i] * s[2 * i];
    return n ? std::sqrt(sum / n) : 0;
}
}  // namespace

TEST(TempoEngine, DoubleTempoHalvesTheLengthAndKeepsTheFrequency)
{
    Buffer src = Tones({440, 440, 440, 440});
    TempoEngine e(kRate, 2, src.Source(), src.Frames());
    e.SetTempo(100);
    EXPECT_EQ(e.Length(), src.Frames() / 2);
    auto out = ReadAll(e);
    EXPECT_NEAR(out.size() / 2.0, src.Frames() / 2.0, kRate * 0.02);
    EXPECT_NEAR(Frequency(out, kRate / 4, kRate * 7 / 4), 440, 3);
    EXPECT_EQ(e.Position(), (int64_t)(out.size() / 2));
}

TEST(TempoEngine, PitchUpAnOctaveDoublesTheFrequencyAtTheSameLength)
{
    Buffer src = Tones({440, 440, 440});
    TempoEngine e(kRate, 2, src.Source(), src.Frames());
    e.SetPitch(12);
    EXPECT_EQ(e.Length(), src.Frames());
    auto out = ReadAll(e);
    EXPECT_NEAR(out.size() / 2.0, (double)src.Frames(), kRate * 0.02);
    EXPECT_NEAR(Frequency(out, kRate / 2, kRate * 5 / 2), 880, 5);
}

TEST(TempoEngine, RateChangesSpeedAndPitchTogether)
{
    Buffer src = Tones({440, 440});
    TempoEngine e(kRate, 2, src.Source(), src.Frames());
    e.SetRateFreq(kRate * 1.5f);
    EXPECT_EQ(e.Length(), (int64_t)std::floor(src.Frames() / 1.5 + 0.5));
    auto out = ReadAll(e);
    EXPECT_NEAR(Frequency(out, kRate / 4, kRate), 660, 4);
}

TEST(TempoEngine, SettingsMadeBeforeTheStartApplyFromTheFirstSample)
{
    // Half a second of tone, then silence: at +100 % the tone lasts a quarter second.
    Buffer src = Tones({440, 0});
    std::fill(src.frames.begin() + kRate, src.frames.begin() + kRate * 2, 0.0f);
    TempoEngine e(kRate, 2, src.Source(), src.Frames());
    e.SetTempo(100);
    e.SetPitch(12);
    auto out = ReadAll(e);
    EXPECT_GT(Rms(out, 0, kRate / 50), 0.1);                         // sound from the start
    EXPECT_NEAR(Frequency(out, 0, kRate / 5), 880, 10);              // already shifted
    EXPECT_GT(Rms(out, kRate / 5, kRate * 23 / 100), 0.1);           // still sounding at 0.2 s
    EXPECT_LT(Rms(out, kRate * 3 / 10, kRate * 4 / 10), 0.01);       // silent by 0.3 s
}

TEST(TempoEngine, SeekLandsOnTheTempoTimeline)
{
    Buffer src = Tones({300, 600, 900, 1200});
    TempoEngine e(kRate, 2, src.Source(), src.Frames());
    e.SetTempo(100);   // 4 s of source -> 2 s
    struct Case { double outSeconds; double hz; } cases[] = {{1.25, 900}, {0.1, 300}, {1.6, 1200}, {0.6, 600}};
    std::vector<float> block(kRate / 5 * 2);
    for (const Case& c : cases) {
        ASSERT_TRUE(e.Seek((int64_t)(c.outSeconds * kRate)));
        EXPECT_EQ(e.Position(), (int64_t)(c.outSeconds * kRate));
        EXPECT_EQ(src.pos, (size_t)(c.outSeconds * 2 * kRate));
        size_t n = e.Read(block.data(), kRate / 5);
        ASSERT_EQ(n, kRate / 5);
        std::vector<float> got(block.begin(), block.end());
        EXPECT_NEAR(Frequency(got, kRate / 20, kRate / 5), c.hz, c.hz * 0.02) << c.outSeconds;
    }
    // A seek past the end lands at the end, and reading there ends at once.
    ASSERT_TRUE(e.Seek(10 * kRate));
    EXPECT_EQ(e.Position(), e.Length());
    EXPECT_EQ(e.Read(block.data(), 100), 0u);
}

TEST(TempoEngine, ATempoChangeRescalesThePosition)
{
    Buffer src = Tones({440, 440, 440, 440});
    TempoEngine e(kRate, 2, src.Source(), src.Frames());
    std::vector<float> block(kRate * 2);
    e.Read(block.data(), kRate);         // one second at the original tempo
    EXPECT_EQ(e.Position(), (int64_t)kRate);
    e.SetTempo(100);
    EXPECT_EQ(e.Length(), src.Frames() / 2);
    EXPECT_EQ(e.Position(), (int64_t)kRate / 2);   // same place in the music
}

TEST(TempoEngine, UnknownSourceLengthGivesUnknownLength)
{
    Buffer src = Tones({440});
    TempoEngine e(kRate, 2, src.Source(), -1);
    e.SetTempo(50);
    EXPECT_EQ(e.Length(), -1);
    auto out = ReadAll(e);
    EXPECT_NEAR(out.size() / 2.0, kRate / 1.5, kRate * 0.05);
}

TEST(TempoEngine, ASourceWithNothingReadyIsNotTheEnd)
{
    Buffer src = Tones({440, 440});
    src.starveAt = 3;
    TempoEngine e(kRate, 2, src.Source(), src.Frames());
    e.SetTempo(100);
    std::vector<float> block(kRate * 2);
    size_t first = 0;
    while (first == 0 || !src.pulls) first = e.Read(block.data(), kRate);
    EXPECT_LT(first, (size_t)kRate);   // stopped short where the source starved...
    EXPECT_FALSE(e.AtEnd());           // ...without ending
    auto rest = ReadAll(e);
    EXPECT_NEAR(first + rest.size() / 2.0, (double)kRate, kRate * 0.02);
    EXPECT_TRUE(e.AtEnd());
}

// A 15 kHz tone an octave up lands at 30 kHz, above half the rate: without the
// anti-alias filter it folds back to 14.1 kHz at full strength. The filter must work
// whenever the pitch or rate is changed, also when that happens while playing.
TEST(TempoEngine, TheAntiAliasFilterWorksWheneverTheRateIsChanged)
{
    struct Case {
        const char* what;
        bool filter;
        bool pitchWhilePlaying;   // pitch +12 only after a second was read at pitch 0
        bool loud;                // the folded tone is heard
    } cases[] = {
        {"filter on, pitch from the start", true, false, false},
        {"filter on, pitch changed while playing", true, true, false},
        {"filter off", false, false, true},
    };
    for (const Case& c : cases) {
        Buffer src = Tones({15000, 15000, 15000, 15000});
        TempoEngine e(kRate, 2, src.Source(), src.Frames());
        e.Options().aaFilter = c.filter;
        e.ApplyOptions();
        e.SetTempo(50);
        std::vector<float> block(kRate * 2);
        if (c.pitchWhilePlaying) {
            ASSERT_EQ(e.Read(block.data(), kRate), (size_t)kRate);
            // Unchanged, the tone passes whole.
            EXPECT_GT(Rms(std::vector<float>(block.begin(), block.end()), kRate / 2, kRate), 0.3) << c.what;
        }
        e.SetPitch(12);
        ASSERT_EQ(e.Read(block.data(), kRate / 4), (size_t)kRate / 4);   // past the change
        ASSERT_EQ(e.Read(block.data(), kRate / 2), (size_t)kRate / 2);
        double rms = Rms(std::vector<float>(block.begin(), block.begin() + kRate), 0, kRate / 2);
        if (c.loud) EXPECT_GT(rms, 0.2) << c.what;
        else EXPECT_LT(rms, 0.05) << c.what;
    }
}

// Unchanged (tempo 0, pitch 0, its own rate) the engine hands out the source's own
// samples; a change made later is heard from where it is made, without a gap or a
// click, at its new speed or pitch, and the timeline goes on from where it was.
TEST(TempoEngine, UnchangedSamplesPassAsTheyAreAndALaterChangeJoinsWithoutAGapOrAJump)
{
    struct Case {
        const char* what;
        float tempo, pitch, rate;   // rate: times the source's own
        double hz;                  // the tone after the change
    } cases[] = {
        {"tempo +25 %", 25, 0, 1, 440},
        {"tempo -30 %", -30, 0, 1, 440},
        {"pitch +3", 0, 3, 1, 440 * std::pow(2.0, 3 / 12.0)},
        {"pitch -5", 0, -5, 1, 440 * std::pow(2.0, -5 / 12.0)},
        {"rate 1.2", 0, 0, 1.2f, 528},
    };
    for (const Case& c : cases) {
        Buffer src = Tones({440, 440, 440, 440});
        TempoEngine e(kRate, 2, src.Source(), src.Frames());
        std::vector<float> out(kRate * 2 * 2);
        ASSERT_EQ(e.Read(out.data(), kRate), (size_t)kRate) << c.what;
        size_t differing = 0;
        for (size_t i = 0; i < kRate * 2; i++) differing += out[i] != src.frames[i];
        EXPECT_EQ(differing, 0u) << c.what << ": unchanged samples pass as they are";
        if (c.tempo != 0) e.SetTempo(c.tempo);
        if (c.pitch != 0) e.SetPitch(c.pitch);
        if (c.rate != 1) e.SetRateFreq(kRate * c.rate);
        int64_t at = e.Position();
        ASSERT_EQ(e.Read(out.data() + kRate * 2, kRate), (size_t)kRate) << c.what;
        EXPECT_EQ(e.Position(), at + (int64_t)kRate) << c.what;
        // Around the change: no step between samples beyond the steeper tone's own (a
        // click), and no stretch of 2 ms much quieter than the tone (a gap).
        double steepest = 0.5 * 2 * M_PI * std::max(440.0, c.hz) / kRate;
        double step = 0, quietest = 1;
        for (size_t i = kRate - 4000; i < kRate + 8000; i++) {
            step = std::max(step, (double)std::fabs(out[(i + 1) * 2] - out[i * 2]));
            if (i % 44 == 0) quietest = std::min(quietest, Rms(out, i, i + 88));
        }
        EXPECT_LT(step, steepest * 1.25) << c.what;
        EXPECT_GT(quietest, 0.2) << c.what;   // the tone's own is 0.35
        EXPECT_NEAR(Frequency(std::vector<float>(out.begin() + kRate * 2, out.end()), kRate / 10, kRate), c.hz,
                    c.hz * 0.01)
            << c.what;
    }
}

// After a seek with everything unchanged again, samples pass as they are once more.
TEST(TempoEngine, ASeekAtUnchangedSettingsPassesSamplesAsTheyAreAgain)
{
    Buffer src = Tones({440, 440, 440});
    TempoEngine e(kRate, 2, src.Source(), src.Frames());
    e.SetTempo(20);
    std::vector<float> out(kRate / 2 * 2);
    ASSERT_EQ(e.Read(out.data(), kRate / 2), (size_t)kRate / 2);
    e.SetTempo(0);
    ASSERT_TRUE(e.Seek(kRate));
    ASSERT_EQ(e.Read(out.data(), kRate / 2), (size_t)kRate / 2);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), src.frames.begin() + kRate * 2));
    EXPECT_EQ(e.Position(), (int64_t)(kRate * 3 / 2));
}
