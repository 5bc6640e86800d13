// 3D audio: binaural rendering of the stereo output for headphones, as a DSP
// callback on the played stream.
#pragma once
#include "app/text.h"
#include "platform/audio/bass.h"

struct SpatialAudioState;

// The engine state, created on first use; null when it cannot exist.
SpatialAudioState* GetSteamAudio();
// Starts the engine for a stream of `sampleRate` Hz; false with an error text on failure.
bool InitSteamAudio(SpatialAudioState* state, int sampleRate);
WString GetSteamAudioErrorText(const SpatialAudioState* state);
void SetSteamAudioMode(SpatialAudioState* state, int mode);   // 0 binaural, 1 5.1 surround
void SetSteamAudioRearSpeaker(SpatialAudioState* state, bool on);
void CALLBACK SpatialAudioDSPProc(HDSP handle, DWORD channel, void* buffer, DWORD length, void* user);
