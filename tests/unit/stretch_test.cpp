// The stretch kit on music, driven as the Signalsmith processor drives it: sawtooths and
// a chord keep every partial in tune and whole when moved down and up, clicks at half
// speed are heard once, sharp and on time, noise and sung syllables keep their level
// under tempo and pitch changes, and an offset stays put.
#include "gtest_win.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include "tests/stretch_measures.h"
#include "platform/stretch/stretch.h"

using namespace measures;

namespace {

// Pre-roll (the latency in and out, thrown away), the input in calls of 1024 frames at
// the time ratio (output over input), then the latency of silence at the same ratio.
Mono Through(const Mono& in, double ratio, float semitones, int preset = 0)
{
    SignalsmithStretch kit;
    if (preset == 1) kit.presetCheaper(1, kRate);
    else kit.presetDefault(1, kRate);
    kit.setTransposeSemitones(semitones);
    const int latency = kit.inputLatency() + kit.outputLatency();
    Mono padded(in);
    padded.insert(padded.end(), size_t(latency), 0.0f);
    Mono out, block(65536);
    float* outs[1] = {block.data()};
    const float* ins[1] = {padded.data()};
    kit.process(ins, latency, outs, latency);
    for (size_t at = latency; at < padded.size(); at += 1024) {
        int n = int((std::min<size_t>)(1024, padded.size() - at));
        int m = (std::max)(1, int(n * ratio + 0.5));
        ins[0] = padded.data() + at;
        kit.process(ins, n, outs, m);
        out.insert(out.end(), block.begin(), block.begin() + m);
    }
    return out;
}

std::vector<double> Partials(const std::vector<double>& notes, float semitones)
{
    std::vector<double> partials;
    for (double f0 : notes)
        for (int h = 1; h * f0 < 5000; ++h) partials.push_back(h * f0 * std::pow(2.0, semitones / 12.0));
    return partials;
}

} // namespace

TEST(StretchOnMusic, PartialsStayInTuneAndWholeWhenMovedDownAndUp)
{
    struct Case { const char* name; std::vector<double> notes; float semitones; double ratio; int preset = 0; } cases[] = {
        {"saw 220", {220}, -12, 1}, {"saw 220", {220}, -7, 1},  {"saw 220", {220}, -5, 1},
        {"saw 131", {130.81}, -9, 1}, {"saw 220", {220}, 5, 1}, {"saw 330", {329.63}, 12, 1},
        {"chord", {220, 275, 330}, -9, 1}, {"chord", {220, 275, 330}, -5, 1}, {"chord", {220, 275, 330}, 7, 1},
        {"saw 220, slower", {220}, -5, 1.5}, {"chord, faster", {220, 275, 330}, -3, 0.75},
        {"saw 131, slower", {130.81}, -12, 2},
        // Partials 55 Hz apart moved an octave down share the bins between them; at -10
        // one of them lies half-way between two bins, and its peak goes from one to the
        // other as its neighbour's share comes and goes.
        {"saws 1320 and 1375", {1320, 1375}, -12, 1}, {"saws 1320 and 1375", {1320, 1375}, -10, 1},
        {"chord", {220, 275, 330}, -12, 1}, {"chord", {220, 275, 330}, -11, 1}, {"chord", {220, 275, 330}, -10, 1},
        {"chord", {220, 275, 330}, -8, 1}, {"chord", {220, 275, 330}, 3, 1},
        {"chord, slower", {220, 275, 330}, -12, 1.5}, {"chord, slower", {220, 275, 330}, 3, 1.33},
        // The cheaper preset reads frames further apart than half its transform when
        // pitching down that far.
        {"saw 131, cheaper preset", {130.81}, -12, 1, 1}, {"chord, cheaper preset", {220, 275, 330}, -10, 1, 1},
    };
    for (const Case& c : cases) {
        Tuning t = MeasureTuning(Through(Saws(c.notes, 3.0), c.ratio, c.semitones, c.preset), Partials(c.notes, c.semitones));
        EXPECT_LT(t.cents, 2.0) << c.name << " at " << c.semitones << " semitones, ratio " << c.ratio;
        EXPECT_LT(t.offDb, -40.0) << c.name << " at " << c.semitones << " semitones, ratio " << c.ratio;
    }
}

