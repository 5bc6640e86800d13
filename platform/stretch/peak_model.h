// The sinusoids under a frame's peaks. Each peak is taken as a sinusoid at its
// measured frequency, seen through the analysis window; the amplitudes of peaks whose
// window spectra overlap are found together (least squares), so that where two close
// partials share bins, each one's share is known and can be turned by its own phase.
#pragma once
#include <cmath>
#include <kiss_fft.h>
#include <vector>

// What the phase of bin k gains when a frame of `length` samples from the transform's
// start is taken at its centre: pi k (length - 1) / fftSize, exactly, within (-pi, pi].
inline float CentringPhase(int k, int length, int fftSize)
{
    const long long turns = (long long)(k) * (length - 1) % (2LL * fftSize);   // in half turns / fftSize
    return float(M_PI * double(turns > fftSize ? turns - 2LL * fftSize : turns) / fftSize);
}

struct PeakModel {
    int frameLength = 0, fftSize = 0;
    int span = 0;                        // bins either side of a peak that its sinusoid reaches
    std::vector<float> kernel;           // the window's spectrum, centred, from 0 to span bins
    // Two peaks' spectra multiplied and summed over the bins, by their distance in bins.
    std::vector<float> products;
    // The frame's phase moved to its centre, per bin (the window's spectrum is then real).
    std::vector<kiss_fft_cpx> centring;
    // Per peak: its first bin, its window spectrum over its 2 span + 1 bins, and its
    // amplitude (in the centred phase).
    std::vector<int> first;
    std::vector<float> values;
    std::vector<kiss_fft_cpx> amplitude;
    std::vector<kiss_fft_cpx> projection;   // scratch: each spectrum against the frame's
};

// Makes the kernel for a Hann window of frameLength samples in a transform of fftSize.
void PrepareKernel(PeakModel& model, int frameLength, int fftSize);

// The amplitudes of sinusoids at the fractional bins `at` (ascending) that best make
// up X (bins values).
void FitPeaks(const kiss_fft_cpx* X, int bins, const std::vector<float>& at, PeakModel& model);
