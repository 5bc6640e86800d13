// Centre cancel: removes (or, with negative amounts, keeps only) what is panned to
// the middle of a stereo recording, as a DSP callback on the played stream; and the
// small FFT it shares with the convolution reverb.
#pragma once
#include <complex>
#include <vector>
#include "platform/audio/core/bass.h"
#include "playback/effects/real_fft.h"

// In-place radix-2 transform of n complex values (n a power of two); the inverse
// divides by n.
void FftComplexInPlace(ComplexF* data, int n, bool inverse);

struct CenterCancel {
    bool prepared = false;
    int sampleRate = 44100;
    int frameSize = 4096;
    int hop = 1024;
    float amount = 0.0f;   // -1 to 1
    std::vector<float> inputLeft, inputRight;
    std::vector<float> outputLeft, outputRight;   // rings of 2 x frame size
    std::vector<float> window;
    FftBins spectrumLeft, spectrumRight;   // the frame size / 2 + 1 bins that carry the rest
    // The frame step's own: the transforms, the windowed frames, the window with the
    // overlap-add scale in it, and the per-bin gains.
    RealFft fft;
    FftFloats timeLeft, timeRight;
    std::vector<float> synthesisWindow, gains;
    int inputFill = 0;
    int readPosition = 0;
    int available = 0;
};

CenterCancel* GetCenterCancel();
void CenterCancelCreate(int sampleRate);
bool CenterCancelPrepare(CenterCancel* cc, int sampleRate, int frameSize);
// Interleaved stereo in, the same number of frames out (into a separate buffer).
void CenterCancelProcessFloat(CenterCancel* cc, const float* input, int frames, float* output, int* outFrames);
void CenterCancelProcess16(CenterCancel* cc, const short* input, int frames, short* output, int* outFrames);
// The gain of a bin's mid for the two channels' spectra at that bin.
float CenterCancelBinGain(ComplexF left, ComplexF right, float amount);
// Every bin of both spectra: the mid times its gain, the side kept; bins whose mid and
// side are both below 1e-10 are left as they are. `gains` holds `bins` floats of scratch.
void CenterCancelBins(ComplexF* left, ComplexF* right, int bins, float amount, float* gains);
void CALLBACK CenterCancelDSP(HDSP handle, DWORD channel, void* buffer, DWORD length, void* user);
