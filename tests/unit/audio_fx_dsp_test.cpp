// The effect DSPs over known signals: impulses, sines and silence.
#include "gtest_win.h"
#include <cmath>
#include <functional>
#include <vector>
#include "platform/audio/fx/fx_compressor.h"
#include "platform/audio/fx/fx_echo.h"
#include "platform/audio/fx/fx_freeverb.h"
#include "platform/audio/fx/fx_gain_eq.h"
#include "platform/audio/fx/fx_room_reverbs.h"
#include "dsp/spectrum_kernels.h"

using namespace fxdsp;

namespace {
const unsigned kRate = 44100;
using Processor = std::function<void(float*, unsigned)>;

// Runs a stereo signal through an effect in blocks of 512 frames.
std::vector<float> RunFx(const Processor& fx, std::vector<float> s) {
    // The input is taken by value and processed in place, so the caller's vector is left as it
    // was. The last block is whatever remains: a 0.5 s impulse of 22050 frames runs as 43 blocks
    // of 512 and one of 34, so every effect also sees a short block.
    unsigned frames = (unsigned)(s.size() / 2);
    for (unsigned i = 0; i < frames; i += 512) fx(s.data() + i * 2, std::min(512u, frames - i));
    return s;
}
std::vector<float> Impulse(double seconds) {
    // Both channels carry a unit sample at frame 0 and silence after it, so every nonzero output
    // sample past frame 0 is the effect's own response.
    std::vector<float> s((size_t)(seconds * kRate) * 2, 0.0f);
    s[0] = s[1] = 1.0f;
    return s;
}
std::vector<float> Sine(double hz, double amp, double seconds) {
    std::vector<float> s((size_t)(seconds * kRate) * 2);
    // Left and right get the same value, so checks that read only channel 0 still see the whole
    // signal.
    for (size_t i = 0; i < s.size() / 2; i++) s[2 * i] = s[2 * i + 1] = (float)(amp * std::sin(2 * M_PI * hz * i / kRate));
    return s;
}
// Peak of channel 0 between two times.
double Peak(const std::vector<float>& s, double from, double to) {
    double p = 0;
    // The end is clipped to the signal's length, so a huge `to` such as 1e9 means "to the end".
    // Only the left channel is read.
    for (size_t i = (size_t)(from * kRate); i < (size_t)(to * kRate) && i < s.size() / 2; i++) p = std::max(p, (double)std::fabs(s[2 * i]));
    return p;
}
// Seconds after which channel 0 stays below -60 dB of its largest sample after the first 10 ms.
double TailSeconds(const std::vector<float>& s) {
    // -60 dB is a factor of 1e-3 in amplitude. Starting at 10 ms keeps the impulse at frame 0 out
    // of both the reference peak and the tail.
    double peak = Peak(s, 0.01, 1e9);
    // Stays 0 when nothing after 10 ms crosses the threshold, so a silent output reports a tail of
    // zero seconds.
    size_t last = 0;
    for (size_t i = (size_t)(0.01 * kRate); i < s.size() / 2; i++)
        if (std::fabs(s[2 * i]) > peak * 1e-3) last = i;
    return (double)last / kRate;
}
}  // namespace

TEST(EffectDsp, EchoRepeatsAtItsDelayWithItsFeedback)
{
    // The impulse is on both sides, so an echo that crosses sides still puts each repeat on both
    // channels, and the same numbers hold for both modes.
    for (bool stereo : {false, true}) {
        Echo echo(kRate, 2);
        EchoParams p;
        p.dry = 1; p.wet = 0.8f; p.feedback = 0.5f; p.delay = 0.1f; p.stereo = stereo;
        echo.SetParams(p);
        auto out = RunFx([&](float* b, unsigned n) { echo.Process(b, n); }, Impulse(0.5));
        // d is 4410 frames. Repeat n lands at frame n·d with 0.8·0.5^(n−1), giving 0.8, 0.4 and
        // 0.2; the third is read from the right channel.
        size_t d = (size_t)(0.1 * kRate);
        EXPECT_FLOAT_EQ(out[0], 1.0f);
        EXPECT_NEAR(out[2 * d], 0.8f, 1e-6) << stereo;
        EXPECT_NEAR(out[2 * 2 * d], 0.4f, 1e-6);
        EXPECT_NEAR(out[2 * 3 * d + 1], 0.2f, 1e-6);
        EXPECT_NEAR(Peak(out, 0.001, 0.099), 0.0, 1e-9);   // nothing between the repeats
    }
}

