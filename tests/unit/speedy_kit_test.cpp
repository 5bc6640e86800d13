// The speech speed-up kit: each chunk's measure, gathered as its frames arrive, is the
// plain formula over the whole chunk to the last bit, however the frames are split and
// for any channel count; and the kit's output does not depend on how its input is split.
#include "gtest_win.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <kiss_fftr.h>
#include <vector>
#include "platform/speedy/speedy.h"
#include "platform/speedy/speedy_measure.h"

namespace {

const int kRate = 44100;

// Speech-like test input: voiced bursts under an envelope, pauses, noise, a sweep
// and a full-scale stretch; channel c is a little louder than channel c - 1.
std::vector<float> TestSignal(int channels, double seconds)
{
    size_t frames = static_cast<size_t>(seconds * kRate);
    std::vector<float> out(frames * channels);
    uint32_t seed = 12345;
    for (size_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / kRate, phase = std::fmod(t, 1.6), v = 0.0;
        seed = seed * 1664525u + 1013904223u;
        double noise = (seed >> 8) / 8388608.0 - 1.0;
        if (phase < 0.5) v = std::sin(M_PI * phase / 0.5) * (0.4 * std::sin(2 * M_PI * 180 * t) + 0.2 * std::sin(2 * M_PI * 900 * t));
        else if (phase < 0.7) v = 0.0;                    // a pause
        else if (phase < 0.8) v = 0.3 * noise;            // a fricative
        else if (phase < 1.2) v = 0.5 * std::sin(2 * M_PI * (200 + 2000 * (phase - 0.8)) * t);
        else if (phase < 1.3) v = 1.2 * std::sin(2 * M_PI * 300 * t);   // clipped
        else v = 0.001 * noise;                           // room tone
        for (int c = 0; c < channels; ++c) out[i * channels + c] = static_cast<float>(v * (1.0 + 0.1 * c));
    }
    return out;
}

// The measure written out over a whole gathered chunk, one bin after another.
struct PlainMeasure {
    kiss_fftr_cfg fft;
    int n;
    std::vector<float> window, mono, previous;
    std::vector<kiss_fft_cpx> bins;
    bool havePrevious = false;
    double peakDb = -100.0;
    explicit PlainMeasure(int transform) : fft(kiss_fftr_alloc(transform, 0, nullptr, nullptr)), n(transform),
        window(transform), mono(transform), previous(transform / 2 + 1), bins(transform / 2 + 1)
    {
        for (int i = 0; i < n; ++i) window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / n));
    }
    ~PlainMeasure() { free(fft); }
    double Of(const float* frames, int count, int ch)
    {
        int pairs = count / 2;
        for (int i = 0; i < pairs; ++i) {
            float v = 0.0f;
            for (int c = 0; c < 2 * ch; ++c) v += frames[2 * i * ch + c];
            mono[i] = ch == 2 ? v * 0.25f * window[i] : v / (2 * ch) * window[i];
        }
        std::fill(mono.begin() + pairs, mono.end(), 0.0f);
        kiss_fftr(fft, mono.data(), bins.data());
        double energy = 0.0, total = 0.0, flux = 0.0;
        std::vector<float> magnitude(n / 2 + 1);
        for (int k = 0; k <= n / 2; ++k) {
            float power = bins[k].r * bins[k].r + bins[k].i * bins[k].i;
            magnitude[k] = std::sqrt(power);
            energy += power;
            total += magnitude[k];
            flux += std::max(0.0f, magnitude[k] - previous[k]);
        }
        bool first = !havePrevious;
        if (first) flux = 0.0;
        previous = magnitude;
        havePrevious = true;
        double levelDb = 10.0 * std::log10(energy / (static_cast<double>(n) * n) + 1e-24);
        peakDb = std::max(levelDb, peakDb - 0.05);
        double relative = levelDb - std::max(peakDb, -50.0);
        double quiet = std::min(1.0, std::max(0.0, (-20.0 - relative) / 20.0));
        double transient = first ? 1.0 : std::min(1.0, 3.0 * flux / (total + 1e-9));
        return std::max(quiet, 0.5 * (1.0 - transient));
    }
};

