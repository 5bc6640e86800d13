// The convolution reverb and its impulse response.
#pragma once
#include "app/text.h"
#include "platform/audio/bass.h"

struct ConvolutionReverb;

bool LoadImpulseResponse(const WString& path);
// The one instance, created on first use (null only when memory runs out).
ConvolutionReverb* GetConvolutionReverb();
bool IsImpulseResponseLoaded(const ConvolutionReverb* reverb);
// Sizes the buffers for a stream of `sampleRate` Hz.
bool PrepareConvolution(ConvolutionReverb* reverb, int sampleRate);
void CALLBACK ConvolutionDSP(HDSP handle, DWORD channel, void* buffer, DWORD length, void* user);
