// Centre cancel: the FFT against a naive DFT, the per-bin gain, a centred sine
// removed while a hard-left one keeps most of its level, the negative (mono-ward) path,
// and amount 0 and mono streams left bit-exact, also as heard at a test device.
#include "gtest_win.h"
#include <algorithm>
#include <complex>
#include <deque>
#include <mutex>
#include <string>
#include <vector>
#include <complex>
#include <cmath>
#include <random>
#include "unit/support/device_capture.h"
#include "playback/effects/center_cancel.h"
#include "playback/effects/effects.h"
#include "playback/effects/effects_chain.h"
#include "playback/player.h"
#include "dsp/spectrum_kernels.h"

namespace {
// One interleaved stereo sine at 44.1 kHz, in phase on both sides, with its own amplitude per
// channel. (0.5, 0.5) is a centred tone and (0.5, 0) a hard-left one.
std::vector<float> Stereo(int frames, float leftAmp, float rightAmp, double hz = 1000)
{
    std::vector<float> s(2 * frames);
    for (int i = 0; i < frames; ++i) {
        float v = static_cast<float>(std::sin(2 * M_PI * hz * i / 44100.0));
        s[2 * i] = leftAmp * v;
        s[2 * i + 1] = rightAmp * v;
    }
    return s;
}

// The 1e-30 keeps log10 finite when the ratio is 0, so silence reads as about -600 dB rather than
// minus infinity.
double Db(double ratio) { return 20 * std::log10(ratio + 1e-30); }

// Takes channel c of interleaved stereo, starting `from` frames in. The tests use this to cut the
// output's 4095-frame lead-in, so input and output line up in time.
std::vector<float> Channel(const std::vector<float>& s, int c, size_t from)
{
    std::vector<float> out;
    for (size_t i = 2 * from + c; i < s.size(); i += 2) out.push_back(s[i]);
    return out;
}
} // namespace

TEST(CenterCancel, FftMatchesANaiveDft)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1, 1);
    for (int n : {2, 8, 64, 1024}) {
        std::vector<ComplexF> x(n);
        for (auto& v : x) v = ComplexF(value(random), value(random));
        std::vector<ComplexF> fast = x;
        FftComplexInPlace(fast.data(), n, false);
        double worst = 0;
        for (int k = 0; k < n; ++k) {
            std::complex<double> sum;
            for (int t = 0; t < n; ++t)
                sum += std::complex<double>(x[t].real(), x[t].imag()) * std::polar(1.0, -2 * M_PI * k * t / n);
            worst = (std::max)(worst, std::abs(sum - std::complex<double>(fast[k].real(), fast[k].imag())));
        }
        // The bound grows with n because float rounding builds up over more butterflies.
        EXPECT_LT(worst, 2e-4 * n) << n;
        FftComplexInPlace(fast.data(), n, true);   // and back, with the 1/n scaling
        for (int t = 0; t < n; ++t) EXPECT_LT(std::abs(fast[t] - x[t]), 1e-5f) << n << " " << t;
    }
}

