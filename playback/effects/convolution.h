// The convolution reverb: the left and right channels convolved with an impulse
// response file's, the wet signal one block of 1024 frames late.
#pragma once
#include "base/text.h"
#include "platform/audio/core/bass.h"
#include <utility>
#include <vector>

struct ConvolutionReverb;

// Loads an impulse response (any format the audio library decodes) into the one
// instance. The new response replaces the old one whole; on failure the old one
// stays and ImpulseResponseError tells why.
bool LoadImpulseResponse(const WString& path);
WString ImpulseResponseError();
// The one instance, created on first use (null only when memory runs out).
ConvolutionReverb* GetConvolutionReverb();
bool IsImpulseResponseLoaded(const ConvolutionReverb* reverb);
int ImpulseResponsePartitions(const ConvolutionReverb* reverb);
// The partitions a response of `frames` frames is cut into: (frames per partition,
// partitions of that size), shortest first.
std::vector<std::pair<int, int>> ConvolutionPartitionSizes(int frames);
// Sizes the buffers for a stream of `sampleRate` Hz.
bool PrepareConvolution(ConvolutionReverb* reverb, int sampleRate);
// Interleaved stereo floats in place, with mix (percent) and gain (dB).
void ProcessConvolution(ConvolutionReverb* reverb, float* samples, int frames, float mix, float gain);
void CALLBACK ConvolutionDSP(HDSP handle, DWORD channel, void* buffer, DWORD length, void* user);
