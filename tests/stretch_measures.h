// Measures of a stretcher's sound, for its tests and its benchmark: sawtooths, noise
// and hits to put through it, and the tuning of partials, the energy off them, the
// sharpness and timing of attacks, the hits heard again in a rhythm, the level and the
// length of what comes out.
// (min and max are in brackets: windows.h may be in before it.)
#pragma once
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace measures {

const int kRate = 44100;
typedef std::vector<float> Mono;

// ---- the signals ---------------------------------------------------------------------

// Sawtooths (partials to 5 kHz, falling as 1/h), one per note, summed.
inline Mono Saws(const std::vector<double>& notes, double seconds)
{
    Mono x(size_t(seconds * kRate), 0.0f);
    for (double f0 : notes)
        for (int h = 1; h * f0 < 5000; ++h)
            for (size_t i = 0; i < x.size(); ++i)
                x[i] += float(0.25 / notes.size() / h * std::sin(2 * M_PI * h * f0 * i / kRate));
    return x;
}

// Uniform in [-1, 1) from a linear congruential step (its top 24 bits).
inline double Uniform(unsigned& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 8388608.0 - 1.0;
}

// White noise of that RMS, without an offset.
inline Mono Noise(double seconds, double rms)
{
    Mono x(size_t(seconds * kRate));
    unsigned seed = 11;
    for (float& v : x) v = float(Uniform(seed) * rms * std::sqrt(3.0));
    return x;
}

// Hits every `spacing` seconds: a 3-sample click, or a drum (a noise burst over a
// falling 90 Hz thump).
inline Mono Hits(bool drum, double seconds, double spacing, std::vector<double>& at)
{
    Mono x(size_t(seconds * kRate), 0.0f);
    unsigned seed = 5;
    for (double t = 0.3; t < seconds - 0.3; t += spacing) {
        size_t start = size_t(t * kRate);
        at.push_back(double(start));
        if (!drum) {
            x[start] = 0.4f, x[start + 1] = 0.9f, x[start + 2] = 0.4f;
            continue;
        }
        for (size_t i = 0; i < size_t(0.25 * kRate) && start + i < x.size(); ++i) {
            double s = double(i) / kRate, noise = Uniform(seed);
            x[start + i] += float(0.5 * noise * std::exp(-s / 0.02) + 0.5 * std::sin(2 * M_PI * (90 * s - 60 * s * s)) * std::exp(-s / 0.12));
        }
    }
    return x;
}

// A sung vowel: a 220 Hz pulse through three formants, with 5.5 Hz vibrato of 60 cents.
inline Mono VibratoVoice(double seconds)
{
    Mono x(size_t(seconds * kRate));
    double phase = 0;
    const double formants[3][2] = {{700, 1.0}, {1220, 0.5}, {2600, 0.25}};
    for (size_t i = 0; i < x.size(); ++i) {
        double t = double(i) / kRate, f0 = 220 * std::pow(2.0, 0.6 / 12 * std::sin(2 * M_PI * 5.5 * t));
        phase += f0 / kRate;
        double v = 0;
        for (int h = 1; h * f0 < 6000; ++h) {
            double f = h * f0, gain = 0;
            for (auto& fm : formants) gain += fm[1] / (1 + std::pow((f - fm[0]) / 120, 2));
            v += gain / std::sqrt(double(h)) * std::sin(2 * M_PI * h * phase);
        }
        x[i] = float(0.08 * v);
    }
    return x;
}

// ---- the measures --------------------------------------------------------------------

// An in-place radix-2 transform (n a power of two), of its own so end-to-end tests,
// which link none of the program, can measure too.
inline void Transform(std::vector<std::complex<double>>& x)
{
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        std::complex<double> step = std::polar(1.0, -2 * M_PI / len);
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; ++k, w *= step) {
                std::complex<double> a = x[i + k], b = x[i + k + len / 2] * w;
                x[i + k] = a + b, x[i + k + len / 2] = a - b;
            }
        }
    }
}

struct Tuning {
    double cents = 99, offDb = 0;   // worst partial's mistuning; energy off the partials
};