TEST(CenterCancel, BinGainByPanning)
{
    // gain = 1 - ((cos(phase difference) x 0.5 + 0.5) x 0.3 + mid share x 0.7) x |amount|
    struct Case { ComplexF l, r; float amount, gain; } cases[] = {
        {{1, 0}, {1, 0}, 1.0f, 0.0f},      // centred, in phase: all gone at 100 %
        {{1, 0}, {1, 0}, 0.5f, 0.5f},
        {{1, 0}, {0.5f, 0}, 1.0f, 0.175f}, // three quarters mid
        {{1, 0}, {0, 0}, 1.0f, 0.35f},     // hard left, phase 0 against the empty right
        {{0, 2}, {0, 0}, 1.0f, 0.5f},      // hard left, a quarter turn
        {{-1, 0}, {0, 0}, 1.0f, 0.65f},    // hard left, half a turn
        {{1, 0}, {0, 0}, -0.5f, 0.675f},   // the size of the amount counts
        {{1, 0}, {-1, 0}, 1.0f, 1.0f},     // opposite phase: side only, untouched
    };
    // With the mid share taken as |mid| over |mid| + |side|, l = 1 and r = 0.5 give mid 0.75 and
    // side 0.25, so a share of 0.75. In phase gives (1 x 0.5 + 0.5) x 0.3 = 0.3, plus 0.75 x 0.7 =
    // 0.525, so 1 - 0.825 = 0.175. Hard left gives a share of 0.5, so 0.35 plus a phase term of
    // 0.3, 0.15 or 0 for cos 1, 0 or -1.
    for (const Case& c : cases)
        EXPECT_NEAR(CenterCancelBinGain(c.l, c.r, c.amount), c.gain, 1e-5) << c.l << c.r << " " << c.amount;
}

TEST(CenterCancel, CentredSineRemovedHardLeftKept)
{
    // The shared instance is created at 44.1 kHz and fetched back; the rest of the test works on
    // that one.
    CenterCancelCreate(44100);
    CenterCancel* cc = GetCenterCancel();
    ASSERT_NE(cc, nullptr);
    cc->amount = 1.0f;
    const int frames = 44100;
    struct Case { float left, right; double maxLeftDb, minLeftDb; } cases[] = {
        {0.5f, 0.5f, -40, -1000}, {0.5f, 0.0f, -1.6, -3.5},
    };
    for (const Case& c : cases) {
        // Preparing again before each case resets the buffers, so each case starts with the fresh
        // lead-in of silence.
        CenterCancelPrepare(cc, 44100, 4096);
        std::vector<float> in = Stereo(frames, c.left, c.right), out(in.size());
        int written = 0;
        // A full second goes in one call. The written count equals the frames given, since the
        // lead-in is filled with silence rather than left out.
        CenterCancelProcessFloat(cc, in.data(), frames, out.data(), &written);
        EXPECT_EQ(written, frames);
        for (int i = 0; i < 4095; ++i) ASSERT_EQ(out[2 * i], 0.0f) << "a fresh instance starts with 4095 silent frames";
        // Steady state, well after the start.
        double inLeft = capture::Rms(Channel(in, 0, 0), 8192, 30000);
        double outLeft = capture::Rms(Channel(out, 0, 4095), 8192, 30000);
        double level = Db(outLeft / inLeft);
        EXPECT_LT(level, c.maxLeftDb) << c.left << "/" << c.right;
        EXPECT_GT(level, c.minLeftDb) << c.left << "/" << c.right;
        // For a hard-left bin (l = 1, r = 0), the gain is 0.35 to 0.65 by phase. The left becomes
        // 0.5 x gain + 0.5, from 0.675 to 0.825, which is -3.4 to -1.7 dB. The right becomes 0.5 x
        // gain - 0.5, from -0.325 to -0.175, which is -9.8 to -15.1 dB and negative, hence
        // inverted.
        if (c.right == 0) {
            // The hard-left tone loses 1.7 to 3.4 dB and leaks, inverted, into the right.
            std::vector<float> outL = Channel(out, 0, 4095), outR = Channel(out, 1, 4095), inL = Channel(in, 0, 0);
            double rightDb = Db(capture::Rms(outR, 8192, 30000) / inLeft);
            EXPECT_GT(rightDb, -15.5);
            EXPECT_LT(rightDb, -9.5);
            // The sign of each output channel's sum of products with the input left says whether
            // that channel follows the input's phase or is turned over.
            double withLeft = 0, withRight = 0;
            for (size_t i = 8192; i < 30000; ++i) {
                withLeft += double(outL[i]) * inL[i];
                withRight += double(outR[i]) * inL[i];
            }
            EXPECT_GT(withLeft, 0) << "the left keeps its sign, one frame size late";
            EXPECT_LT(withRight, 0) << "the leak is inverted";
        }
    }
}

