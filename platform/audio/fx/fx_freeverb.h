// A Freeverb-style reverb: eight damped feedback combs and four allpasses per
// channel, the right bank detuned for a wide stereo image.
#pragma once
#include <vector>
#include "platform/audio/fx/fx_common.h"

namespace fxdsp {

struct FreeverbParams {
    float dry = 1.0f;      // gain of the unprocessed signal
    float wet = 1.0f;      // gain of the reverb
    float roomSize = 0.5f; // 0..1, longer tail towards 1
    float damp = 0.5f;     // 0..1, high frequencies die faster towards 1
    float width = 1.0f;    // 0..1 stereo width of the reverb
    int mode = 0;          // 1 = freeze: the tail sustains and takes no new input
    int channels = -1;     // channel mask
};

class Freeverb {
public:
    Freeverb(unsigned sampleRate, unsigned channels);
    void SetParams(const FreeverbParams& p) { box_.Post(p); }
    FreeverbParams Params() { return box_.Last(); }
    void Process(float* samples, unsigned frames);
    void Reset();

private:
    struct Comb { float* buf; int size; int pos; float store; };
    struct Allpass { float* buf; int size; int pos; };
    struct Bank { Comb comb[8]; Allpass ap[4]; };
    void Apply(const FreeverbParams& p);
    float RunBank(Bank& b, float input, float feedback, float damp1, float damp2);
    // The same over a run of frames at once (at most block_), with AVX2/FMA: `input` in,
    // the bank's output into `out`.
    void RunBankWide(Bank& b, const float* input, float* out, unsigned frames);

    unsigned channels_;
    unsigned block_ = 1;   // frames the wide form runs at once: no delay line is shorter
    std::vector<float> memory_;
    std::vector<Bank> banks_;   // one per channel
    ParamMailbox<FreeverbParams> box_;
    FreeverbParams p_;
    float feedback_ = 0, damp1_ = 0, damp2_ = 1, wet1_ = 0, wet2_ = 0, inGain_ = 0;
};

}  // namespace fxdsp
