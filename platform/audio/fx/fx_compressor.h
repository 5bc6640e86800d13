// A feed-forward compressor: the level of the loudest channel, in decibels, sets a
// gain reduction above the threshold by the ratio, smoothed with attack and release.
#pragma once
#include "platform/audio/fx/fx_common.h"

namespace fxdsp {

struct CompressorParams {
    float gainDb = 0.0f;       // make-up gain, -60..60
    float thresholdDb = -15.0f;// -60..0
    float ratio = 3.0f;        // >= 1
    float attackMs = 10.0f;    // 0.01..1000
    float releaseMs = 200.0f;  // 0.01..5000
    int channels = -1;
};

class Compressor {
public:
    Compressor(unsigned sampleRate, unsigned channels);
    void SetParams(const CompressorParams& p) { box_.Post(p); }
    CompressorParams Params() { return box_.Last(); }
    void Process(float* samples, unsigned frames);
    void Reset() { peakState_ = smoothState_ = 0.0f; }

private:
    void Apply(const CompressorParams& p);
    unsigned rate_, channels_;
    CompressorParams p_;
    float attackCoef_ = 0, releaseCoef_ = 0, slope_ = 0, makeup_ = 1;
    float peakState_ = 0;   // gain reduction (log2 units) held by the release stage
    float smoothState_ = 0; // after the attack stage
    ParamMailbox<CompressorParams> box_;
};

}  // namespace fxdsp
