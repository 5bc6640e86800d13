// A Freeverb-style reverb: parallel damped combs into series allpasses.
#include "platform/audio/fx_freeverb.h"

namespace fxdsp {

namespace {
const int kCombTuning[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int kAllpassTuning[4] = {556, 441, 341, 225};
const int kStereoSpread = 23;
const float kFixedGain = 0.015f;
const float kAllpassFeedback = 0.5f;
}

Freeverb::Freeverb(unsigned sampleRate, unsigned channels) : channels_(channels ? channels : 1) {
    double scale = sampleRate / 44100.0;
    auto len = [&](int n, unsigned ch) {
        int l = (int)((n + ((ch & 1) ? kStereoSpread : 0)) * scale);
        return l < 1 ? 1 : l;
    };
    size_t total = 0;
    for (unsigned ch = 0; ch < channels_; ch++) {
        for (int t : kCombTuning) total += len(t, ch);
        for (int t : kAllpassTuning) total += len(t, ch);
    }
    memory_.assign(total, 0.0f);
    banks_.resize(channels_);
    float* m = memory_.data();
    for (unsigned ch = 0; ch < channels_; ch++) {
        Bank& b = banks_[ch];
        for (int i = 0; i < 8; i++) {
            b.comb[i] = {m, len(kCombTuning[i], ch), 0, 0.0f};
            m += b.comb[i].size;
        }
        for (int i = 0; i < 4; i++) {
            b.ap[i] = {m, len(kAllpassTuning[i], ch), 0};
            m += b.ap[i].size;
        }
    }
    Apply(p_);
}

void Freeverb::Reset() {
    std::fill(memory_.begin(), memory_.end(), 0.0f);
    for (Bank& b : banks_)
        for (Comb& c : b.comb) c.store = 0.0f;
}

void Freeverb::Apply(const FreeverbParams& p) {
    p_ = p;
    float room = p.roomSize < 0 ? 0 : (p.roomSize > 1 ? 1 : p.roomSize);
    float damp = p.damp < 0 ? 0 : (p.damp > 1 ? 1 : p.damp);
    float width = p.width < 0 ? 0 : (p.width > 1 ? 1 : p.width);
    if (p.mode == 1) {
        feedback_ = 1.0f;
        damp1_ = 0.0f;
        inGain_ = 0.0f;
    } else {
        feedback_ = room * 0.28f + 0.7f;
        damp1_ = damp * 0.4f;
        inGain_ = kFixedGain;
    }
    damp2_ = 1.0f - damp1_;
    wet1_ = p.wet * (width / 2 + 0.5f);
    wet2_ = p.wet * ((1 - width) / 2);
}

inline float Freeverb::RunBank(Bank& b, float input) {
    float out = 0.0f;
    for (Comb& c : b.comb) {
        float y = c.buf[c.pos];
        c.store = y * damp2_ + c.store * damp1_;
        c.buf[c.pos] = input + c.store * feedback_;
        if (++c.pos >= c.size) c.pos = 0;
        out += y;
    }
    for (Allpass& a : b.ap) {
        float bufout = a.buf[a.pos];
        float y = bufout - out;
        a.buf[a.pos] = out + bufout * kAllpassFeedback;
        if (++a.pos >= a.size) a.pos = 0;
        out = y;
    }
    return out;
}

void Freeverb::Process(float* s, unsigned frames) {
    FreeverbParams np;
    if (box_.Take(np)) Apply(np);
    DenormalGuard guard;
    const unsigned nc = channels_;
    // Channels go in pairs (left/right); an odd last channel runs alone.
    for (unsigned c0 = 0; c0 < nc; c0 += 2) {
        bool pair = c0 + 1 < nc;
        bool use0 = ChannelSelected(p_.channels, c0);
        bool use1 = pair && ChannelSelected(p_.channels, c0 + 1);
        if (!use0 && !use1) continue;
        Bank& b0 = banks_[c0];
        Bank* b1 = pair ? &banks_[c0 + 1] : nullptr;
        float* f = s + c0;
        for (unsigned i = 0; i < frames; i++, f += nc) {
            float inL = f[0];
            float inR = pair ? f[1] : inL;
            float input = (inL + inR) * inGain_ * (pair ? 1.0f : 2.0f);
            float outL = RunBank(b0, input);
            if (pair) {
                float outR = RunBank(*b1, input);
                if (use0) f[0] = outL * wet1_ + outR * wet2_ + inL * p_.dry;
                if (use1) f[1] = outR * wet1_ + outL * wet2_ + inR * p_.dry;
            } else {
                f[0] = outL * (wet1_ + wet2_) + inL * p_.dry;
            }
        }
    }
}

}  // namespace fxdsp