// The steady middle 2 s of `y` (its sound span's centre), Blackman-Harris windowed:
// each expected partial's peak within its neighbourhood, and the energy outside 3 Hz
// (or 3 cents) of every expected partial, below the highest partial + 200 Hz.
inline Tuning MeasureTuning(const Mono& y, std::vector<double> partials)
{
    Tuning t;
    size_t first = y.size(), last = 0;
    for (size_t i = 0; i < y.size(); ++i)
        if (std::fabs(y[i]) > 0.01f) first = (std::min)(first, i), last = i + 1;
    const size_t len = 2 * kRate, n = 131072;
    if (last < first + len) return t;
    size_t from = (first + last) / 2 - len / 2;
    std::vector<std::complex<double>> bins(n);
    for (size_t i = 0; i < len; ++i) {
        double a = 2 * M_PI * i / (len - 1);
        bins[i] = y[from + i] * (0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) - 0.01168 * std::cos(3 * a));
    }
    Transform(bins);
    std::vector<double> power(n / 2 + 1);
    for (size_t k = 0; k < power.size(); ++k) power[k] = std::norm(bins[k]);
    const double hzPerBin = double(kRate) / n;
    std::sort(partials.begin(), partials.end());
    // Partials that two notes share are one.
    std::vector<double> distinct;
    for (double f : partials)
        if (distinct.empty() || f - distinct.back() > 0.5) distinct.push_back(f);
    partials.swap(distinct);
    double top = 0;
    std::vector<double> level(partials.size(), 0), found(partials.size(), 0);
    for (size_t j = 0; j < partials.size(); ++j) {
        double f = partials[j], gap = 1e9;
        if (j > 0) gap = (std::min)(gap, f - partials[j - 1]);
        if (j + 1 < partials.size()) gap = (std::min)(gap, partials[j + 1] - f);
        double reach = (std::min)(f * (std::pow(2.0, 60 / 1200.0) - 1), 0.45 * gap);
        int lo = int((f - reach) / hzPerBin), hi = int((f + reach) / hzPerBin) + 1, best = lo;
        for (int k = lo; k <= hi; ++k)
            if (power[k] > power[best]) best = k;
        double a = std::log(power[best - 1] + 1e-30), b = std::log(power[best] + 1e-30), c = std::log(power[best + 1] + 1e-30);
        double curve = a - 2 * b + c, offset = curve < 0 ? 0.5 * (a - c) / curve : 0;
        found[j] = (best + offset) * hzPerBin;
        level[j] = power[best];
        top = (std::max)(top, power[best]);
    }
    t.cents = 0;
    for (size_t j = 0; j < partials.size(); ++j)
        if (level[j] > top * 3e-5)   // partials within 45 dB of the loudest
            t.cents = (std::max)(t.cents, std::fabs(1200 * std::log2(found[j] / partials[j])));
    double total = 0, off = 0;
    size_t j = 0;
    for (size_t k = size_t(30 / hzPerBin); k * hzPerBin < partials.back() + 200 && k < power.size(); ++k) {
        double f = k * hzPerBin;
        while (j + 1 < partials.size() && partials[j + 1] < f) ++j;
        double closest = std::fabs(f - partials[j]);
        if (j + 1 < partials.size()) closest = (std::min)(closest, std::fabs(partials[j + 1] - f));
        double band = (std::max)(3.0, f * (std::pow(2.0, 3 / 1200.0) - 1));
        total += power[k];
        if (closest > band) off += power[k];
    }
    t.offDb = 10 * std::log10((std::max)(off, 1e-30) / (std::max)(total, 1e-30));
    return t;
}

struct Attack {
    double preDb = 0, concentrationDb = 0, jitterMs = 0;
};

inline double Energy(const Mono& y, long from, long to)
{
    double e = 0;
    for (long i = (std::max)(0L, from); i < (std::min)(long(y.size()), to); ++i) e += double(y[i]) * y[i];
    return e;
}