TEST(EffectDsp, StereoEchoCrossesSides)
{
    Echo echo(kRate, 2);
    EchoParams p;
    // With the dry signal off, only the repeats reach the output; d here is 2205 frames.
    p.dry = 0; p.wet = 1; p.feedback = 0.5f; p.delay = 0.05f; p.stereo = true;
    echo.SetParams(p);
    std::vector<float> s((size_t)(0.2 * kRate) * 2, 0.0f);
    s[0] = 1.0f;   // left only
    auto out = RunFx([&](float* b, unsigned n) { echo.Process(b, n); }, s);
    size_t d = (size_t)(0.05 * kRate);
    EXPECT_NEAR(out[2 * d], 1.0f, 1e-6);        // first repeat on the left
    EXPECT_NEAR(out[2 * 2 * d + 1], 0.5f, 1e-6); // second on the right
    EXPECT_NEAR(out[2 * 2 * d], 0.0f, 1e-6);
}

TEST(EffectDsp, PeakingEqGainAtTheCentreOnly)
{
    // The band is centred on 1000 Hz with bandwidth 1.0. The first three cases measure at the
    // centre to 0.1 dB; the last two sit more than three octaves away, where a 12 dB band may
    // leave about 0.3 dB, checked to 0.5 dB.
    struct Case { float gain; double hz; double expectDb; } cases[] = {
        {6, 1000, 6}, {-12, 1000, -12}, {15, 1000, 15}, {12, 100, 0.3}, {12, 12000, 0.3},
    };
    for (const Case& c : cases) {
        PeakEq eq(kRate, 2);
        PeakEqBand b;
        b.center = 1000; b.bandwidth = 1.0f; b.gainDb = c.gain;
        ASSERT_TRUE(eq.SetBand(b));
        auto out = RunFx([&](float* x, unsigned n) { eq.Process(x, n); }, Sine(c.hz, 0.1, 1.0));
        // Only the second half is read, so the filter has settled. Dividing by the input amplitude
        // 0.1 gives the gain: a peak of about 0.1995 is +6 dB.
        double db = 20 * std::log10(Peak(out, 0.5, 1.0) / 0.1);
        EXPECT_NEAR(db, c.expectDb, c.hz == 1000 ? 0.1 : 0.5) << c.gain << " dB band, " << c.hz << " Hz";
    }
}

TEST(EffectDsp, PeakingEqBandsAreAddressedByNumber)
{
    PeakEq eq(kRate, 2);
    PeakEqBand low; low.band = 0; low.center = 100; low.gainDb = 3;
    PeakEqBand high; high.band = 3; high.center = 8000; high.gainDb = -6; high.q = 2;
    EXPECT_TRUE(eq.SetBand(low));
    EXPECT_TRUE(eq.SetBand(high));
    // kMaxBands is one past the last valid band number, so SetBand refuses it.
    PeakEqBand bad; bad.band = PeakEq::kMaxBands;
    EXPECT_FALSE(eq.SetBand(bad));
    EXPECT_FLOAT_EQ(eq.Band(3).center, 8000);
    EXPECT_FLOAT_EQ(eq.Band(3).q, 2);
    EXPECT_FLOAT_EQ(eq.Band(0).gainDb, 3);
    EXPECT_FLOAT_EQ(eq.Band(5).center, 100);   // unset band answers band 0
}

TEST(EffectDsp, CompressorReducesAboveTheThresholdByTheRatio)
{
    // The expected level is threshold + (input dB − threshold) / ratio + make-up gain. For 0.5
    // (−6.02 dB) at −20 dB and 4:1: −20 + 13.98/4 ≈ −16.5 dB. Ratio 1 leaves −6.02 dB. The last
    // case gives −30 + 2.40 + 6 ≈ −21.6 dB.
    struct Case { double amp; float threshold, ratio, gain; double expectDb; } cases[] = {
        {0.5, -20, 4, 0, -20 + (20 * std::log10(0.5) + 20) / 4},
        {0.5, -20, 1, 0, 20 * std::log10(0.5)},
        {0.05, -20, 4, 0, 20 * std::log10(0.05)},          // below the threshold: untouched
        {0.5, -30, 10, 6, -30 + (20 * std::log10(0.5) + 30) / 10 + 6},
    };
    for (const Case& c : cases) {
        Compressor comp(kRate, 2);
        CompressorParams p;
        p.thresholdDb = c.threshold; p.ratio = c.ratio; p.gainDb = c.gain; p.attackMs = 5; p.releaseMs = 200;
        comp.SetParams(p);
        auto out = RunFx([&](float* x, unsigned n) { comp.Process(x, n); }, Sine(1000, c.amp, 1.5));
        // Read from 1.0 to 1.5 s, long after the 5 ms attack, so the gain has settled.
        double db = 20 * std::log10(Peak(out, 1.0, 1.5));
        EXPECT_NEAR(db, c.expectDb, 0.2) << c.amp << " " << c.threshold << " " << c.ratio;
    }
}

