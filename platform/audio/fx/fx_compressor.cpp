// The feed-forward compressor (log-domain gain computer, decoupled peak smoothing).
#include "platform/audio/fx/fx_compressor.h"
#include <algorithm>

namespace fxdsp {

namespace {
const float kLog2PerDb = 0.16609640f;   // log2(10) / 20
}

Compressor::Compressor(unsigned sampleRate, unsigned channels)
    : rate_(sampleRate ? sampleRate : 44100), channels_(channels ? channels : 1) {
    Apply(p_);
}

void Compressor::Apply(const CompressorParams& p) {
    p_ = p;
    float attack = std::max(0.01f, p.attackMs) * 0.001f;
    float release = std::max(0.01f, p.releaseMs) * 0.001f;
    attackCoef_ = std::exp(-1.0f / (attack * rate_));
    releaseCoef_ = std::exp(-1.0f / (release * rate_));
    float ratio = std::max(1.0f, p.ratio);
    slope_ = 1.0f - 1.0f / ratio;
    makeup_ = DbToGain(std::min(60.0f, std::max(-60.0f, p.gainDb)));
}

namespace {
const unsigned kRun = 256;

// The wanted reduction of each frame, in log2 units above the threshold (0 below it).
inline void Reductions(const float* s, unsigned frames, unsigned nc, int mask,
                                                      float threshold, float slope, float* xl) {
    auto reduction = [&](float peak) {
        float over = peak > 1e-9f ? FastLog2(peak) - threshold : -1.0f;
        return over > 0.0f ? over * slope : 0.0f;
    };
    if (nc == 2 && ChannelSelected(mask, 0) && ChannelSelected(mask, 1)) {
        for (unsigned i = 0; i < frames; i++) xl[i] = reduction(std::max(std::fabs(s[2 * i]), std::fabs(s[2 * i + 1])));
        return;
    }
    for (unsigned i = 0; i < frames; i++) {
        float peak = 0.0f;
        for (unsigned c = 0; c < nc; c++) {
            if (!ChannelSelected(mask, c)) continue;
            float v = s[i * nc + c], a = v < 0 ? -v : v;
            peak = a > peak ? a : peak;
        }
        xl[i] = reduction(peak);
    }
}

// Each frame times the gain of its smoothed reduction.
inline void ApplyReductions(float* s, unsigned frames, unsigned nc, int mask,
                                                           const float* yl, float makeup) {
    if (nc == 2 && ChannelSelected(mask, 0) && ChannelSelected(mask, 1)) {
        for (unsigned i = 0; i < frames; i++) {
            float g = FastExp2(-yl[i]) * makeup;
            s[2 * i] *= g;
            s[2 * i + 1] *= g;
        }
        return;
    }
    for (unsigned i = 0; i < frames; i++) {
        float g = FastExp2(-yl[i]) * makeup;
        for (unsigned c = 0; c < nc; c++)
            if (ChannelSelected(mask, c)) s[i * nc + c] *= g;
    }
}

}  // namespace

// In runs of frames: the reductions wanted (no frame waits on another, so a stereo
// run is vectorised), the two smoothing stages frame by frame, then the gains.
void Compressor::Process(float* s, unsigned frames) {
    CompressorParams np;
    if (box_.Take(np)) Apply(np);
    DenormalGuard guard;
    const unsigned nc = channels_;
    const float threshold = p_.thresholdDb * kLog2PerDb;
    const float aA = attackCoef_, aR = releaseCoef_, slope = slope_;
    const int mask = p_.channels;
    float y1 = peakState_, yl = smoothState_;
    float reduction[kRun];
    for (unsigned at = 0; at < frames; at += kRun) {
        unsigned n = std::min(kRun, frames - at);
        float* run = s + at * nc;
        Reductions(run, n, nc, mask, threshold, slope, reduction);
        // The peak stage holds the reduction and lets it go with the release; the
        // attack stage then eases into it.
        for (unsigned i = 0; i < n; i++) {
            float xl = reduction[i];
            y1 = std::max(xl, aR * y1 + (1.0f - aR) * xl);
            yl = aA * yl + (1.0f - aA) * y1;
            reduction[i] = yl;
        }
        ApplyReductions(run, n, nc, mask, reduction, makeup_);
    }
    peakState_ = y1;
    smoothState_ = yl;
}

}  // namespace fxdsp