// For each hit (its input position over the time ratio), its attack: the first
// millisecond within 80 ms of where it belongs (a stretcher may place a whole stretch
// a little early or late) that reaches a thirtieth of the loudest one there (15 dB down). The energy
// in the 57 ms before it against the 10 ms from it (pre-energy), the energy of those
// 10 ms against the 114 ms around it (concentration), and the spread of the attacks'
// offsets from where they belong.
inline Attack MeasureAttacks(const Mono& y, const std::vector<double>& at, double ratio)
{
    Attack r;
    std::vector<double> pre, conc, offsets;
    const long ms = kRate / 1000;
    for (size_t h = 1; h + 1 < at.size(); ++h) {
        long expect = long(at[h] * ratio);
        double loudest = 0;
        for (long c = expect - 80 * ms; c < expect + 80 * ms; c += 4) loudest = (std::max)(loudest, Energy(y, c - ms / 2, c + ms / 2));
        long best = -1;
        for (long c = expect - 80 * ms; c < expect + 80 * ms && best < 0; c += 4)
            if (loudest > 0 && Energy(y, c - ms / 2, c + ms / 2) >= loudest / 30) best = c;
        if (best < 0) continue;
        double in = Energy(y, best - ms, best + 10 * ms);
        pre.push_back(10 * std::log10((Energy(y, best - 57 * ms, best - ms) + 1e-12) / (in + 1e-12)));
        conc.push_back(10 * std::log10((in + 1e-12) / (Energy(y, best - 57 * ms, best + 57 * ms) + 1e-12)));
        offsets.push_back(double(best - expect) / ms);
    }
    if (offsets.empty()) return r;
    double sum = 0;
    for (double p : pre) sum += p;
    r.preDb = sum / pre.size();
    sum = 0;
    for (double c : conc) sum += c;
    r.concentrationDb = sum / conc.size();
    r.jitterMs = *std::max_element(offsets.begin(), offsets.end()) - *std::min_element(offsets.begin(), offsets.end());
    return r;
}

// The energy of x under `hz` (through its whole transform, zero-padded).
inline double EnergyUnder(const Mono& x, double hz)
{
    size_t n = 1;
    while (n < x.size()) n <<= 1;
    std::vector<std::complex<double>> bins(n);
    for (size_t i = 0; i < x.size(); ++i) bins[i] = x[i];
    Transform(bins);
    double e = std::norm(bins[0]);
    for (size_t k = 1; k < n / 2 && double(k) * kRate / n < hz; ++k) e += 2 * std::norm(bins[k]);
    return e / n;
}

// Output power over the asked duration against the input's power, in dB. Moved up by
// `transpose`, only what lies under half the rate over it can come out at all, so only
// that much of the input is counted.
inline double LevelDb(const Mono& in, const Mono& out, double ratio, double transpose = 1)
{
    double e = Energy(out, 0, long(out.size()));
    double ein = transpose > 1 ? EnergyUnder(in, 0.5 * kRate / transpose) : Energy(in, 0, long(in.size()));
    return 10 * std::log10((e / (in.size() * ratio)) / (ein / in.size()));
}

// The span of `y` above 0.02, in seconds.
inline double SoundSeconds(const Mono& y)
{
    size_t first = y.size(), last = 0;
    for (size_t i = 0; i < y.size(); ++i)
        if (std::fabs(y[i]) > 0.02f) first = (std::min)(first, i), last = i + 1;
    return last > first ? double(last - first) / kRate : 0;
}

// ---- rhythm ----------------------------------------------------------------------------

// Hits at known places: the signal and each hit's first frame.
struct Rhythm {
    const char* name;
    Mono x;
    std::vector<double> at;
};

// A closed hat (a decaying burst of differenced noise) added at `start`.
inline void AddHat(Mono& x, size_t start, double gain, unsigned& seed)
{
    double last = 0;
    for (size_t i = 0; i < size_t(0.06 * kRate) && start + i < x.size(); ++i) {
        double n = Uniform(seed), s = double(i) / kRate;
        x[start + i] += float(gain * (n - last) * std::exp(-s / 0.012));
        last = n;
    }
}

// 16th-note hats: 32 of them 125 ms apart from 0.3 s, every fourth louder.
inline Rhythm Hats16()
{
    Rhythm hats{"hats 125 ms", Mono(size_t(4.6 * kRate), 0.0f), {}};
    unsigned seed = 3;
    for (int k = 0; k < 32; ++k) {
        size_t at = size_t((0.3 + 0.125 * k) * kRate);
        AddHat(hats.x, at, k % 4 == 0 ? 0.7 : 0.45, seed);
        hats.at.push_back(double(at));
    }
    return hats;
}

