// One frame of the stretcher's spectral step: the peaks of an analysed spectrum are
// found, each peak's frequency measured, moved by the transposition (with the
// tonality limit), and its region of bins shifted and turned to the phase that
// continues the peak's track from the last frame.
#pragma once
#include <kiss_fft.h>
#include <vector>

struct SpectralTrack {
    std::vector<kiss_fft_cpx> previous;   // the channel's last analysed spectrum
    std::vector<float> phase, nextPhase;  // each output bin's track phase, by frame
};

struct SpectralScratch {
    std::vector<float> power;             // |X|^2 per bin
    std::vector<int> peaks, bounds;
};

// The frequency map: below the limit every frequency moves by the transposition;
// above the point where it would cross the limit it moves by a constant shift, so the
// upper spectrum keeps its spacing. Frequencies and the limit in radians per sample;
// a limit of 0 means none.
float MapFrequency(float omega, float transpose, float limit);

// X (bins = fft/2 + 1) analysed analysisHop samples after the last frame; writes the
// frame's output spectrum to Y. The output frames are interval samples apart.
void ProcessSpectrum(const kiss_fft_cpx* X, kiss_fft_cpx* Y, int bins, int fftSize, int analysisHop, int interval,
                     float transpose, float limit, SpectralTrack& track, SpectralScratch& scratch);
