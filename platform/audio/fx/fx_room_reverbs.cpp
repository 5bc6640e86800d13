// The DX8-style and I3DL2-style room reverbs.
#include "platform/audio/fx/fx_room_reverbs.h"
#include <algorithm>
#include <cmath>

namespace fxdsp {

namespace {
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Converts millibels to linear amplitude: -1000 mB is -10 dB, giving 10^(-0.5) ≈ 0.316.
float MbToGain(float mb) { return std::pow(10.0f, mb / 2000.0f); }
}

Dx8Reverb::Dx8Reverb(unsigned sampleRate, unsigned channels)
    : channels_(channels ? channels : 1), fdn_(sampleRate) {
    // Applying the defaults here configures the network before the first block, since Process
    // calls Apply only when a new set has been posted.
    Apply(Dx8ReverbParams());
}

void Dx8Reverb::Apply(const Dx8ReverbParams& p) {
    // Values are clamped again to the ranges the parameter structure documents.
    inGain_ = DbToGain(Clamp(p.inGainDb, -96.0f, 0.0f));
    mix_ = DbToGain(Clamp(p.reverbMixDb, -96.0f, 0.0f));
    FdnSettings s;
    s.decaySeconds = Clamp(p.reverbTimeMs, 0.001f, 3000.0f) / 1000.0f;
    s.hfRatio = Clamp(p.hfRatio, 0.001f, 0.999f);
    s.hfReference = 5000.0f;
    s.diffusion = 0.8f;
    s.density = 0.8f;
    fdn_.Configure(s);
}

void Dx8Reverb::Process(float* s, unsigned frames) {
    Dx8ReverbParams np;
    if (box_.Take(np)) Apply(np);
    DenormalGuard guard;
    const unsigned nc = channels_;
    // Channels are summed and divided by nc, so the network gets one mono input already scaled by
    // the input gain.
    const float inScale = inGain_ / nc;
    for (unsigned i = 0; i < frames; i++, s += nc) {
        float in = 0.0f;
        for (unsigned c = 0; c < nc; c++) in += s[c];
        float l, r;
        fdn_.Tick(in * inScale, l, r);
        if (nc == 1) {
            // Mono output takes the average of the two network outputs; the reverb is added on top
            // of the dry sample, not mixed against it.
            s[0] += (l + r) * 0.5f * mix_;
        } else {
            // Even-numbered channels get the left output and odd-numbered ones the right.
            for (unsigned c = 0; c < nc; c++) s[c] += ((c & 1) ? r : l) * mix_;
        }
    }
}

I3dl2Reverb::I3dl2Reverb(unsigned sampleRate, unsigned channels)
    : rate_(sampleRate ? sampleRate : 44100), channels_(channels ? channels : 1), fdn_(rate_) {
    // Reflections up to 0.3 s, late reverb up to 0.1 s after them, plus the tap spread.
    pre_.assign((size_t)(0.45f * rate_) + 16, 0.0f);
    Apply(I3dl2ReverbParams());
}

void I3dl2Reverb::Apply(const I3dl2ReverbParams& p) {
    float refl = Clamp(p.reflectionsDelay, 0.0f, 0.3f);
    float late = Clamp(p.reverbDelay, 0.0f, 0.1f);
    float density = Clamp(p.density, 0.0f, 100.0f) / 100.0f;
    // Early reflections: a few taps spread over the pre-delay gap (or 20 ms),
    // closer together when the density is high.
    static const float kTapPos[kTaps] = {0.0f, 0.13f, 0.29f, 0.47f, 0.68f, 0.91f};
    static const float kTapSign[kTaps] = {1.0f, -0.8f, 0.7f, -0.55f, 0.45f, -0.35f};
    // Defaults traced: refl 0.007 s, late 0.011 s and density 100 give spread max(0.011, 0.02)*0.5
    // = 0.01 s, so the last tap lands at 0.007+0.91*0.01 = 0.0161 s, 710 samples at 44100 Hz.
    float spread = std::max(late, 0.02f) * (1.0f - 0.5f * density);
    // Capping at size-2 keeps every delay shorter than the line, so adding size once is enough to
    // wrap any read index.
    int maxDelay = (int)pre_.size() - 2;
    for (int t = 0; t < kTaps; t++) {
        int d = (int)((refl + kTapPos[t] * spread) * rate_);
        tapDelay_[t] = std::min(maxDelay, std::max(0, d));
        // Odd taps are louder on the right and even taps on the left, spreading the reflections
        // across the stereo pair.
        tapGainL_[t] = kTapSign[t] * ((t & 1) ? 0.6f : 1.0f);
        tapGainR_[t] = kTapSign[t] * ((t & 1) ? 1.0f : 0.6f);
    }
    // The late part starts after both delays: the defaults give (0.007+0.011)*44100 = 793 samples.
    lateDelay_ = std::min(maxDelay, (int)((refl + late) * rate_));
    float room = MbToGain(Clamp((float)p.room, -10000.0f, 0.0f));
    earlyGain_ = room * MbToGain(Clamp((float)p.reflections, -10000.0f, 1000.0f)) * 0.5f;
    lateGain_ = room * MbToGain(Clamp((float)p.reverb, -10000.0f, 2000.0f));
    // Room high-frequency level: a one-pole low-pass whose gain at hfReference is roomHF.
    float fref = Clamp(p.hfReference, 20.0f, 0.45f * rate_);
    // The default roomHF of -100 mB gives r ≈ 0.891.
    float r = MbToGain(Clamp((float)p.roomHF, -10000.0f, 0.0f));
    float cw = std::cos(2.0f * 3.14159265f * fref / rate_);
    float a = 0.0f;
    // A level within 0.9999 of unity leaves a at 0, so the filter passes its input unchanged.
    if (r < 0.9999f) {
        // Setting the one-pole's squared gain (1-a)²/(1-2a·cos w+a²) equal to r² gives A·a²+B·a+A
        // = 0; its roots multiply to 1, so the smaller one, taken with the minus sign, lies in
        // 0..1.
        float r2 = r * r, A = 1 - r2, B = -2 + 2 * r2 * cw;
        float disc = std::max(0.0f, B * B - 4 * A * A);
        a = Clamp((-B - std::sqrt(disc)) / (2 * A), 0.0f, 0.999f);
    }
    hfCoef_ = a;
    FdnSettings s;
    s.decaySeconds = Clamp(p.decayTime, 0.1f, 20.0f);
    s.hfRatio = Clamp(p.decayHFRatio, 0.1f, 2.0f);
    s.hfReference = fref;
    s.diffusion = Clamp(p.diffusion, 0.0f, 100.0f) / 100.0f;
    s.density = density;
    fdn_.Configure(s);
}

void I3dl2Reverb::Reset() {
    fdn_.Reset();
    // Clearing pre_ along with the network keeps old reflections from sounding after a reset;
    // prePos_ can stay where it is since every slot is zero.
    std::fill(pre_.begin(), pre_.end(), 0.0f);
    hfState_ = 0.0f;
}

void I3dl2Reverb::Process(float* s, unsigned frames) {
    I3dl2ReverbParams np;
    if (box_.Take(np)) Apply(np);
    DenormalGuard guard;
    const unsigned nc = channels_;
    const int size = (int)pre_.size();
    const float inScale = 1.0f / nc;
    for (unsigned i = 0; i < frames; i++, s += nc) {
        float in = 0.0f;
        for (unsigned c = 0; c < nc; c++) in += s[c];
        in *= inScale;
        // One-pole low-pass for the room's high-frequency level; with hfCoef_ 0 it copies the
        // input.
        hfState_ = (1.0f - hfCoef_) * in + hfCoef_ * hfState_;
        // The sample is written before the taps read, so a tap delay of 0 reads this frame's own
        // sample.
        pre_[prePos_] = hfState_;
        float eL = 0.0f, eR = 0.0f;
        for (int t = 0; t < kTaps; t++) {
            int idx = prePos_ - tapDelay_[t];
            if (idx < 0) idx += size;
            float v = pre_[idx];
            eL += v * tapGainL_[t];
            eR += v * tapGainR_[t];
        }
        int li = prePos_ - lateDelay_;
        if (li < 0) li += size;
        float lL, lR;
        fdn_.Tick(pre_[li], lL, lR);
        // The position advances only after all reads, so taps and the late part measure their
        // delays from the same slot.
        if (++prePos_ >= size) prePos_ = 0;
        // The wet signal is added to the dry samples already in the buffer.
        float outL = eL * earlyGain_ + lL * lateGain_;
        float outR = eR * earlyGain_ + lR * lateGain_;
        if (nc == 1) {
            s[0] += (outL + outR) * 0.5f;
        } else {
            for (unsigned c = 0; c < nc; c++) s[c] += (c & 1) ? outR : outL;
        }
    }
}

}  // namespace fxdsp
