// The stretcher's spectral step: peak picking, frequency measurement from the level
// curve and the phase advance since the last frame, and region shifting with phases
// locked to each peak.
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

void ProcessSpectrum(const kiss_fft_cpx* X, kiss_fft_cpx* Y, int bins, int fftSize, int analysisHop, int interval,
                     float transpose, float limit, SpectralTrack& track, SpectralScratch& scratch)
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
    for (int k = 1; k + 1 < bins; ++k)
        if (power[k] > floor && power[k] > power[k - 1] && power[k] >= power[k + 1]) peaks.push_back(k);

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
    const float binOmega = kTwoPi / fftSize;
    const kiss_fft_cpx* previous = track.previous.data();
    // Neither stretched nor moved, every peak keeps its own phase: the frames then add
    // back to the input itself.
    const bool unchanged = analysisHop == interval && transpose == 1.0f;
    for (int i = 0; i < count; ++i) {
        const int p = peaks[i];
        // Where the level curve peaks between bins (on a log scale, a parabola).
        float a = std::log(power[p - 1] + 1e-30f), b = std::log(power[p]), c = std::log(power[p + 1] + 1e-30f);
        float curve = a - 2.0f * b + c;
        float offset = curve < 0.0f ? std::min(0.5f, std::max(-0.5f, 0.5f * (a - c) / curve)) : 0.0f;
        float omega = (p + offset) * binOmega;
        float phi = std::atan2(X[p].i, X[p].r);
        float before = 0.0f;
        for (int k = p - 1; k <= p + 1; ++k)
            before = std::max(before, previous[k].r * previous[k].r + previous[k].i * previous[k].i);
        // A peak that was not there a frame ago (near its bin) starts its track with its
        // own phase; one that moves by a bin between frames is the same track.
        bool fresh = unchanged || analysisHop <= 0 || before * 4.0f < power[p];
        if (!fresh) {
            // The phase advance since the last frame refines the frequency.
            float deviation = Wrap(phi - std::atan2(previous[p].i, previous[p].r) - omega * analysisHop) / analysisHop;
            if (std::fabs(deviation) <= binOmega) omega += deviation;
        }
        float target = MapFrequency(omega, transpose, limit);
        int shift = static_cast<int>(std::lround(target / binOmega - p - offset));
        int peakOut = p + shift;
        if (peakOut < 0 || peakOut >= bins) continue;
        float theta = fresh ? phi : Wrap(phase[peakOut] + target * interval);
        float turn = theta - phi;
        float tr = std::cos(turn), ti = std::sin(turn);
        int from = std::max(bounds[i], -shift), to = std::min(bounds[i + 1], bins - shift);
        for (int k = from; k < to; ++k) {
            kiss_fft_cpx& y = Y[k + shift];
            y.r += X[k].r * tr - X[k].i * ti;
            y.i += X[k].r * ti + X[k].i * tr;
            next[k + shift] = theta;
        }
    }
    std::swap(phase, next);
    track.previous.assign(X, X + bins);
}
