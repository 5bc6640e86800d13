// The volume effect and the peaking equaliser.
#include "platform/audio/fx/fx_gain_eq.h"
#include <algorithm>

namespace fxdsp {

void Volume::Process(float* s, unsigned frames) {
    VolumeParams np;
    // A parameter set posted since the last block replaces p_ here, on the audio side; without
    // one, the previous values stay in force.
    if (box_.Take(np)) p_ = np;
    const unsigned nc = channels_;
    const float g = p_.volume;
    // Unity gain leaves the buffer untouched, so the default volume costs nothing per block.
    if (g == 1.0f) return;
    // The mask -1 selects every channel, so the interleaved buffer is scaled as one flat run of
    // frames*nc samples.
    if (p_.channels == -1) {
        for (unsigned i = 0, n = frames * nc; i < n; i++) s[i] *= g;
        return;
    }
    for (unsigned c = 0; c < nc; c++) {
        if (!ChannelSelected(p_.channels, c)) continue;
        // Samples are interleaved: frame i of channel c sits at index i*nc+c.
        for (unsigned i = 0; i < frames; i++) s[i * nc + c] *= g;
    }
}

PeakEq::PeakEq(unsigned sampleRate, unsigned channels)
    : rate_(sampleRate ? sampleRate : 44100),
      channels_(channels ? channels : 1u) {}

bool PeakEq::SetBand(const PeakEqBand& b) {
    // A band number out of range changes neither config_ nor the mailbox.
    if (b.band < 0 || b.band >= kMaxBands) return false;
    config_.bands[b.band] = b;
    config_.used[b.band] = true;
    // The whole configuration is posted, so the audio side receives every used band together, not
    // only the one just changed.
    box_.Post(config_);
    return true;
}

PeakEqBand PeakEq::Band(int band) {
    Config c = box_.Last();
    if (band >= 0 && band < kMaxBands && c.used[band]) return c.bands[band];
    return c.bands[0];
}

void PeakEq::Apply(const Config& c) {
    live_ = c;
    // active_ is rebuilt from scratch on each apply, so bands never marked used stay out of
    // Process entirely.
    activeCount_ = 0;
    for (int k = 0; k < kMaxBands; k++) {
        if (!c.used[k]) continue;
        const PeakEqBand& b = c.bands[k];
        // RBJ cookbook peaking filter.
        float f0 = std::min(0.49f * rate_, std::max(1.0f, b.center));
        // A is the square root of the linear peak gain: gainDb 6 gives 10^(6/40) ≈ 1.413, and the
        // peak reaches A² ≈ 2.
        float A = std::pow(10.0f, b.gainDb / 40.0f);
        // f0 was clamped to 1 Hz .. 0.49*rate, so at 48000 Hz a centre of 30000 becomes 23520 and
        // w0 stays below pi.
        float w0 = 2.0f * 3.14159265f * f0 / rate_;
        float sn = std::sin(w0), cs = std::cos(w0);
        float alpha;
        // A positive q sets the width directly; q 0 falls back to the bandwidth in octaves,
        // floored at 0.01.
        if (b.q > 0.0f) {
            alpha = sn / (2.0f * b.q);
        } else {
            float bw = std::max(0.01f, b.bandwidth);
            alpha = sn * std::sinh(0.34657359f * bw * w0 / sn);   // ln(2)/2 = 0.3466
        }
        float a0 = 1.0f + alpha / A;
        // Every coefficient is divided by a0 so the denominator's leading term is 1; in a peaking
        // filter b1 and a1 are equal.
        coef_[k] = {(1.0f + alpha * A) / a0, (-2.0f * cs) / a0, (1.0f - alpha * A) / a0,
                    (-2.0f * cs) / a0, (1.0f - alpha / A) / a0};
        active_[activeCount_++] = k;
    }
}

void PeakEq::Reset() {
    for (int k = 0; k < kMaxBands; k++)
        for (unsigned j = 0; j < kMaxChannels; j++) z1_[k][j] = z2_[k][j] = 0.0f;
}

void PeakEq::Process(float* s, unsigned frames) {
    Config nc;
    if (box_.Take(nc)) Apply(nc);
    DenormalGuard guard;
    const unsigned ch = channels_;
    // Channels past kMaxChannels have no state slots and pass through unfiltered, while the stride
    // stays ch.
    const unsigned filtered = std::min(ch, kMaxChannels);
    for (int n = 0; n < activeCount_; n++) {
        int k = active_[n];
        const Coef c = coef_[k];
        int mask = live_.bands[k].channels;
        unsigned first = 0;
        // The paired path runs only when channels 0 and 1 are both selected; otherwise each goes
        // through the per-channel loop below.
        if (filtered >= 2 && ChannelSelected(mask, 0) && ChannelSelected(mask, 1)) {
            // A stereo pair in one pass: the two recursions overlap instead of each
            // waiting on its own previous sample.
            float l1 = z1_[k][0], l2 = z2_[k][0], r1 = z1_[k][1], r2 = z2_[k][1];
            float* p = s;
            for (unsigned i = 0; i < frames; i++, p += ch) {
                float xl = p[0], xr = p[1];
                float yl = c.b0 * xl + l1, yr = c.b0 * xr + r1;
                l1 = c.b1 * xl - c.a1 * yl + l2;
                r1 = c.b1 * xr - c.a1 * yr + r2;
                l2 = c.b2 * xl - c.a2 * yl;
                r2 = c.b2 * xr - c.a2 * yr;
                p[0] = yl;
                p[1] = yr;
            }
            // The state is written back so the next block continues the recursion without a click.
            z1_[k][0] = l1, z2_[k][0] = l2, z1_[k][1] = r1, z2_[k][1] = r2;
            first = 2;
        }
        // This starts at 2 when the pair was already filtered, so no channel is processed twice.
        for (unsigned j = first; j < filtered; j++) {
            if (!ChannelSelected(mask, j)) continue;
            // Transposed direct form II.
            float z1 = z1_[k][j], z2 = z2_[k][j];
            float* p = s + j;
            for (unsigned i = 0; i < frames; i++, p += ch) {
                float x = *p;
                float y = c.b0 * x + z1;
                z1 = c.b1 * x - c.a1 * y + z2;
                z2 = c.b2 * x - c.a2 * y;
                *p = y;
            }
            z1_[k][j] = z1;
            z2_[k][j] = z2;
        }
    }
}

}  // namespace fxdsp