namespace {
// The frame step as first written: full complex transforms of both channels, the gain
// from the channels' angles, the conjugate mirror, a complex inverse.
struct ReferenceCancel {
    // The input holds one analysis frame of 4096 per channel. The output accumulators are twice
    // that, indexed modulo 8192 from `read`, so a frame added at `read` never reaches slots not
    // yet played.
    std::vector<float> inLeft = std::vector<float>(4096), inRight = std::vector<float>(4096);
    std::vector<float> outLeft = std::vector<float>(8192), outRight = std::vector<float>(8192);
    std::vector<float> window = std::vector<float>(4096);
    // fill counts input frames held, read is the next output slot, and available counts output
    // frames already final.
    int fill = 0, read = 0, available = 0;
    float amount;
    explicit ReferenceCancel(float a) : amount(a)
    {
        // A Hann window that is 0 at both ends, with 4095 as the divisor; 6.2831855f is 2π as a
        // float.
        for (int i = 0; i < 4096; ++i) window[i] = (1.0f - std::cos(static_cast<float>(i) * 6.2831855f / 4095.0f)) * 0.5f;
    }
    void Frame()
    {
        const int n = 4096;
        std::vector<ComplexF> l(n), r(n);
        for (int i = 0; i < n; ++i) {
            l[i] = ComplexF(inLeft[i] * window[i], 0);
            r[i] = ComplexF(inRight[i] * window[i], 0);
        }
        FftComplexInPlace(l.data(), n, false);
        FftComplexInPlace(r.data(), n, false);
        // Only bins 0 to n/2 are worked out. Each bin strictly between them is mirrored as a
        // conjugate into n - i, so the inverse of real input stays real. Bins 0 and n/2 have no
        // mirror.
        for (int i = 0; i <= n / 2; ++i) {
            ComplexF mid = (l[i] + r[i]) * 0.5f, side = (l[i] - r[i]) * 0.5f;
            // Bins with next to nothing in them are left as they are, which is how the
            // silent-right stretch in the stream test reaches this path.
            if (std::abs(mid) + std::abs(side) < 1e-10f) continue;
            float gain = CenterCancelBinGain(l[i], r[i], amount);
            // With gain 1, gain x mid + side and gain x mid - side give back l and r exactly.
            l[i] = gain * mid + side;
            r[i] = gain * mid - side;
            if (i > 0 && i < n / 2) {
                l[n - i] = std::conj(l[i]);
                r[n - i] = std::conj(r[i]);
            }
        }
        FftComplexInPlace(l.data(), n, true);
        FftComplexInPlace(r.data(), n, true);
        double sumSquares = 0;
        for (float w : window) sumSquares += double(w) * w;
        // The window acts twice and frames step by 1024. The squared Hann sums to about 1536, so
        // the scale is about 2/3. Four overlapping frames put about 4 x 0.375 = 1.5 of squared
        // window on each sample, which comes back to 1.
        float scale = static_cast<float>(1024 / sumSquares);
        for (int j = 0; j < n; ++j) {
            // Sample 0 of the frame lands on the next slot to be played, wrapping modulo 8192.
            outLeft[(j + read) % 8192] += l[j].real() * window[j] * scale;
            outRight[(j + read) % 8192] += r[j].real() * window[j] * scale;
        }
        // Each frame makes one hop of 1024 output frames final.
        available += 1024;
    }
    void Process(const float* in, int frames, float* out)
    {
        for (int i = 0; i < frames; ++i) {
            inLeft[fill] = in[2 * i];
            inRight[fill] = in[2 * i + 1];
            // Once full, the last 3072 frames are kept as the start of the next frame, so frames
            // overlap by three quarters.
            if (++fill == 4096) {
                Frame();
                std::copy(inLeft.begin() + 1024, inLeft.end(), inLeft.begin());
                std::copy(inRight.begin() + 1024, inRight.end(), inRight.begin());
                fill = 3072;
            }
            // Until the first frame completes, at input frame 4095, output is silence; this gives
            // the 4095 silent frames seen in the real processor.
            if (available <= 0) {
                out[2 * i] = out[2 * i + 1] = 0;
                continue;
            }
            out[2 * i] = outLeft[read];
            out[2 * i + 1] = outRight[read];
            // A slot is zeroed once played, so the frames that wrap onto it later add into a clean
            // slot.
            outLeft[read] = outRight[read] = 0;
            read = (read + 1) % 8192;
            --available;
        }
    }
};
} // namespace

