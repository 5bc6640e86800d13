// The attack finder: 64-sample blocks of the first difference's energy, each against
// the loudest of the 24 before it (35 ms at 44.1 kHz), so the pulses of a low note or a
// chord, each as sharp as an attack, do not count while they repeat.
#include "platform/stretch/onsets.h"
#include <algorithm>

void OnsetFinder::Reset(int channels)
{
    last_.assign(std::max(0, channels), 0.0f);
    energy_ = sharpest_ = 0;
    filled_ = 0;
    sharpestAt_ = 0;
    std::fill(history_, history_ + kHistory, 0.0);
    next_ = quiet_ = 0;
}

void OnsetFinder::Feed(const float* const* in, int n, int64_t at, std::vector<int64_t>& onsets)
{
    const int channels = int(last_.size());
    for (int i = 0; i < n; ++i) {
        double e = 0;
        for (int c = 0; c < channels; ++c) {
            float d = in[c][i] - last_[c];
            last_[c] = in[c][i];
            e += double(d) * d;
        }
        energy_ += e;
        if (e > sharpest_) sharpest_ = e, sharpestAt_ = at + i;
        if (++filled_ < kBlock) continue;
        double before = 0;
        for (double h : history_) before = std::max(before, h);
        // Six times the energy of the moments before (8 dB), and not too faint to hear.
        if (quiet_ > 0) --quiet_;
        else if (energy_ > 6 * before && energy_ > kBlock * 1e-6 * channels) {
            onsets.push_back(sharpestAt_);
            quiet_ = 12;
        }
        history_[next_] = energy_;
        next_ = (next_ + 1) % kHistory;
        energy_ = sharpest_ = 0;
        filled_ = 0;
    }
}