TEST(EffectDsp, CompressorAttackAndReleaseTakeTheirTime)
{
    Compressor comp(kRate, 2);
    CompressorParams p;
    p.thresholdDb = -20; p.ratio = 10; p.attackMs = 50; p.releaseMs = 100;
    comp.SetParams(p);
    // One second at 0.9 (about −0.9 dB, far above −20 dB), then one second at 0.01 (−40 dB, below
    // it). At 10:1 the loud part settles near −18.1 dB, about 0.12. The quiet part needs no
    // reduction once the release has passed.
    auto loud = Sine(1000, 0.9, 1.0);
    auto quiet = Sine(1000, 0.01, 1.0);
    loud.insert(loud.end(), quiet.begin(), quiet.end());
    auto out = RunFx([&](float* x, unsigned n) { comp.Process(x, n); }, loud);
    EXPECT_GT(Peak(out, 0.0, 0.005), 0.5);               // the onset passes before the attack
    EXPECT_LT(Peak(out, 0.8, 1.0), 0.2);                 // then it is held down
    EXPECT_LT(Peak(out, 1.0, 1.05) / 0.01, 0.5);         // after the drop it is still reduced...
    EXPECT_NEAR(Peak(out, 1.9, 2.0) / 0.01, 1.0, 0.05);  // ...until the release has passed
}

// A stereo stream takes its own loops; the two channels selected out of three take
// the general ones: the same samples, whatever the pieces, through loud, quiet and
// silent stretches (gain reductions from none to tens of dB).
TEST(EffectDsp, CompressorStereoRunsMatchTheGeneralForm)
{
    const unsigned frames = kRate * 2;
    std::vector<float> stereo(2 * frames), three(3 * frames);
    for (unsigned i = 0; i < frames; i++) {
        // Four stretches of 0.5 s each: 0.95, 0.02, silence, then 0.6. The gain reduction goes
        // from heavy to none and back.
        float level = i < frames / 4 ? 0.95f : i < frames / 2 ? 0.02f : i < 3 * frames / 4 ? 0.0f : 0.6f;
        float l = level * (float)std::sin(2 * M_PI * 220 * i / kRate), r = level * (float)std::sin(2 * M_PI * 330 * i / kRate);
        stereo[2 * i] = three[3 * i] = l;
        stereo[2 * i + 1] = three[3 * i + 1] = -r;
        // The third channel is constant full scale. If it fed the detector the two outputs would
        // differ, and it must itself come out unchanged.
        three[3 * i + 2] = 1.0f;   // loud, but not selected
    }
    CompressorParams p;
    p.thresholdDb = -30; p.ratio = 8; p.gainDb = 4; p.attackMs = 2; p.releaseMs = 80;
    Compressor a(kRate, 2), b(kRate, 3);
    a.SetParams(p);
    // channels is a bit mask: 3 selects the first two of the three channels, the ones that match
    // the stereo stream.
    p.channels = 3;
    b.SetParams(p);
    // Piece sizes follow piece·7 mod 1500 + 1, giving 1, 8, 57, 400, 1301, 108, and so on. Block
    // edges fall at uneven places, and both compressors get the same pieces.
    for (unsigned at = 0, piece = 1; at < frames; at += piece, piece = piece * 7 % 1500 + 1) {
        unsigned n = std::min(piece, frames - at);
        a.Process(stereo.data() + 2 * at, n);
        b.Process(three.data() + 3 * at, n);
    }
    for (unsigned i = 0; i < frames; i++) {
        // Exact equality, not a tolerance: both forms must produce the same floats.
        ASSERT_EQ(stereo[2 * i], three[3 * i]) << i;
        ASSERT_EQ(stereo[2 * i + 1], three[3 * i + 1]) << i;
        ASSERT_EQ(three[3 * i + 2], 1.0f) << i;
    }
    EXPECT_LT(Peak(stereo, 0.3, 0.5), 0.3);   // and it compressed
}