TEST(StretchOnMusic, ClicksAtHalfSpeedAreHeardOnceSharpAndOnTime)
{
    std::vector<double> at;
    Mono clicks = Hits(false, 5.0, 0.4, at);
    for (int preset : {0, 1}) {
        Attack a = MeasureAttacks(Through(clicks, 2.0, 0, preset), at, 2.0);
        EXPECT_LT(a.preDb, -30) << "preset " << preset;           // nothing of it before it
        EXPECT_GT(a.concentrationDb, -1) << "preset " << preset;  // nor after it
        EXPECT_LT(a.jitterMs, 2) << "preset " << preset;
    }
}

// (Moved up, noise keeps only what lies under half the rate over the transposition;
// the level is that part's.)
TEST(StretchOnMusic, NoiseKeepsItsLevelUnderTempoAndPitch)
{
    const Mono noise = Noise(4.0, 0.1);
    struct Case { double ratio; float semitones; } cases[] = {{1 / 1.5, 0}, {2, 0}, {1, 5}, {1, -7}, {0.8, -3}, {1.25, 12}};
    for (const Case& c : cases)
        EXPECT_NEAR(LevelDb(noise, Through(noise, c.ratio, c.semitones), c.ratio, std::pow(2.0, c.semitones / 12.0)), 0.0, 0.5)
            << "ratio " << c.ratio << ", " << c.semitones << " semitones";
}

// Sung syllables, 180 ms of a vowel and 120 ms of silence: where each starts the stretch
// leaves it short and where it ends it is heard on into the silence, and neither may
// move the level of the rest.
TEST(StretchOnMusic, SyllablesKeepTheirLevelUnderTempoAndPitch)
{
    Mono syllables = VibratoVoice(4.0);
    for (size_t i = 0; i < syllables.size(); ++i) {
        double t = std::fmod(double(i) / kRate, 0.3);
        syllables[i] *= float(t < 0.18 ? (std::min)(1.0, (std::min)(t, 0.18 - t) / 0.01) : 0.0);
    }
    struct Case { double ratio; float semitones; } cases[] = {{1 / 1.5, 0}, {1 / 0.75, 0}, {1, 5}, {1, -7}, {0.8, -3}};
    for (const Case& c : cases)
        EXPECT_NEAR(LevelDb(syllables, Through(syllables, c.ratio, c.semitones), c.ratio), 0.0, 0.5)
            << "ratio " << c.ratio << ", " << c.semitones << " semitones";
}

// A tone over an offset: the offset is a peak of its own at 0 Hz and stays as it is
// (turned with its neighbour's phase it came and went from frame to frame).
TEST(StretchOnMusic, AnOffsetStaysPutUnderTempoAndPitch)
{
    Mono x(3 * kRate);
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(0.2 + 0.3 * std::sin(2 * M_PI * 440 * i / kRate));
    struct Case { double ratio; float semitones; } cases[] = {{1.5, 0}, {1, -5}, {0.75, 3}};
    for (const Case& c : cases) {
        Mono y = Through(x, c.ratio, c.semitones);
        // The mean of each 20 ms (8.8 of the tone's periods) over the middle half.
        const long span = kRate / 50;
        for (long at = long(y.size() / 4); at + span < long(3 * y.size() / 4); at += span) {
            double sum = 0;
            for (long i = at; i < at + span; ++i) sum += y[i];
            ASSERT_NEAR(sum / span, 0.2, 0.03) << "ratio " << c.ratio << ", " << c.semitones << " semitones, at " << at;
        }
    }
}