// The real transforms and the gain from dot products give what the complex transforms
// and the angles gave, stream for stream, whatever the pieces the stream comes in.
TEST(CenterCancel, MatchesTheComplexTransformFormOverAStream)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
    const int frames = 40000;
    std::vector<float> in(2 * frames);
    for (int i = 0; i < frames; ++i) {   // a centred tone, a side tone and noise on each side
        float centre = 0.4f * static_cast<float>(std::sin(2 * M_PI * 440 * i / 44100.0));
        float side = 0.2f * static_cast<float>(std::sin(2 * M_PI * 1250 * i / 44100.0));
        in[2 * i] = centre + side + noise(random);
        in[2 * i + 1] = centre - 0.5f * side + noise(random);
    }
    // Four thousand frames of silent right give frames whose right bins are empty or near zero.
    for (int i = 20000; i < 24000; ++i) in[2 * i + 1] = 0.0f;   // the right silent for a while: empty bins
    for (bool wide : {false, true})
    for (float amount : {1.0f, 0.6f}) {
        // The wide kernels are tried only where the processor has them.
        if (wide && !WideKernelsAvailable()) continue;
        UseWideKernels(wide);
        CenterCancel cc;
        ASSERT_TRUE(CenterCancelPrepare(&cc, 44100, 4096));
        cc.amount = amount;
        ReferenceCancel reference(amount);
        std::vector<float> out(in.size()), want(in.size());
        reference.Process(in.data(), frames, want.data());
        // Piece sizes run 1, 6, 31, 156, 781, 906, 1531 and on by piece x 5 % 3000 + 1. They cross
        // the 1024-frame hop at ever different points, and the last piece is cut to what is left.
        // A null count pointer is passed here.
        for (int at = 0, piece = 1; at < frames; at += piece, piece = piece * 5 % 3000 + 1)
            CenterCancelProcessFloat(&cc, in.data() + 2 * at, (std::min)(piece, frames - at), out.data() + 2 * at, nullptr);
        // The wide kernels are selected again for what follows.
        UseWideKernels(true);
        double worst = 0, peak = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            worst = (std::max)(worst, double(std::fabs(out[i] - want[i])));
            peak = (std::max)(peak, double(std::fabs(want[i])));
        }
        // The peak check keeps two silent outputs from passing as a match.
        EXPECT_GT(peak, 0.3) << amount;
        EXPECT_LT(worst, 1e-4) << amount << " wide " << wide;   // the two transforms' rounding alone differs by 2.5e-5
    }
}