// The kit's whole output for `input`, written `block` frames at a time.
std::vector<float> KitOutput(const std::vector<float>& input, int channels, int block, bool nonlinear, float pitch)
{
    SpeedyStream* s = speedyCreateStream(kRate, channels);
    EXPECT_NE(s, nullptr);
    if (!s) return {};
    if (nonlinear) speedySetNonlinearFactor(s, 1.0f);
    speedySetSpeed(s, 1.5f);
    speedySetPitch(s, pitch);
    std::vector<float> out, room(4096 * channels);
    auto drain = [&] {
        int got;
        while ((got = speedyReadFloatFromStream(s, room.data(), 4096)) > 0)
            out.insert(out.end(), room.begin(), room.begin() + static_cast<size_t>(got) * channels);
    };
    size_t frames = input.size() / channels;
    for (size_t at = 0; at < frames; at += block) {
        int n = static_cast<int>(std::min<size_t>(block, frames - at));
        EXPECT_TRUE(speedyWriteFloatToStream(s, input.data() + at * channels, n));
        drain();
    }
    speedyFlushStream(s);
    drain();
    speedyDestroyStream(s);
    return out;
}

} // namespace

TEST(SpeedyKit, ChunkMeasureIsThePlainFormulaHoweverTheFramesAreSplit)
{
    const int chunk = 1024;
    struct Case { int channels; std::vector<int> splits; } cases[] = {
        {2, {1024}}, {2, {1, 1023}}, {2, {3, 500, 1, 520}}, {2, {7, 9, 11, 13, 984}},
        {1, {333, 333, 358}}, {3, {5, 1019}}, {6, {512, 1, 511}},
    };
    for (const Case& c : cases) {
        std::vector<float> signal = TestSignal(c.channels, 4.0);
        int chunks = static_cast<int>(signal.size() / c.channels / chunk);
        ChunkMeasure measure;
        ASSERT_TRUE(MeasureInit(measure, chunk / 2, c.channels));
        PlainMeasure plain(chunk / 2);
        for (int k = 0; k < chunks; ++k) {
            const float* frames = signal.data() + static_cast<size_t>(k) * chunk * c.channels;
            int at = 0;
            for (size_t j = 0; at < chunk; ++j) {
                int take = std::min(c.splits[j % c.splits.size()], chunk - at);
                MeasureGather(measure, frames + static_cast<size_t>(at) * c.channels, at, take);
                at += take;
            }
            // The stream's last chunk is cut short, with an odd count.
            int count = k == chunks - 1 ? 777 : chunk;
            double expected = plain.Of(frames, count, c.channels), got = MeasureChunk(measure, count);
            ASSERT_EQ(got, expected) << c.channels << " channels, chunk " << k;
            ASSERT_TRUE(got >= 0.0 && got <= 1.0);
        }
        MeasureFree(measure);
    }
}

TEST(SpeedyKit, OutputDoesNotDependOnHowTheInputIsSplit)
{
    struct Case { int channels; bool nonlinear; float pitch; } cases[] = {
        {2, true, 1.0f}, {2, false, 1.0f}, {1, true, 1.0f}, {2, true, 1.25f},
    };
    for (const Case& c : cases) {
        std::vector<float> signal = TestSignal(c.channels, 3.5);
        std::vector<float> whole = KitOutput(signal, c.channels, 2048, c.nonlinear, c.pitch);
        // Speed 1.5 makes two thirds of the input (on so short an input the nonlinear
        // schedule runs a few per cent long).
        double frames = static_cast<double>(whole.size()) / c.channels;
        EXPECT_NEAR(frames, 3.5 * kRate / 1.5, 0.1 * 3.5 * kRate / 1.5) << c.channels << " channels, pitch " << c.pitch;
        for (int block : {1, 777, 4097}) {
            std::vector<float> split = KitOutput(signal, c.channels, block, c.nonlinear, c.pitch);
            ASSERT_EQ(split.size(), whole.size()) << block << "-frame writes, " << c.channels << " channels";
            EXPECT_TRUE(std::equal(split.begin(), split.end(), whole.begin()))
                << block << "-frame writes, " << c.channels << " channels, nonlinear " << c.nonlinear;
        }
    }
}
