// 3D audio: binaural rendering of the stereo output for headphones through the
// 3D-audio library (lib\phonon.dll), as a DSP callback on the played stream.
#pragma once
#include "base/text.h"
#include "platform/audio/core/bass.h"
#include <string>

struct SpatialAudioState;

// The engine state, created on first use; null when it cannot exist.
SpatialAudioState* GetSteamAudio();
// Starts the engine for a stream of `sampleRate` Hz; false with an error text on failure.
bool InitSteamAudio(SpatialAudioState* state, int sampleRate);
WString GetSteamAudioErrorText(const SpatialAudioState* state);
void SetSteamAudioMode(SpatialAudioState* state, int mode);   // 0 binaural, 1 5.1 surround
void SetSteamAudioRearSpeaker(SpatialAudioState* state, bool on);
bool IsSteamAudioInitialised(const SpatialAudioState* state);
int SteamAudioSampleRate(const SpatialAudioState* state);
void CALLBACK SpatialAudioDSPProc(HDSP handle, DWORD channel, void* buffer, DWORD length, void* user);
// Renders interleaved stereo floats in place (what the DSP does for a float stream).
void ProcessSteamAudio(SpatialAudioState* state, float* samples, int frames, float blend);

// The unit direction towards a source at `azimuth` degrees (0 ahead, 90 right) from a
// listener at (x, y, z); (0, 0, -1) when the two coincide.
void ComputeSourceDirection(float azimuth, float x, float y, float z, float out[3]);
// The side speakers' azimuth offset in surround mode.
float SurroundSideAzimuth(float width, bool rearSpeaker);

// The text for an exception code caught while the engine warmed up.
std::string SpatialAudioExceptionText(DWORD code);
// A fault inside the DSP switches the effect off, takes it off the stream and says so;
// the window's thread calls this (from its status timer, and before attaching the
// effects) so that the effect's handle is forgotten and it can be attached again.
void SettleSpatialAudioFault();
