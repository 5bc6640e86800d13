// The two room reverbs over the shared delay network: the DX8-style reverb (gain,
// mix, time, high-frequency ratio) and the I3DL2-style reverb (room levels, early
// reflections, late reverb, decay, diffusion and density).
#pragma once
#include <memory>
#include <vector>
#include "platform/audio/fx/fx_common.h"
#include "platform/audio/fx/fx_fdn_reverb.h"

namespace fxdsp {

struct Dx8ReverbParams {
    float inGainDb = 0.0f;        // -96..0
    float reverbMixDb = 0.0f;     // -96..0: level of the reverb added to the dry signal
    float reverbTimeMs = 1000.0f; // 0.001..3000
    float hfRatio = 0.001f;       // 0.001..0.999
};

class Dx8Reverb {
public:
    Dx8Reverb(unsigned sampleRate, unsigned channels);
    void SetParams(const Dx8ReverbParams& p) { box_.Post(p); }
    Dx8ReverbParams Params() { return box_.Last(); }
    void Process(float* samples, unsigned frames);
    void Reset() { fdn_.Reset(); }

private:
    void Apply(const Dx8ReverbParams& p);
    unsigned channels_;
    FdnReverb fdn_;
    ParamMailbox<Dx8ReverbParams> box_;
    float inGain_ = 1.0f, mix_ = 1.0f;
};

struct I3dl2ReverbParams {
    int room = -1000;            // mB, -10000..0: level of the whole room effect
    int roomHF = -100;           // mB, -10000..0: its level at hfReference
    float roomRolloff = 0.0f;    // distance roll-off; a listener at the source hears none
    float decayTime = 1.49f;     // s, 0.1..20
    float decayHFRatio = 0.83f;  // 0.1..2
    int reflections = -2602;     // mB, -10000..1000
    float reflectionsDelay = 0.007f;  // s, 0..0.3
    int reverb = 200;            // mB, -10000..2000
    float reverbDelay = 0.011f;  // s, 0..0.1, after the reflections
    float diffusion = 100.0f;    // %
    float density = 100.0f;      // %
    float hfReference = 5000.0f; // Hz, 20..20000
};

class I3dl2Reverb {
public:
    I3dl2Reverb(unsigned sampleRate, unsigned channels);
    void SetParams(const I3dl2ReverbParams& p) { box_.Post(p); }
    I3dl2ReverbParams Params() { return box_.Last(); }
    void Process(float* samples, unsigned frames);
    void Reset();

private:
    void Apply(const I3dl2ReverbParams& p);
    static const int kTaps = 6;
    unsigned rate_, channels_;
    FdnReverb fdn_;
    std::vector<float> pre_;     // pre-delay line for the reflections and the late part
    int prePos_ = 0;
    int tapDelay_[kTaps] = {};
    float tapGainL_[kTaps] = {}, tapGainR_[kTaps] = {};
    int lateDelay_ = 0;
    float earlyGain_ = 0, lateGain_ = 0, hfCoef_ = 0, hfState_ = 0;
    ParamMailbox<I3dl2ReverbParams> box_;
};

}  // namespace fxdsp