TEST(EffectDsp, VolumeScalesTheSelectedChannels)
{
    Volume v(2);
    VolumeParams p; p.volume = 0.25f; p.channels = 2;   // second channel only
    v.SetParams(p);
    // Two frames, (1, 1) and (−0.5, −0.5); the odd indices are the second channel.
    std::vector<float> s = {1, 1, -0.5f, -0.5f};
    v.Process(s.data(), 2);
    EXPECT_FLOAT_EQ(s[0], 1); EXPECT_FLOAT_EQ(s[1], 0.25f); EXPECT_FLOAT_EQ(s[3], -0.125f);
    // −1 selects every channel. Volume 2 doubles the already scaled values, so 1 becomes 2 and
    // 0.25 becomes 0.5.
    p.channels = -1; p.volume = 2;
    v.SetParams(p);
    v.Process(s.data(), 2);
    EXPECT_FLOAT_EQ(s[0], 2); EXPECT_FLOAT_EQ(s[1], 0.5f);
}

// Each reverb: the tail grows with its time setting, silence stays silent, and a
// reverb mixed out leaves the dry signal.
TEST(EffectDsp, ReverbTailsGrowWithTheirTime)
{
    struct Case {
        const char* name;
        std::function<Processor(float)> make;   // effect at a "time" setting
        float shortTime, longTime;
    } cases[] = {
        {"freeverb", [](float room) {
             // The effect is held by a shared_ptr captured in the returned Processor, so it lives
             // as long as the std::function that RunFx calls.
             auto fx = std::make_shared<Freeverb>(kRate, 2);
             FreeverbParams p; p.dry = 0; p.wet = 1; p.roomSize = room; p.damp = 0.5f;
             fx->SetParams(p);
             return Processor([fx](float* b, unsigned n) { fx->Process(b, n); });
         }, 0.1f, 0.9f},
        {"dx8", [](float ms) {
             auto fx = std::make_shared<Dx8Reverb>(kRate, 2);
             Dx8ReverbParams p; p.reverbMixDb = 0; p.reverbTimeMs = ms; p.hfRatio = 0.5f;
             fx->SetParams(p);
             return Processor([fx](float* b, unsigned n) { fx->Process(b, n); });
         }, 300, 2500},
        {"i3dl2", [](float s) {
             auto fx = std::make_shared<I3dl2Reverb>(kRate, 2);
             I3dl2ReverbParams p; p.room = 0; p.decayTime = s;
             fx->SetParams(p);
             return Processor([fx](float* b, unsigned n) { fx->Process(b, n); });
         }, 0.4f, 3.0f},
    };
    for (const Case& c : cases) {
        // Six seconds of input leave room for a long tail to fall below −60 dB before the end. A
        // tail still running at the end would be cut at six seconds.
        double shortTail = TailSeconds(RunFx(c.make(c.shortTime), Impulse(6)));
        double longTail = TailSeconds(RunFx(c.make(c.longTime), Impulse(6)));
        EXPECT_GT(longTail, shortTail * 2) << c.name;
        EXPECT_GT(shortTail, 0.05) << c.name;
        // A fresh effect at its longest setting, fed only zeros, must output exact zeros rather
        // than a noise floor.
        auto silence = RunFx(c.make(c.longTime), std::vector<float>(kRate * 2, 0.0f));
        EXPECT_EQ(Peak(silence, 0, 1), 0.0) << c.name;
    }
    // Time setting in seconds roughly follows the 60 dB decay for the delay-network reverbs.
    double t = TailSeconds(RunFx(cases[1].make(1000), Impulse(4)));
    EXPECT_NEAR(t, 1.0, 0.35);
}

