// A feedback echo: each channel's delay line repeats the input at the delay time,
// every repeat weaker by the feedback; in stereo mode the repeats cross sides.
#pragma once
#include <vector>
#include "platform/audio/fx/fx_common.h"

namespace fxdsp {

struct EchoParams {
    float dry = 1.0f;
    float wet = 0.5f;
    float feedback = 0.5f;   // 0..<1: level of each repeat relative to the one before
    float delay = 0.3f;      // seconds
    bool stereo = false;     // repeats alternate between the two channels of a pair
    int channels = -1;
};

class Echo {
public:
    static constexpr float kMaxDelaySeconds = 6.0f;
    Echo(unsigned sampleRate, unsigned channels);
    void SetParams(const EchoParams& p) { box_.Post(p); }
    EchoParams Params() { return box_.Last(); }
    void Process(float* samples, unsigned frames);
    void Reset();

private:
    void Apply(const EchoParams& p);
    unsigned rate_, channels_;
    std::vector<float> line_;   // interleaved, capacity frames x channels
    unsigned capacity_;
    unsigned pos_ = 0;
    unsigned delay_ = 1;
    EchoParams p_;
    ParamMailbox<EchoParams> box_;
};

}  // namespace fxdsp
