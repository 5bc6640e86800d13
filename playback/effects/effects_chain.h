// The effects engine's hold on the output stream, shared by its own files:
// the library calls behind setting one value and switching one group.
#pragma once
#include "platform/audio/core/bass.h"

// Pitch, tempo and rate of the playing stream (ids 1 to 3).
void ApplyPitchToStream(float semitones);
void ApplyTempoToStream(float percent);
void ApplyRateToStream(float factor);
// Read-modify-write of the attached library effect that carries id (4 to 25).
void UpdateAttachedEffectParams(int id);
// Detach the effects of one group (0 reverb .. 7 3D audio) and zero their handles.
void RemoveGroupEffects(int group);
// The 3D engine's mode and rear-speaker flag (ids 33 and 34).
void ApplySpatialMode(bool surround);
void ApplySpatialRearSpeaker(bool on);
// The 3D DSP took itself off the output after a fault: its handle is let go (window's thread).
void ForgetSpatialAudioDsp();

// The attachment handles on the current output stream (0 = not attached).
struct EffectChainHandles {
    HFX reverb, echo, eqPreamp, eqBass, eqMid, eqTreble, compressor;
    HDSP stereoWidth, centerCancel, convolution, spatialAudio, volume;
};
EffectChainHandles GetEffectChainHandles();
