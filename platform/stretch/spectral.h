// One frame of the stretcher's spectral step: the peaks of an analysed spectrum are
// found, each peak's frequency measured, moved by the tonality limit's map, and its
// region of bins turned to the phase that continues the peak's track from the last
// frame.
#pragma once
#include <kiss_fft.h>
#include <vector>
#include "platform/stretch/peak_model.h"

// Phases are taken at the frame's centre (the window's middle sample), where a
// sinusoid's bins all have one phase: a peak that moves to the next bin stays on its track,
// and frames of different lengths measure their phase advance between centres.
struct SpectralTrack {
    std::vector<kiss_fft_cpx> previous;   // the channel's last analysed spectrum
    int previousLength = 0;               // and the length of its frame
    std::vector<float> phase, nextPhase;  // each output bin's track phase, by frame
};

struct SpectralScratch {
    std::vector<float> power;             // |X|^2 per bin
    std::vector<int> peaks, bounds;
    std::vector<char> taken;              // output bins a region has written this frame
    std::vector<kiss_fft_cpx> turns;      // per bin, the turn its region was given
    std::vector<float> at;                // per peak, its frequency in bins
    std::vector<kiss_fft_cpx> peakTurns;  // per peak, the turn of its own sinusoid
    PeakModel model;
};

// The frequency map: below the limit every frequency moves by the transposition;
// above the point where it would cross the limit it moves by a constant shift, so the
// upper spectrum keeps its spacing. Frequencies and the limit in radians per sample;
// a limit of 0 means none.
float MapFrequency(float omega, float transpose, float limit);

// What the spectral step is asked to do with one frame.
struct SpectralMove {
    float analysisHop;   // input samples (as the frame sees them) since the last frame
    int interval;        // output samples between frames
    // The frame was read already moved by the transposition: only the part of the
    // spectrum above the tonality limit (radians per sample, 0 = none) is moved back.
    float transpose, limit;
    bool restart;        // every peak takes its own phase (an attack)
    int frameLength;     // samples of the frame (from the start of the transform), Hann windowed
    bool whole;          // none of them was left out
};

// X (bins = fft/2 + 1); writes the frame's output spectrum to Y.
void ProcessSpectrum(const kiss_fft_cpx* X, kiss_fft_cpx* Y, int bins, int fftSize, const SpectralMove& move,
                     SpectralTrack& track, SpectralScratch& scratch);
