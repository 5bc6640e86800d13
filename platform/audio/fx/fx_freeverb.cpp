// A Freeverb-style reverb: parallel damped combs into series allpasses.
#include "platform/audio/fx/fx_freeverb.h"
#include <algorithm>
#include <immintrin.h>
#include "dsp/spectrum_kernels.h"

namespace fxdsp {

namespace {
// Delay lengths in samples at 44.1 kHz, rescaled to the real rate by the constructor. Odd channels
// add kStereoSpread, so a pair's two banks decorrelate.
const int kCombTuning[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int kAllpassTuning[4] = {556, 441, 341, 225};
const int kStereoSpread = 23;
const float kFixedGain = 0.015f;
const float kAllpassFeedback = 0.5f;
// Bounds the stack buffers of the wide path in Process. block_ can only be smaller.
const unsigned kWideBlock = 128;
}

Freeverb::Freeverb(unsigned sampleRate, unsigned channels) : channels_(channels ? channels : 1) {
    double scale = sampleRate / 44100.0;
    auto len = [&](int n, unsigned ch) {
        // At 48000 Hz, comb 1116 on channel 1 becomes (1116 + 23) * 1.0884, truncated to 1239.
        int l = (int)((n + ((ch & 1) ? kStereoSpread : 0)) * scale);
        return l < 1 ? 1 : l;
    };
    size_t total = 0;
    // Every line of every bank shares one allocation, sized first and then carved below in the
    // same order.
    for (unsigned ch = 0; ch < channels_; ch++) {
        for (int t : kCombTuning) total += len(t, ch);
        for (int t : kAllpassTuning) total += len(t, ch);
    }
    memory_.assign(total, 0.0f);
    block_ = kWideBlock;
    // The wide path needs runs no longer than the shortest line, so that no sample written in a
    // run is read back within it. On channel 0 the shortest line is the 225-sample allpass. At
    // 8000 Hz that line is 40 samples, so blocks shrink from 128 to 40.
    for (int t : kAllpassTuning) block_ = std::min<unsigned>(block_, len(t, 0));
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
    // Freeze: unit feedback, no damping and no new input, so the combs recirculate what they hold.
    if (p.mode == 1) {
        feedback_ = 1.0f;
        damp1_ = 0.0f;
        inGain_ = 0.0f;
    } else {
        // Room size 0 .. 1 maps to comb feedback 0.7 .. 0.98.
        feedback_ = room * 0.28f + 0.7f;
        damp1_ = damp * 0.4f;
        inGain_ = kFixedGain;
    }
    damp2_ = 1.0f - damp1_;
    // Width 1 gives wet1 = wet and wet2 = 0, with no crossfeed. Width 0 gives both wet / 2, so
    // both sides get the same mix.
    wet1_ = p.wet * (width / 2 + 0.5f);
    wet2_ = p.wet * ((1 - width) / 2);
}

inline float Freeverb::RunBank(Bank& b, float input, float feedback, float damp1, float damp2) {
    // The coefficients come in as values: as members, every store into a delay line
    // (a float that might be one of them) would have them read again.
    float out = 0.0f;
    for (Comb& c : b.comb) {
        float y = c.buf[c.pos];
        // Damping low-pass: the current output weighted by damp2, plus the last stored value
        // weighted by damp1.
        float store = y * damp2 + c.store * damp1;
        c.store = store;
        c.buf[c.pos] = input + store * feedback;
        if (++c.pos >= c.size) c.pos = 0;
        out += y;
    }
    for (Allpass& a : b.ap) {
        float bufout = a.buf[a.pos];
        // Allpass stage: the output is the delayed sample minus the input, and the line gets the
        // input plus half the delayed sample.
        float y = bufout - out;
        a.buf[a.pos] = out + bufout * kAllpassFeedback;
        if (++a.pos >= a.size) a.pos = 0;
        out = y;
    }
    return out;
}

// A comb's damping is a one-pole filter, store[t] = damp2 * y[t] + damp1 * store[t - 1]:
// eight steps of it at once are a lower-triangular matrix of powers of damp1 times the
// eight inputs, plus the powers times the store before them. Within a run no longer
// than the shortest delay line, every sample a line gives was written before the run,
// so each line is read, filtered and written a run at a time.
__attribute__((target("avx2,fma"))) void Freeverb::RunBankWide(Bank& b, const float* input, float* out,
                                                               unsigned frames) {
    const float damp1 = damp1_, damp2 = damp2_, feedback = feedback_;
    alignas(32) float columns[8][8], carry[8];
    // columns[j][i] is damp2 * damp1^(i - j) for i >= j, and 0 above the diagonal. It is the
    // weight of line sample j in filtered output i.
    for (int j = 0; j < 8; j++) {
        float power = damp2;
        for (int i = 0; i < 8; i++) {
            columns[j][i] = i < j ? 0.0f : power;
            if (i >= j) power *= damp1;
        }
    }
    float power = damp1;
    // carry[i] = damp1^(i + 1) is the weight of the store from before the eight.
    for (int i = 0; i < 8; i++, power *= damp1) carry[i] = power;
    __m256 col[8];
    for (int j = 0; j < 8; j++) col[j] = _mm256_load_ps(columns[j]);
    const __m256 carries = _mm256_load_ps(carry), fb = _mm256_set1_ps(feedback);
    const __m256i last = _mm256_set1_epi32(7);
    std::fill(out, out + frames, 0.0f);
    for (Comb& c : b.comb) {
        float store = c.store;
        for (unsigned done = 0; done < frames;) {
            // A run stops at the end of the line, so the line can be addressed contiguously from
            // line.
            unsigned run = std::min<unsigned>(frames - done, c.size - c.pos);
            float* line = c.buf + c.pos;
            const float* in = input + done;
            float* o = out + done;
            unsigned t = 0;
            __m256 previous = _mm256_set1_ps(store);
            for (; t + 8 <= run; t += 8) {
                __m256 y = _mm256_loadu_ps(line + t);
                __m256 a = _mm256_mul_ps(_mm256_broadcast_ss(line + t), col[0]);
                __m256 d = _mm256_mul_ps(_mm256_broadcast_ss(line + t + 1), col[1]);
                a = _mm256_fmadd_ps(_mm256_broadcast_ss(line + t + 2), col[2], a);
                d = _mm256_fmadd_ps(_mm256_broadcast_ss(line + t + 3), col[3], d);
                a = _mm256_fmadd_ps(_mm256_broadcast_ss(line + t + 4), col[4], a);
                d = _mm256_fmadd_ps(_mm256_broadcast_ss(line + t + 5), col[5], d);
                a = _mm256_fmadd_ps(_mm256_broadcast_ss(line + t + 6), col[6], a);
                d = _mm256_fmadd_ps(_mm256_broadcast_ss(line + t + 7), col[7], d);
                __m256 filtered = _mm256_fmadd_ps(previous, carries, _mm256_add_ps(a, d));
                // Lane 7, the last filtered value, is broadcast as the prior store for the next
                // eight.
                previous = _mm256_permutevar8x32_ps(filtered, last);
                // The comb output is the line sample read before this step overwrites it, as in
                // the scalar RunBank.
                _mm256_storeu_ps(o + t, _mm256_add_ps(_mm256_loadu_ps(o + t), y));
                _mm256_storeu_ps(line + t, _mm256_fmadd_ps(filtered, fb, _mm256_loadu_ps(in + t)));
            }
            // Lane 0 holds the last store, for the scalar tail and for the next run.
            store = _mm256_cvtss_f32(previous);
            for (; t < run; t++) {
                float y = line[t];
                store = y * damp2 + store * damp1;
                line[t] = in[t] + store * feedback;
                o[t] += y;
            }
            c.pos += run;
            if (c.pos >= c.size) c.pos = 0;
            done += run;
        }
        c.store = store;
    }
    const __m256 half = _mm256_set1_ps(kAllpassFeedback);
    for (Allpass& a : b.ap) {
        for (unsigned done = 0; done < frames;) {
            unsigned run = std::min<unsigned>(frames - done, a.size - a.pos);
            float* line = a.buf + a.pos;
            float* o = out + done;
            unsigned t = 0;
            for (; t + 8 <= run; t += 8) {
                __m256 x = _mm256_loadu_ps(o + t), bufout = _mm256_loadu_ps(line + t);
                // Valid as whole vectors because a run never reaches a slot that this run writes.
                _mm256_storeu_ps(line + t, _mm256_fmadd_ps(bufout, half, x));
                _mm256_storeu_ps(o + t, _mm256_sub_ps(bufout, x));
            }
            for (; t < run; t++) {
                float bufout = line[t], x = o[t];
                line[t] = x + bufout * kAllpassFeedback;
                o[t] = bufout - x;
            }
            a.pos += run;
            if (a.pos >= a.size) a.pos = 0;
            done += run;
        }
    }
}

void Freeverb::Process(float* s, unsigned frames) {
    FreeverbParams np;
    if (box_.Take(np)) Apply(np);
    DenormalGuard guard;
    const unsigned nc = channels_;
    // Channels go in pairs (left/right); an odd last channel runs alone.
    for (unsigned c0 = 0; c0 < nc; c0 += 2) {
        // A lone last channel has no partner bank and takes its own signal as both sides.
        bool pair = c0 + 1 < nc;
        bool use0 = ChannelSelected(p_.channels, c0);
        bool use1 = pair && ChannelSelected(p_.channels, c0 + 1);
        if (!use0 && !use1) continue;
        Bank& b0 = banks_[c0];
        Bank* b1 = pair ? &banks_[c0 + 1] : nullptr;
        float* f = s + c0;
        const float feedback = feedback_, damp1 = damp1_, damp2 = damp2_, inGain = inGain_;
        const float wet1 = wet1_, wet2 = wet2_, dry = p_.dry;
        // Both branches compute the same mix. The first processes block_ frames at a time with the
        // AVX2 kernels.
        if (WideKernelsInUse()) {
            float input[kWideBlock], outL[kWideBlock], outR[kWideBlock];
            for (unsigned at = 0; at < frames; at += block_) {
                unsigned n = std::min(block_, frames - at);
                float* g = f + at * nc;
                for (unsigned i = 0; i < n; i++)
                    input[i] = pair ? (g[i * nc] + g[i * nc + 1]) * inGain : (g[i * nc] + g[i * nc]) * inGain * 2.0f;
                // Both banks take the same summed input. Their outputs differ only through the
                // spread line lengths.
                RunBankWide(b0, input, outL, n);
                if (pair) RunBankWide(*b1, input, outR, n);
                for (unsigned i = 0; i < n; i++, g += nc) {
                    if (pair) {
                        float inL = g[0], inR = g[1];
                        // An unselected side keeps its input, but its bank still runs, so its tail
                        // stays continuous.
                        if (use0) g[0] = outL[i] * wet1 + outR[i] * wet2 + inL * dry;
                        if (use1) g[1] = outR[i] * wet1 + outL[i] * wet2 + inR * dry;
                    } else {
                        // wet1 + wet2 always equals wet, e.g. wet 1 at any width. A lone channel
                        // gets the full reverb level whatever the width.
                        g[0] = outL[i] * (wet1 + wet2) + g[0] * dry;
                    }
                }
            }
            continue;
        }
        for (unsigned i = 0; i < frames; i++, f += nc) {
            float inL = f[0];
            float inR = pair ? f[1] : inL;
            float input = (inL + inR) * inGain * (pair ? 1.0f : 2.0f);
            // The coefficients are copied to locals above and passed by value, so RunBank never
            // rereads members.
            float outL = RunBank(b0, input, feedback, damp1, damp2);
            if (pair) {
                float outR = RunBank(*b1, input, feedback, damp1, damp2);
                if (use0) f[0] = outL * wet1 + outR * wet2 + inL * dry;
                if (use1) f[1] = outR * wet1 + outL * wet2 + inR * dry;
            } else {
                f[0] = outL * (wet1 + wet2) + inL * dry;
            }
        }
    }
}

}  // namespace fxdsp
