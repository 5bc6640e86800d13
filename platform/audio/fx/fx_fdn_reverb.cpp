// The feedback delay network behind the DX8-style and I3DL2-style reverbs.
#include "platform/audio/fx/fx_fdn_reverb.h"
#include <algorithm>
#include <cmath>

namespace fxdsp {

namespace {
// Line lengths in milliseconds at full length; mutually prime in samples near 44.1 kHz.
const float kLineMs[8] = {29.7f, 37.1f, 41.1f, 43.7f, 47.9f, 53.3f, 59.9f, 67.1f};
const float kDiffuserMs[4] = {4.77f, 3.59f, 2.73f, 1.73f};
}

FdnReverb::FdnReverb(unsigned sampleRate) : rate_(sampleRate ? sampleRate : 44100) {
    size_t total = 0;
    int lineMax[kLines], diffLen[kDiffusers];
    for (int i = 0; i < kLines; i++) {
        lineMax[i] = (int)(kLineMs[i] * 0.001f * rate_) + 2;
        total += lineMax[i];
    }
    for (int i = 0; i < kDiffusers; i++) {
        diffLen[i] = std::max(1, (int)(kDiffuserMs[i] * 0.001f * rate_));
        total += diffLen[i];
    }
    memory_.assign(total, 0.0f);
    float* m = memory_.data();
    for (int i = 0; i < kLines; i++) {
        lines_[i] = {m, lineMax[i], lineMax[i] - 2, 0, 0.0f, 0.0f, 0.0f};
        m += lineMax[i];
    }
    for (int i = 0; i < kDiffusers; i++) {
        diff_[i] = {m, diffLen[i], 0};
        m += diffLen[i];
    }
    Configure(FdnSettings());
}

void FdnReverb::Reset() {
    std::fill(memory_.begin(), memory_.end(), 0.0f);
    for (Line& l : lines_) l.lp = 0.0f;
}

void FdnReverb::Configure(const FdnSettings& s) {
    float density = std::min(1.0f, std::max(0.0f, s.density));
    float scale = 1.0f - 0.5f * density;   // denser: shorter lines
    float t60 = std::max(0.001f, s.decaySeconds);
    float ratio = std::min(1.0f, std::max(0.001f, s.hfRatio));
    float t60hf = t60 * ratio;
    float fref = std::min(0.45f * rate_, std::max(20.0f, s.hfReference));
    // cos of the reference frequency for the one-pole magnitude condition.
    float w = 2.0f * 3.14159265f * fref / rate_;
    float cw = std::cos(w);
    for (int i = 0; i < kLines; i++) {
        Line& l = lines_[i];
        int len = std::max(8, (int)((l.size - 2) * scale));
        if (len != l.len) {
            l.len = len;
            if (l.pos >= len) l.pos = 0;
        }
        float g = std::pow(10.0f, -3.0f * len / (t60 * rate_));
        float ghf = std::pow(10.0f, -3.0f * len / (t60hf * rate_));
        // One-pole y = g(1-a)x + a y: |H| at DC is g; pick a so |H(fref)| = ghf.
        float r = ghf / g;   // wanted relative gain at fref, <= 1
        float a = 0.0f;
        if (r < 0.9999f) {
            // (1-a)^2 / (1 - 2a cw + a^2) = r^2, solved for a in [0, 1).
            float r2 = r * r;
            float A = 1.0f - r2;
            float B = -2.0f + 2.0f * r2 * cw;
            float C = 1.0f - r2;
            float disc = B * B - 4.0f * A * C;
            if (disc < 0) disc = 0;
            a = (-B - std::sqrt(disc)) / (2.0f * A);
            a = std::min(0.999f, std::max(0.0f, a));
        }
        l.g = g;
        l.a = a;
    }
    diffCoef_ = 0.75f * std::min(1.0f, std::max(0.0f, s.diffusion));
}

}  // namespace fxdsp
