// The chunk measure of the speech speed-up kit. Each pair of frames, all channels, is
// averaged into one windowed sample as the frames arrive; the chunk's spectrum (KISS
// FFT's real transform) then gives two measures: its level against the recent peak
// (quiet) and its spectral flux against the previous chunk (transient). The bins'
// power, magnitude and rise are worked out four at a time, and summed in double one
// bin after another, in the order the measure has always used, so the result does not
// depend on how the work is split.
#include "platform/speedy/speedy_measure.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <emmintrin.h>
#include <new>

bool MeasureInit(ChunkMeasure& m, int transform, int channels)
{
    m.transform = transform;
    m.channels = channels;
    m.fft = kiss_fftr_alloc(transform, 0, nullptr, nullptr);
    if (!m.fft) return false;
    try {
        m.window.resize(transform);
        for (int i = 0; i < transform; ++i)
            m.window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / transform));
        m.mono.assign(transform, 0.0f);
        m.odd.assign(channels, 0.0f);
        const size_t bins = transform / 2 + 1;
        m.spectrum.resize(bins);
        m.power.resize(bins);
        m.magnitude.resize(bins);
        m.previous.assign(bins, 0.0f);
        m.rise.resize(bins);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void MeasureFree(ChunkMeasure& m)
{
    if (m.fft) free(m.fft);
    m.fft = nullptr;
}

namespace {
// The windowed mean of one pair: `first` and `second` are two frames.
float PairMean(const ChunkMeasure& m, const float* first, const float* second, int pair)
{
    const int ch = m.channels;
    if (ch == 2) return (first[0] + first[1] + second[0] + second[1]) * 0.25f * m.window[pair];
    float v = 0.0f;
    for (int c = 0; c < ch; ++c) v += first[c];
    for (int c = 0; c < ch; ++c) v += second[c];
    return v / (2 * ch) * m.window[pair];
}

// Whole stereo pairs from `frames` into mono[pair ..], four pairs at a time.
int StereoPairs(ChunkMeasure& m, const float* frames, int pair, int pairs)
{
    float* mono = m.mono.data();
    const float* window = m.window.data();
    const __m128 quarter = _mm_set1_ps(0.25f);
    int i = 0;
    for (; i + 4 <= pairs; i += 4) {
        const float* f = frames + 4 * i;
        __m128 a = _mm_loadu_ps(f), b = _mm_loadu_ps(f + 4), c = _mm_loadu_ps(f + 8), d = _mm_loadu_ps(f + 12);
        _MM_TRANSPOSE4_PS(a, b, c, d);   // a: each pair's first sample, b its second, ...
        __m128 sum = _mm_add_ps(_mm_add_ps(_mm_add_ps(a, b), c), d);
        _mm_storeu_ps(mono + pair + i, _mm_mul_ps(_mm_mul_ps(sum, quarter), _mm_loadu_ps(window + pair + i)));
    }
    return i;
}
} // namespace

void MeasureGather(ChunkMeasure& m, const float* frames, int at, int count)
{
    const int ch = m.channels;
    const float* end = frames + static_cast<size_t>(count) * ch;
    if (count <= 0) return;
    if (at % 2 == 1) {   // the second frame of a pair begun by the last call
        m.mono[at / 2] = PairMean(m, m.odd.data(), frames, at / 2);
        frames += ch;
        ++at;
    }
    int pairs = static_cast<int>((end - frames) / ch) / 2, done = 0;
    if (ch == 2) done = StereoPairs(m, frames, at / 2, pairs);
    for (int i = done; i < pairs; ++i)
        m.mono[at / 2 + i] = PairMean(m, frames + 2 * i * ch, frames + (2 * i + 1) * ch, at / 2 + i);
    frames += static_cast<size_t>(2 * pairs) * ch;
    if (frames < end) std::copy(frames, end, m.odd.begin());
}

double MeasureChunk(ChunkMeasure& m, int count)
{
    const int n = m.transform, half = n / 2, pairs = std::min(count / 2, n);
    float* mono = m.mono.data();
    std::fill(mono + pairs, mono + n, 0.0f);
    kiss_fftr(m.fft, mono, m.spectrum.data());
    const float* bins = reinterpret_cast<const float*>(m.spectrum.data());
    float *power = m.power.data(), *magnitude = m.magnitude.data(), *rise = m.rise.data();
    const float* previous = m.previous.data();
    int k = 0;
    const __m128 zero = _mm_setzero_ps();
    for (; k + 4 <= half + 1; k += 4) {
        __m128 a = _mm_loadu_ps(bins + 2 * k), b = _mm_loadu_ps(bins + 2 * k + 4);
        __m128 re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        __m128 p = _mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im)), mag = _mm_sqrt_ps(p);
        _mm_storeu_ps(power + k, p);
        _mm_storeu_ps(magnitude + k, mag);
        // max(x, 0) gives 0 for a NaN, as std::max(0, x) does.
        _mm_storeu_ps(rise + k, _mm_max_ps(_mm_sub_ps(mag, _mm_loadu_ps(previous + k)), zero));
    }
    for (; k <= half; ++k) {
        power[k] = bins[2 * k] * bins[2 * k] + bins[2 * k + 1] * bins[2 * k + 1];
        magnitude[k] = std::sqrt(power[k]);
        rise[k] = std::max(0.0f, magnitude[k] - previous[k]);
    }
    double energy = 0.0, total = 0.0, flux = 0.0;
    for (k = 0; k <= half; ++k) {
        energy += power[k];
        total += magnitude[k];
        flux += rise[k];
    }
    bool first = !m.havePrevious;
    if (first) flux = 0.0;
    m.previous.swap(m.magnitude);
    m.havePrevious = true;
    double levelDb = 10.0 * std::log10(energy / (static_cast<double>(n) * n) + 1e-24);
    m.peakDb = std::max(levelDb, m.peakDb - 0.05);
    double relative = levelDb - std::max(m.peakDb, -50.0);
    double quiet = std::min(1.0, std::max(0.0, (-20.0 - relative) / 20.0));
    double transient = first ? 1.0 : std::min(1.0, 3.0 * flux / (total + 1e-9));
    return std::max(quiet, 0.5 * (1.0 - transient));
}