// Bin by bin: the gain from dot products and square roots against the angles' form,
// also where a channel is empty, where both are too small to count and where the
// product of the magnitudes is too small to divide by; with the plain loops and with
// the wide ones where the processor has them.
TEST(CenterCancel, BinsMatchTheGainFromAngles)
{
    // The fixed bins are: centred in phase, hard left, hard right, hard left inverted, both zero,
    // and both tiny, together under the 1e-10 cut-off. Then come one tiny channel against an
    // ordinary one, whose magnitude product is too small to divide by, opposite phase and a
    // general pair.
    std::vector<std::pair<ComplexF, ComplexF>> bins = {
        {{1, 0}, {1, 0}}, {{1, 0}, {0, 0}}, {{0, 0}, {0, -2}}, {{-1, 0}, {0, 0}}, {{0, 0}, {0, 0}},
        {{1e-12f, 0}, {0, 1e-12f}}, {{3e-20f, 1e-20f}, {0.5f, 0.25f}}, {{1, 0}, {-1, 0}}, {{0.3f, -0.7f}, {0.2f, 0.9f}},
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-100, 100);
    for (int i = 0; i < 500; ++i) bins.push_back({{value(random), value(random)}, {value(random), value(random)}});
    for (bool wide : {false, true})
    for (float amount : {1.0f, 0.3f, -0.7f}) {
        if (wide && !WideKernelsAvailable()) continue;
        UseWideKernels(wide);
        std::vector<ComplexF> left, right;
        for (auto& b : bins) {
            left.push_back(b.first);
            right.push_back(b.second);
        }
        std::vector<float> gains(bins.size());
        // The bins are rewritten in place in left and right, which the loop below reads back; the
        // gains are not checked.
        CenterCancelBins(left.data(), right.data(), static_cast<int>(bins.size()), amount, gains.data());
        UseWideKernels(true);
        for (size_t i = 0; i < bins.size(); ++i) {
            ComplexF l = bins[i].first, r = bins[i].second, mid = (l + r) * 0.5f, side = (l - r) * 0.5f;
            ComplexF wantLeft = l, wantRight = r;
            if (std::abs(mid) + std::abs(side) >= 1e-10f) {
                float gain = CenterCancelBinGain(l, r, amount);
                wantLeft = gain * mid + side;
                wantRight = gain * mid - side;
            }
            // The bound scales with the bin's size; the 1e-30 keeps it above zero for the all-zero
            // bin.
            float tolerance = 2e-6f * (std::abs(l) + std::abs(r)) + 1e-30f;
            EXPECT_LE(std::abs(left[i] - wantLeft), tolerance) << i << " " << l << r << " " << amount << " wide " << wide;
            EXPECT_LE(std::abs(right[i] - wantRight), tolerance) << i << " " << l << r << " " << amount << " wide " << wide;
        }
    }
}

TEST(CenterCancel, NegativeAmountNarrowsAtOnceAndZeroIsBitExact)
{
    CenterCancelCreate(44100);
    CenterCancel* cc = GetCenterCancel();
    // Left 0.6 and right -0.2 of one sine give a mid of 0.2 and a side of 0.4 of it.
    std::vector<float> in = Stereo(2000, 0.6f, -0.2f), out(in.size());
    cc->amount = -1.0f;
    // At -100 % the output frame equals its own input frame's mid, with no lead-in, unlike the
    // positive path.
    CenterCancelProcessFloat(cc, in.data(), 2000, out.data(), nullptr);
    for (int i = 0; i < 2000; ++i) EXPECT_FLOAT_EQ(out[2 * i], out[2 * i + 1]) << "mono at -100 %";
    EXPECT_FLOAT_EQ(out[2 * 100], (in[200] + in[201]) * 0.5f);
    cc->amount = -0.5f;
    CenterCancelProcessFloat(cc, in.data(), 2000, out.data(), nullptr);
    float mid = (in[200] + in[201]) * 0.5f;
    // At -50 % the side is halved. For frame 100, left = 0.4 x 0.5 + 0.2 = 0.4 of the sine.
    EXPECT_FLOAT_EQ(out[200], (in[200] - mid) * 0.5f + mid);
    cc->amount = 0.0f;
    CenterCancelProcessFloat(cc, in.data(), 2000, out.data(), nullptr);
    // Four bytes per float: amount 0 leaves every bit as it was.
    EXPECT_EQ(0, std::memcmp(in.data(), out.data(), in.size() * 4));
    // 16-bit: converted, processed, clamped back.
    std::vector<short> in16 = {32767, -32768, 1000, -1000}, out16(4);
    cc->amount = -1.0f;
    // Frame 0's two halves all but cancel and frame 1's cancel exactly, so both come back as 0 at
    // -100 %.
    CenterCancelProcess16(cc, in16.data(), 2, out16.data(), nullptr);
    EXPECT_EQ(out16[0], 0);
    EXPECT_EQ(out16[2], 0);
}