// RMS of `width` frames from `from` (0 outside the signal).
inline double RmsAt(const Mono& y, double from, size_t width)
{
    if (from < 0 || size_t(from) + width > y.size()) return 0;
    double e = 0;
    for (size_t i = size_t(from); i < size_t(from) + width; ++i) e += double(y[i]) * y[i];
    return std::sqrt(e / width);
}

// Where energy rises sharply: 2 ms windows a millisecond apart whose level is 9 dB over
// the mean of the 10 ms before and within 30 dB of the loudest; at most one in 15 ms.
inline std::vector<double> Onsets(const Mono& y)
{
    const size_t hop = kRate / 1000, width = 2 * hop;
    std::vector<double> level;
    for (size_t at = 0; at + width <= y.size(); at += hop) level.push_back(RmsAt(y, double(at), width));
    double loudest = 0;
    for (double v : level) loudest = (std::max)(loudest, v);
    std::vector<double> onsets;
    double last = -1e9;
    for (size_t k = 12; k < level.size(); ++k) {
        double before = 0;
        for (size_t j = k - 12; j < k - 2; ++j) before += level[j];
        before /= 10;
        if (level[k] > 2.8 * before && level[k] > loudest / 31.6 && double(k) - last >= 15) {
            onsets.push_back(double(k * hop));
            last = double(k);
        }
    }
    return onsets;
}

struct RhythmFigures {
    int heard = 0, expected = 0, doubled = 0;
    double worstMs = 0, medianMs = 0, worstDropDb = 0, medianDropDb = 0;
};

inline double MedianOf(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline RhythmFigures MeasureRhythm(const Rhythm& d, const Mono& y, double ratio)
{
    RhythmFigures f;
    f.expected = int(d.at.size());
    std::vector<double> onsets = Onsets(y);
    if (onsets.empty()) return f;
    // Aligned on the first onset (the first hit, wherever what comes out starts), each
    // onset goes to the hit whose stretched place is nearest, within half the spacing.
    std::vector<std::vector<double>> byHit(d.at.size());
    const double spacing = (d.at[1] - d.at[0]) * ratio, offset = onsets[0] - d.at[0] * ratio;
    for (double o : onsets) {
        size_t best = 0;
        for (size_t h = 1; h < d.at.size(); ++h)
            if (std::fabs(d.at[h] * ratio + offset - o) < std::fabs(d.at[best] * ratio + offset - o)) best = h;
        if (std::fabs(d.at[best] * ratio + offset - o) < 0.5 * spacing) byHit[best].push_back(o);
    }
    std::vector<double> errors, drops;
    for (size_t h = 0; h < d.at.size(); ++h) {
        if (byHit[h].empty()) continue;
        ++f.heard;
        if (byHit[h].size() > 1) ++f.doubled;
        double place = d.at[h] * ratio + offset, found = byHit[h][0];
        for (double o : byHit[h])
            if (std::fabs(o - place) < std::fabs(found - place)) found = o;
        errors.push_back(std::fabs(found - place) * 1000.0 / kRate);
        // 5 to 30 ms into the decay, while the next hit is still away: how far the
        // output falls under the input at the same point of its decay, whether the
        // decay is stretched or heard at its own pace (the lower of the two).
        double drop = -99;
        const double inSpacing = h + 1 < d.at.size() ? d.at[h + 1] - d.at[h] : d.at[1] - d.at[0];
        for (int ms = 5; ms <= 30; ms += 5) {
            double out = ms * kRate / 1000.0;
            if (out > 0.7 * inSpacing * (std::min)(1.0, ratio)) break;
            double a = (std::min)(RmsAt(d.x, d.at[h] + out, kRate / 200), RmsAt(d.x, d.at[h] + out / ratio, kRate / 200));
            double b = RmsAt(y, found + out, kRate / 200);
            if (a < 1e-4) continue;
            drop = (std::max)(drop, 20 * std::log10(a / (std::max)(b, 1e-6)));
        }
        if (drop > -99) drops.push_back(drop);
    }
    for (double e : errors) f.worstMs = (std::max)(f.worstMs, e);
    f.medianMs = MedianOf(errors);
    f.worstDropDb = drops.empty() ? 0 : *(std::max_element)(drops.begin(), drops.end());
    f.medianDropDb = MedianOf(drops);
    return f;
}

} // namespace measures