// Freeverb's wide form (runs of frames at once, with AVX2/FMA) against the plain one,
// sample by sample: stereo, mono and a third channel, freeze, one channel selected,
// at a rate whose delay lines are short, in pieces of uneven sizes.
TEST(EffectDsp, FreeverbWideMatchesThePlainForm)
{
    if (!WideKernelsAvailable()) GTEST_SKIP() << "this processor has no AVX2 and FMA";
    struct Case { unsigned rate, channels; float room, damp, width; int mode, mask; } cases[] = {
        {44100, 2, 0.5f, 0.5f, 1.0f, 0, -1}, {44100, 2, 0.95f, 0.1f, 0.3f, 0, -1}, {48000, 1, 0.7f, 0.9f, 1.0f, 0, -1},
        {44100, 3, 0.6f, 0.4f, 0.8f, 0, -1}, {44100, 2, 0.8f, 0.5f, 1.0f, 1, -1},  {8000, 2, 0.5f, 0.0f, 1.0f, 0, -1},
        {44100, 2, 0.5f, 1.0f, 0.5f, 0, 2},
    };
    for (const Case& c : cases) {
        // Three seconds per case. The input comes from a linear congruential generator seeded the
        // same way for every case, so the plain and wide runs see identical samples.
        const unsigned frames = 3 * c.rate;
        std::vector<float> in(frames * c.channels);
        unsigned seed = 7;
        for (float& v : in) {
            seed = seed * 1664525u + 1013904223u;
            v = ((seed >> 9) / 8388608.0f - 1.0f) * 0.5f;
        }
        for (size_t i = frames / 2 * c.channels; i < in.size(); i++) in[i] = 0.0f;   // the tail alone
        std::vector<float> out[2];
        // out is indexed by the bool: out[0] is plain, out[1] is wide. Each run switches the
        // global kernel choice first, then builds a fresh Freeverb over a copy of the same input.
        for (bool wide : {false, true}) {
            UseWideKernels(wide);
            Freeverb fv(c.rate, c.channels);
            FreeverbParams p; p.dry = 0.5f; p.wet = 1.0f; p.roomSize = c.room; p.damp = c.damp; p.width = c.width;
            p.channels = c.mask;
            fv.SetParams(p);
            out[wide] = in;
            for (unsigned at = 0, piece = 1; at < frames; at += piece, piece = piece * 7 % 1500 + 1) {
                // Freeze (mode 1) is switched on once, at the first piece boundary past a quarter
                // of the input. The piece sequence is the same in both runs, so it happens at the
                // same frame in both.
                if (c.mode == 1 && at >= frames / 4 && p.mode == 0) {   // freeze a quarter in
                    p.mode = 1;
                    fv.SetParams(p);
                }
                fv.Process(out[wide].data() + at * c.channels, std::min(piece, frames - at));
            }
        }
        // The kernel choice is global, so it is set back to wide before the tests that follow.
        UseWideKernels(true);
        double worst = 0, peak = 0;
        for (size_t i = 0; i < in.size(); i++) {
            worst = std::max(worst, (double)std::fabs(out[0][i] - out[1][i]));
            peak = std::max(peak, (double)std::fabs(out[0][i]));
        }
        // The peak check keeps the comparison from passing on a near-silent output. The worst
        // difference is judged relative to that peak, at 2e-5 of it.
        EXPECT_GT(peak, 0.1) << c.rate << " " << c.channels;
        EXPECT_LT(worst, 2e-5 * peak) << c.rate << " Hz, " << c.channels << " channels, mode " << c.mode;
    }
}

TEST(EffectDsp, ReverbMixedOutIsDry)
{
    auto sine = Sine(440, 0.5, 0.5);
    Freeverb fv(kRate, 2);
    FreeverbParams fp; fp.dry = 1; fp.wet = 0;
    fv.SetParams(fp);
    auto a = RunFx([&](float* b, unsigned n) { fv.Process(b, n); }, sine);
    Dx8Reverb dx(kRate, 2);
    // Both reverbs here are mixed down by level rather than switched off: −96 dB of mix, and a
    // room of −10000 millibels (−100 dB). They are held to 1e-4, while Freeverb with wet 0 is held
    // to 1e-6.
    Dx8ReverbParams dp; dp.reverbMixDb = -96;
    dx.SetParams(dp);
    auto b = RunFx([&](float* x, unsigned n) { dx.Process(x, n); }, sine);
    I3dl2Reverb i3(kRate, 2);
    I3dl2ReverbParams ip; ip.room = -10000;
    i3.SetParams(ip);
    auto c = RunFx([&](float* x, unsigned n) { i3.Process(x, n); }, sine);
    for (size_t i = 0; i < sine.size(); i++) {
        ASSERT_NEAR(a[i], sine[i], 1e-6);
        ASSERT_NEAR(b[i], sine[i], 1e-4);
        ASSERT_NEAR(c[i], sine[i], 1e-4);
    }
}

TEST(EffectDsp, ParametersReadBackAsSet)
{
    Echo echo(kRate, 2);
    // Channels 3 and a delay of 1.25 s must read back exactly as given.
    EchoParams e; e.delay = 1.25f; e.feedback = 0.3f; e.stereo = true; e.channels = 3;
    echo.SetParams(e);
    EXPECT_FLOAT_EQ(echo.Params().delay, 1.25f);
    EXPECT_TRUE(echo.Params().stereo);
    EXPECT_EQ(echo.Params().channels, 3);
    I3dl2Reverb rv(kRate, 2);
    I3dl2ReverbParams r; r.room = -2500; r.reflections = -300; r.hfReference = 4000;
    rv.SetParams(r);
    EXPECT_EQ(rv.Params().room, -2500);
    EXPECT_EQ(rv.Params().reflections, -300);
    EXPECT_FLOAT_EQ(rv.Params().hfReference, 4000);
}