namespace {
// One second of a 500 Hz sine at a peak of 16000, the same sample on every channel, written as
// 16-bit PCM. The caller deletes the file.
WString WriteSine(int channels, const char* name)
{
    WString file = capture::TempPath(name) + TEXT(".wav");
    std::vector<int16_t> pcm;
    for (int i = 0; i < 44100; ++i)
        for (int ch = 0; ch < channels; ++ch)
            pcm.push_back(static_cast<int16_t>(std::lround(16000 * std::sin(2 * M_PI * 500 * i / 44100.0))));
    wav::WritePcm16(file, 44100, static_cast<uint16_t>(channels), pcm);
    return file;
}

// Decodes the file as float, with or without CenterCancelDSP on the stream. The 16 spare floats
// make a longer decode show as a size mismatch rather than being cut. A failed read, -1, gives an
// empty vector, and the byte count is divided by 4 for floats.
std::vector<float> Decode(const WString& file, bool withDsp)
{
    DWORD stream = capture::OpenDecoder(file);
    if (withDsp) BASS_ChannelSetDSP(stream, CenterCancelDSP, nullptr, 0);
    std::vector<float> out(44100 * 2 + 16);
    DWORD got = BASS_ChannelGetData(stream, out.data(), static_cast<DWORD>(out.size() * 4) | BASS_DATA_FLOAT);
    out.resize(got == static_cast<DWORD>(-1) ? 0 : got / 4);
    BASS_StreamFree(stream);
    return out;
}
} // namespace

// Through the DSP: a mono stream and amount 0 pass bit-exact.
TEST(CenterCancel, MonoAndAmountZeroPassBitExact)
{
    // Device 0 of the audio library plays nothing, which is enough for decoding streams.
    if (!BASS_Init(0, 44100, 0, nullptr, nullptr)) FAIL() << "the audio library did not start";
    InitEffectDefaults();
    // The parameter is in percent here (100), where the processor's own amount is 1.0. Mono runs
    // at full amount, stereo at 0.
    struct Case { int channels; float amount; } cases[] = {{1, 100}, {2, 0}};
    for (const Case& c : cases) {
        SetEffectParam(EFFECT_CENTER_CANCEL, c.amount);
        WString file = WriteSine(c.channels, "center_cancel_exact");
        std::vector<float> plain = Decode(file, false), processed = Decode(file, true);
        DeleteFileW(file.c_str());
        ASSERT_EQ(plain.size(), size_t(44100 * c.channels));
        ASSERT_EQ(processed.size(), plain.size());
        EXPECT_EQ(0, std::memcmp(plain.data(), processed.data(), plain.size() * 4)) << c.channels << " ch";
    }
    // The parameter goes back to 0 so later tests start without it.
    SetEffectParam(EFFECT_CENTER_CANCEL, 0);
    BASS_Free();
}

// The `hz` component of x[from, to) (a single-bin DFT), and its amplitude.
std::complex<double> ToneAt(const std::vector<float>& x, size_t from, size_t to, double hz)
{
    std::complex<double> sum;
    for (size_t i = from; i < to; ++i) sum += double(x[i]) * std::polar(1.0, -2 * M_PI * hz * double(i) / 44100.0);
    // A sine of amplitude A sums to about A x N / 2 against the matching phasor, so 2 / N gives
    // back A.
    return sum * (2.0 / double(to - from));
}

double ToneAmplitude(const std::vector<float>& x, size_t from, size_t to, double hz)
{
    return std::abs(ToneAt(x, from, to, hz));
}

