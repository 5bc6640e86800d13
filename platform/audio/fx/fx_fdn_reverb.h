// The late-reverberation network shared by the DX8-style and I3DL2-style reverbs:
// an eight-line feedback delay network with frequency-dependent decay, behind an
// allpass diffuser.
#pragma once
#include <vector>

namespace fxdsp {

struct FdnSettings {
    float decaySeconds = 1.0f;   // time for the tail to fall by 60 dB at low frequencies
    float hfRatio = 0.5f;        // decay time at hfReference relative to decaySeconds
    float hfReference = 5000.0f; // Hz
    float diffusion = 1.0f;      // 0..1: echo density at the start of the tail
    float density = 1.0f;        // 0..1: modal density (shorter lines when higher)
};

class FdnReverb {
public:
    explicit FdnReverb(unsigned sampleRate);
    void Configure(const FdnSettings& s);    // no allocation; call from the audio thread
    void Reset();
    // One mono input sample in, a decorrelated stereo pair out.
    inline void Tick(float in, float& outL, float& outR);

private:
    static const int kLines = 8;
    static const int kDiffusers = 4;
    struct Line { float* buf; int size; int len; int pos; float g; float a; float lp; };
    struct Diffuser { float* buf; int len; int pos; };
    unsigned rate_;
    std::vector<float> memory_;
    Line lines_[kLines];
    Diffuser diff_[kDiffusers];
    float diffCoef_ = 0.6f;
};

inline void FdnReverb::Tick(float in, float& outL, float& outR) {
    // Diffuse the input through series allpasses.
    float x = in;
    for (Diffuser& d : diff_) {
        float z = d.buf[d.pos];
        float v = x + diffCoef_ * z;
        float y = z - diffCoef_ * v;
        d.buf[d.pos] = v;
        if (++d.pos >= d.len) d.pos = 0;
        x = y;
    }
    float o[kLines];
    float sum = 0.0f;
    for (int i = 0; i < kLines; i++) {
        Line& l = lines_[i];
        float y = l.buf[l.pos];
        // Absorbent one-pole low-pass: gain g at DC, less towards high frequencies.
        l.lp = l.g * (1.0f - l.a) * y + l.a * l.lp;
        o[i] = l.lp;
        sum += l.lp;
    }
    // Householder feedback matrix: lossless, every line feeds every other.
    float h = sum * (2.0f / kLines);
    for (int i = 0; i < kLines; i++) {
        Line& l = lines_[i];
        l.buf[l.pos] = o[i] - h + x;
        if (++l.pos >= l.len) l.pos = 0;
    }
    outL = (o[0] - o[1] + o[2] - o[3] + o[4] + o[5] - o[6] - o[7]) * 0.35f;
    outR = (o[0] + o[1] - o[2] - o[3] - o[4] + o[5] + o[6] - o[7]) * 0.35f;
}

}  // namespace fxdsp
