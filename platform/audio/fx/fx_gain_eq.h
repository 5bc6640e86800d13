// The volume effect (a plain gain on the selected channels) and the peaking
// equaliser (up to eight RBJ peaking biquads, each addressed by its band number).
#pragma once
#include "platform/audio/fx/fx_common.h"

namespace fxdsp {

struct VolumeParams {
    int channels = -1;
    float volume = 1.0f;   // linear gain
};

class Volume {
public:
    explicit Volume(unsigned channels) : channels_(channels ? channels : 1) {}
    void SetParams(const VolumeParams& p) { box_.Post(p); }
    VolumeParams Params() { return box_.Last(); }
    void Process(float* samples, unsigned frames);
private:
    unsigned channels_;
    VolumeParams p_;
    ParamMailbox<VolumeParams> box_;
};

struct PeakEqBand {
    int band = 0;
    float bandwidth = 1.0f;  // octaves, used when q is 0
    float q = 0.0f;
    float center = 1000.0f;  // Hz
    float gainDb = 0.0f;     // -15..15
    int channels = -1;
};

class PeakEq {
public:
    static const int kMaxBands = 8;
    static const unsigned kMaxChannels = 8;
    PeakEq(unsigned sampleRate, unsigned channels);
    // Sets (and creates) the band named by band.band; false for a band number out of range.
    bool SetBand(const PeakEqBand& b);
    // The band named by band.band, or band 0 when that one was never set.
    PeakEqBand Band(int band);
    void Process(float* samples, unsigned frames);
    void Reset();

private:
    struct Config { PeakEqBand bands[kMaxBands]; bool used[kMaxBands]; };
    struct Coef { float b0, b1, b2, a1, a2; };
    void Apply(const Config& c);
    unsigned rate_, channels_;   // channels_: the stride; the first kMaxChannels are filtered
    Config config_ = {};       // control side
    Config live_ = {};         // audio side
    Coef coef_[kMaxBands] = {};
    float z1_[kMaxBands][kMaxChannels] = {}, z2_[kMaxBands][kMaxChannels] = {};
    int active_[kMaxBands] = {};
    int activeCount_ = 0;
    ParamMailbox<Config> box_;
};

}  // namespace fxdsp