// At the device: of a centred 500 Hz tone and a hard-left 1 kHz tone, only the second
// is left, 1.7 to 3.4 dB down, with an inverted leak of it in the right channel.
TEST(CenterCancel, CentredToneGoneHardLeftKeptAtTheDevice)
{
    capture::Device device("center_cancel");
    if (!device.ok()) FAIL() << "the audio library did not start";
    InitEffectDefaults();
    // The amount and the group switch are both set before the chain is applied, and the handle
    // check below confirms the effect was attached.
    SetEffectParam(EFFECT_CENTER_CANCEL, 100);
    SetEffectGroupEnabled(EFFECT_GROUP_CENTER_CANCEL, true);
    WString file = capture::TempPath("center_cancel_heard") + TEXT(".wav");
    std::vector<int16_t> pcm;
    for (int i = 0; i < 44100; ++i) {
        // A 500 Hz tone at 0.3 is on both sides; a 1 kHz tone at 0.3 is on the left alone, so the
        // left peaks at 0.6.
        double centre = 0.3 * std::sin(2 * M_PI * 500 * i / 44100.0), left = 0.3 * std::sin(2 * M_PI * 1000 * i / 44100.0);
        pcm.push_back(static_cast<int16_t>(std::lround((centre + left) * 32767)));
        pcm.push_back(static_cast<int16_t>(std::lround(centre * 32767)));
    }
    ASSERT_TRUE(wav::WritePcm16(file, 44100, 2, pcm));
    HSTREAM stream = BASS_StreamCreateFile(FALSE, file.c_str(), 0, 0, BASS_UNICODE | BASS_SAMPLE_FLOAT);
    ASSERT_NE(stream, 0u);
    // The stream goes into the player's output slot before the effects are applied, and the slot
    // is cleared after.
    g_player.outputStream = stream;
    ApplyEffectsToChannel();
    EXPECT_NE(GetEffectChainHandles().centerCancel, 0u);
    EXPECT_TRUE(capture::Device::PlayToEnd(stream));
    // Effects are removed and the group disabled before the capture ends, so later tests start
    // without them.
    RemoveAllEffects();
    BASS_StreamFree(stream);
    g_player.outputStream = 0;
    SetEffectGroupEnabled(EFFECT_GROUP_CENTER_CANCEL, false);
    capture::Stereo heard = device.Finish();
    DeleteFileW(file.c_str());
    // The window starts from the first left sample above 0.05, so the lead-in of silence is not
    // counted; 8192 more frames skip the first frames.
    auto span = capture::SoundSpan(heard.left, 0.05f);
    ASSERT_GT(span.second, span.first + 30000) << "the left tone reached the device";
    size_t from = span.first + 8192, to = span.first + 30000;
    // Both bounds are measured against the 0.3 amplitude each tone had at the input.
    EXPECT_LT(Db(ToneAmplitude(heard.left, from, to, 500) / 0.3), -40) << "centred tone suppressed";
    EXPECT_LT(Db(ToneAmplitude(heard.right, from, to, 500) / 0.3), -40);
    double leftDb = Db(ToneAmplitude(heard.left, from, to, 1000) / 0.3);
    EXPECT_GT(leftDb, -3.5) << "hard-left tone kept";
    EXPECT_LT(leftDb, -1.6) << "hard-left tone lowered";
    double leakDb = Db(ToneAmplitude(heard.right, from, to, 1000) / 0.3);
    EXPECT_GT(leakDb, -15.5) << "hard-left tone leaks into the right";
    EXPECT_LT(leakDb, -9.5);
    // The real part of left times the conjugate of right is negative when their phases differ by
    // more than a quarter turn, as an inverted leak does.
    EXPECT_LT(std::real(ToneAt(heard.left, from, to, 1000) * std::conj(ToneAt(heard.right, from, to, 1000))), 0)
        << "the leak is inverted";
}
