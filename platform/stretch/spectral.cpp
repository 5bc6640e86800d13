// The stretcher's spectral step: peak picking, frequency measurement from the level
// curve and the phase advance since the last frame, and regions of bins with phases
// locked to each peak (moved, above a tonality limit, by the limit's map); where close
// partials share bins, each one's share is turned by its own phase
// (platform/stretch/peak_model.cpp).
#include "platform/stretch/spectral.h"
#include <algorithm>
#include <cmath>

namespace {
const float kTwoPi = 6.28318530718f;

inline float Wrap(float x)
{
    return x - kTwoPi * std::nearbyint(x * (1.0f / kTwoPi));
}

} // namespace

float MapFrequency(float omega, float transpose, float limit)
{
    if (limit <= 0.0f) return omega * transpose;
    float knee = limit / transpose;   // where omega x transpose reaches the limit
    return omega <= knee ? omega * transpose : omega - knee + limit;
}

void ProcessSpectrum(const kiss_fft_cpx* X, kiss_fft_cpx* Y, int bins, int fftSize, const SpectralMove& move,
                     SpectralTrack& track, SpectralScratch& scratch)
{
    std::vector<float>& power = scratch.power;
    std::vector<int>& peaks = scratch.peaks;
    std::vector<int>& bounds = scratch.bounds;
    power.resize(bins);
    float loudest = 0.0f;
    for (int k = 0; k < bins; ++k) {
        power[k] = X[k].r * X[k].r + X[k].i * X[k].i;
        loudest = std::max(loudest, power[k]);
    }
    std::fill(Y, Y + bins, kiss_fft_cpx{0.0f, 0.0f});
    peaks.clear();
    const float floor = std::max(loudest * 1e-10f, 1e-30f);
    // A constant (an offset) peaks at bin 0: its own region, which keeps its phase (its
    // frequency is 0), or its bins would be turned with the next peak's and its real
    // part would come and go from frame to frame.
    if (bins > 2 && power[0] > floor && power[0] >= power[1]) peaks.push_back(0);
    for (int k = 1; k + 1 < bins; ++k)
        if (power[k] > floor && power[k] > power[k - 1] && power[k] >= power[k + 1]) peaks.push_back(k);
    // A spectrum that only falls (or only rises), as a click's does, is one region,
    // around its loudest bin: without a peak it would be lost.
    if (peaks.empty() && loudest > floor && bins > 2) {
        int k = int(std::max_element(power.begin(), power.end()) - power.begin());
        peaks.push_back(std::max(1, std::min(bins - 2, k)));
    }

    // Each peak owns the bins down to the lowest point towards its neighbours.
    const int count = static_cast<int>(peaks.size());
    bounds.resize(count + 1);
    if (count > 0) {
        bounds[0] = 0;
        for (int i = 1; i < count; ++i) {
            int low = peaks[i - 1] + 1;
            for (int k = low + 1; k < peaks[i]; ++k)
                if (power[k] < power[low]) low = k;
            bounds[i] = low;
        }
        bounds[count] = bins;
    }

    std::vector<float>& phase = track.phase;
    std::vector<float>& next = track.nextPhase;
    next = phase;
    scratch.taken.assign(bins, 0);
    const float binOmega = kTwoPi / fftSize;
    const kiss_fft_cpx* previous = track.previous.data();
    const float hop = move.analysisHop;
    const bool moves = move.limit > 0.0f && move.transpose != 1.0f;
    // Not stretched, every peak keeps its own phase: the frames then add back to what
    // was read.
    const bool unchanged = hop == float(move.interval) && !moves;
    // Close partials share bins: with a whole window, each peak's sinusoid is found
    // (with its neighbours') and turned by its own phase, and only what is left in the
    // bins is turned by the region's.
    const bool model = !moves && !unchanged && !move.restart && hop > 0.0f && move.whole;
    const int length = move.frameLength, lastLength = track.previousLength > 0 ? track.previousLength : length;
    std::vector<float>& at = scratch.at;
    std::vector<kiss_fft_cpx>& turns = scratch.turns;
    std::vector<kiss_fft_cpx>& peakTurns = scratch.peakTurns;
    at.clear();
    peakTurns.clear();
    turns.assign(model ? bins : 0, kiss_fft_cpx{1.0f, 0.0f});
    for (int i = 0; i < count; ++i) {
        const int p = peaks[i];
        // Where the level curve peaks between bins (on a log scale, a parabola).
        float offset = 0.0f;
        if (p > 0) {
            float a = std::log(power[p - 1] + 1e-30f), b = std::log(power[p]), c = std::log(power[p + 1] + 1e-30f);
            float curve = a - 2.0f * b + c;
            offset = curve < 0.0f ? std::min(0.5f, std::max(-0.5f, 0.5f * (a - c) / curve)) : 0.0f;
        }
        float omega = (p + offset) * binOmega;
        const float read = std::atan2(X[p].i, X[p].r);   // the bin's phase, at the transform's start
        float phi = Wrap(read + CentringPhase(p, length, fftSize));
        float before = 0.0f;
        for (int k = std::max(0, p - 1); k <= p + 1; ++k)
            before = std::max(before, previous[k].r * previous[k].r + previous[k].i * previous[k].i);
        // A peak that was not there a frame ago (near its bin) starts its track with its
        // own phase; one that moves by a bin between frames is the same track.
        bool fresh = p == 0 || unchanged || move.restart || hop <= 0.0f || before * 4.0f < power[p];
        if (!fresh && hop < float(fftSize)) {
            // The phase advance since the last frame refines the frequency: it tells it
            // within 2 pi / hop, more than the bin the level curve's estimate may be off
            // while the hop is under the transform (the cheaper preset an octave down
            // reads frames 0.8 of the transform apart).
            float last = std::atan2(previous[p].i, previous[p].r) + CentringPhase(p, lastLength, fftSize);
            float deviation = Wrap(phi - last - omega * hop) / hop;
            if (std::fabs(deviation) <= binOmega) omega += deviation;
        }
        // Above the limit the read frame's frequencies go back to the limit's map.
        float target = moves ? MapFrequency(omega / move.transpose, move.transpose, move.limit) : omega;
        int shift = moves ? static_cast<int>(std::lround(target / binOmega - p - offset)) : 0;
        int peakOut = p + shift;
        if (peakOut < 0 || peakOut >= bins) continue;
        // The output's phase at the frame's centre (a region moved by `shift` bins takes
        // the centring of the bins it lands on), and the turn that gives it.
        const float centringOut = CentringPhase(peakOut, length, fftSize);
        float theta = fresh ? Wrap(read + centringOut) : Wrap(phase[peakOut] + target * move.interval);
        float turn = theta - centringOut - read;
        float tr = std::cos(turn), ti = std::sin(turn);
        int from = std::max(bounds[i], -shift), to = std::min(bounds[i + 1], bins - shift);
        // Where moved regions meet, the one written first keeps the bins (and its
        // track): a later one would overwrite its phase.
        for (int k = from; k < to; ++k) {
            if (scratch.taken[k + shift]) continue;
            scratch.taken[k + shift] = 1;
            kiss_fft_cpx& y = Y[k + shift];
            y.r = X[k].r * tr - X[k].i * ti;
            y.i = X[k].r * ti + X[k].i * tr;
            next[k + shift] = theta;
            if (model) turns[k] = {tr, ti};
        }
        // Peaks 50 dB under the loudest leave too little in their neighbours' bins to
        // matter.
        if (model && power[p] >= loudest * 1e-5f) {
            at.push_back(omega / binOmega);
            peakTurns.push_back({tr, ti});
        }
    }
    if (model && !at.empty()) {
        PeakModel& m = scratch.model;
        PrepareKernel(m, move.frameLength, fftSize);
        FitPeaks(X, bins, at, m);
        // Each sinusoid's share of a bin outside its own region is turned by its own
        // turn instead of the region's: add (own - region) x its share.
        const int width = 2 * m.span + 1;
        for (size_t i = 0; i < at.size(); ++i) {
            const kiss_fft_cpx own = peakTurns[i], amp = m.amplitude[i];
            const float* share = m.values.data() + i * width;
            for (int j = std::max(0, -m.first[i]); j < width && m.first[i] + j < bins; ++j) {
                const int k = m.first[i] + j;
                const float v = share[j];
                const kiss_fft_cpx d = {own.r - turns[k].r, own.i - turns[k].i};
                if (d.r == 0.0f && d.i == 0.0f) continue;
                // The share, back from the centred phase: amp v conj(centring).
                const kiss_fft_cpx c = m.centring[k];
                const float sr = v * (amp.r * c.r + amp.i * c.i), si = v * (amp.i * c.r - amp.r * c.i);
                Y[k].r += d.r * sr - d.i * si;
                Y[k].i += d.r * si + d.i * sr;
            }
        }
    }
    std::swap(phase, next);
    track.previous.assign(X, X + bins);
    track.previousLength = length;
}
