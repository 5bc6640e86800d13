// The program's own DSP callbacks of the effects chain: stereo width and the
// volume that runs last; and the sample loops behind them.
#pragma once
#include "platform/audio/core/bass.h"

void CALLBACK StereoWidthDSP(HDSP handle, DWORD channel, void* buffer, DWORD length, void* user);
void CALLBACK VolumeDSP(HDSP handle, DWORD channel, void* buffer, DWORD length, void* user);

// Interleaved stereo frames; width 1 leaves them as they are, 0 makes both sides their mean.
void StereoWidthFloat(float* samples, DWORD frames, float width);
void StereoWidth16(short* samples, DWORD frames, float width);
// Every sample times gain; 16-bit samples saturate.
void GainFloat(float* samples, DWORD count, float gain);
void Gain16(short* samples, DWORD count, float gain);
