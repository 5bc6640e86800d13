// A Freeverb-style reverb: parallel damped combs into series allpasses.
#include "platform/audio/fx_freeverb.h"

namespace fxdsp {

namespace {
// Delay lengths in samples at 44.1 kHz, scaled to the real rate; odd channels add kStereoSpread so
// paired channels decorrelate, e.g. at 48000 Hz the first comb is 1214 samples on channel 0 and
// 1239 on channel 1.
const int kCombTuning[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int kAllpassTuning[4] = {556, 441, 341, 225};
const int kStereoSpread = 23;
const float kFixedGain = 0.015f;
const float kAllpassFeedback = 0.5f;
}

// All delay lines share one zeroed buffer, and every comb and allpass keeps a raw pointer into it,
// so memory_ must not be resized after construction.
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

// Clears every delay line and comb filter state; the read positions are kept.
void Freeverb::Reset() {
    std::fill(memory_.begin(), memory_.end(), 0.0f);
    for (Bank& b : banks_)
        for (Comb& c : b.comb) c.store = 0.0f;
}

// Clamps room, damp and width to 0..1, e.g. room 0.5 gives feedback 0.84 and damp 0.5 gives damp1
// 0.2; mode 1 sets feedback 1, no damping and no input, so the current tail circulates without
// decaying.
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
    // Width 1 gives wet1 = wet and wet2 = 0 (no cross-feed); width 0 gives both wet/2, a mono mix.
    wet1_ = p.wet * (width / 2 + 0.5f);
    wet2_ = p.wet * ((1 - width) / 2);
}

// Eight parallel combs, each with a one-pole lowpass in its feedback path, are summed and then
// sent through four allpasses in series.
inline float Freeverb::RunBank(Bank& b, float input, float feedback, float damp1, float damp2) {
    // The coefficients come in as values: as members, every store into a delay line
    // (a float that might be one of them) would have them read again.
    float out = 0.0f;
    for (Comb& c : b.comb) {
        float y = c.buf[c.pos];
        float store = y * damp2 + c.store * damp1;
        c.store = store;
        c.buf[c.pos] = input + store * feedback;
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
    // New parameters are taken only at the start of a block, so a change never lands mid-block.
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
        const float feedback = feedback_, damp1 = damp1_, damp2 = damp2_, inGain = inGain_;
        const float wet1 = wet1_, wet2 = wet2_, dry = p_.dry;
        for (unsigned i = 0; i < frames; i++, f += nc) {
            float inL = f[0];
            float inR = pair ? f[1] : inL;
            // The input is a mono sum; a lone channel is doubled to match the level of a pair's
            // sum.
            float input = (inL + inR) * inGain * (pair ? 1.0f : 2.0f);
            float outL = RunBank(b0, input, feedback, damp1, damp2);
            if (pair) {
                float outR = RunBank(*b1, input, feedback, damp1, damp2);
                // A channel left out of the mask keeps its dry sample, though both banks still run
                // so the selected channel's cross-feed stays intact.
                if (use0) f[0] = outL * wet1 + outR * wet2 + inL * dry;
                if (use1) f[1] = outR * wet1 + outL * wet2 + inR * dry;
            } else {
                // A lone channel receives both wet parts, the same total as a pair at width 0.
                f[0] = outL * (wet1 + wet2) + inL * dry;
            }
        }
    }
}

}  // namespace fxdsp
