// The spectral effects' inner loops over complex spectra, each in a plain form that
// runs on any x86-64 and a wide form (AVX2 with fused multiply-adds) that is chosen
// once, at run time, where the processor has it. Shared by the program's own DSPs
// (playback/effects) and the layers' (the reverb of platform/audio/fx, phonon.dll),
// so that neither side reaches into the other.
#pragma once

// True when the processor runs AVX2 and FMA instructions.
bool WideKernelsAvailable();
// Whether the wide forms are used (where available); on by default. For comparisons.
void UseWideKernels(bool on);
bool WideKernelsInUse();

// out[k] = sum over t < terms of h[t][k] * x[t][k], for `bins` complex values stored as
// interleaved (real, imaginary) floats; out is written, not added to. Terms 0 clears it.
void SumOfProducts(float* out, const float* const* h, const float* const* x, int terms, int bins);
void SumOfProductsPlain(float* out, const float* const* h, const float* const* x, int terms, int bins);
// Only where WideKernelsAvailable().
void SumOfProductsWide(float* out, const float* const* h, const float* const* x, int terms, int bins);
