// Band-limited reading of a signal between its samples: a Kaiser-windowed sinc, with
// its cut-off lowered when the samples are read further apart than one (so reading
// faster does not alias).
#pragma once

// Half the kernel's width, in zero crossings: the samples used on each side.
const int kSincHalf = 16;

// The kernel's table; built once.
void PrepareSinc();
// How far from a position, in input samples, a read with samples `step` apart reaches.
int SincReach(double step);
// count samples of x at start, start + step, ...: out[i] = window[i] * x(start + i step).
// x must hold the samples SincReach(step) around every position read.
void ReadResampled(const float* x, double start, double step, int count, const float* window, float* out);
