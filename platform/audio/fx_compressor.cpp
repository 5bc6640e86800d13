// The feed-forward compressor (log-domain gain computer, decoupled peak smoothing).
#include "platform/audio/fx_compressor.h"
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

void Compressor::Process(float* s, unsigned frames) {
    CompressorParams np;
    if (box_.Take(np)) Apply(np);
    DenormalGuard guard;
    const unsigned nc = channels_;
    const float threshold = p_.thresholdDb * kLog2PerDb;
    const float aA = attackCoef_, aR = releaseCoef_, slope = slope_;
    const int mask = p_.channels;
    float y1 = peakState_, yl = smoothState_;
    for (unsigned i = 0; i < frames; i++, s += nc) {
        float peak = 0.0f;
        for (unsigned c = 0; c < nc; c++) {
            if (!ChannelSelected(mask, c)) continue;
            float a = s[c] < 0 ? -s[c] : s[c];
            if (a > peak) peak = a;
        }
        // Wanted reduction, in log2 units, above the threshold.
        float over = peak > 1e-9f ? FastLog2(peak) - threshold : -1.0f;
        float xl = over > 0.0f ? over * slope : 0.0f;
        // Peak stage holds the reduction and lets it go with the release; the attack
        // stage then eases into it.
        y1 = std::max(xl, aR * y1 + (1.0f - aR) * xl);
        yl = aA * yl + (1.0f - aA) * y1;
        float g = FastExp2(-yl) * makeup_;
        for (unsigned c = 0; c < nc; c++)
            if (ChannelSelected(mask, c)) s[c] *= g;
    }
    peakState_ = y1;
    smoothState_ = yl;
}

}  // namespace fxdsp
