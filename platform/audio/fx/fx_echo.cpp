// The feedback echo.
#include "platform/audio/fx/fx_echo.h"
#include <algorithm>

namespace fxdsp {

// Zero rate or channel count falls back to 44100 Hz or one channel. The line holds
// kMaxDelaySeconds plus one frame, e.g. 264601 frames at 44100 Hz, so the longest delay still
// leaves the read slot apart from the write slot.
Echo::Echo(unsigned sampleRate, unsigned channels)
    : rate_(sampleRate ? sampleRate : 44100), channels_(channels ? channels : 1) {
    capacity_ = (unsigned)(kMaxDelaySeconds * rate_) + 1;
    line_.assign((size_t)capacity_ * channels_, 0.0f);
    Apply(p_);
}

void Echo::Apply(const EchoParams& p) {
    p_ = p;
    float d = std::min(kMaxDelaySeconds, std::max(0.0f, p.delay));
    // Rounds to whole frames, e.g. 0.3 s at 44100 Hz gives 13230. The clamp to 1 .. capacity - 1
    // keeps the read slot off the slot being written.
    delay_ = std::max(1u, std::min(capacity_ - 1, (unsigned)(d * rate_ + 0.5f)));
    p_.feedback = std::min(0.999f, std::max(-0.999f, p.feedback));
}

void Echo::Reset() {
    std::fill(line_.begin(), line_.end(), 0.0f);
}

void Echo::Process(float* s, unsigned frames) {
    EchoParams np;
    if (box_.Take(np)) Apply(np);
    DenormalGuard guard;
    const unsigned nc = channels_;
    const float dry = p_.dry, wet = p_.wet, fb = p_.feedback;
    const bool cross = p_.stereo && nc >= 2;
    bool sel[32];
    for (unsigned c = 0; c < nc && c < 32; c++) sel[c] = ChannelSelected(p_.channels, c);
    float* line = line_.data();
    for (unsigned i = 0; i < frames; i++, s += nc) {
        // Wraps backwards, e.g. pos 5, delay 10, capacity 100 reads slot 95.
        unsigned rd = pos_ >= delay_ ? pos_ - delay_ : pos_ + capacity_ - delay_;
        float* w = line + (size_t)pos_ * nc;
        const float* r = line + (size_t)rd * nc;
        for (unsigned c = 0; c < nc; c++) {
            // Unselected channels pass through untouched, and their line is left unwritten.
            if (c < 32 && !sel[c]) continue;
            float in = s[c];
            float delayed = r[c];
            // In stereo mode the line of one side feeds back into the other.
            unsigned other = cross ? ((c ^ 1u) < nc ? (c ^ 1u) : c) : c;
            w[c] = in + r[other] * fb;
            s[c] = in * dry + delayed * wet;
        }
        if (++pos_ >= capacity_) pos_ = 0;
    }
}

}  // namespace fxdsp
