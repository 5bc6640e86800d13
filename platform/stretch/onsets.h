// Finds attacks in the input as it arrives: a sudden rise of its high-passed energy
// over the moments before, on all channels together.
#pragma once
#include <cstdint>
#include <vector>

class OnsetFinder {
public:
    void Reset(int channels);
    // Feeds n frames that start at absolute input position `at`; appends the position
    // of each attack found (its sharpest sample) to `onsets`.
    void Feed(const float* const* in, int n, int64_t at, std::vector<int64_t>& onsets);

private:
    static const int kBlock = 64, kHistory = 24;
    std::vector<float> last_;          // each channel's previous sample
    double energy_ = 0, sharpest_ = 0;  // the block in progress
    int filled_ = 0;
    int64_t sharpestAt_ = 0;
    double history_[kHistory] = {};    // the energies of the blocks before
    int next_ = 0, quiet_ = 0;         // quiet_: blocks left before another attack counts
};
