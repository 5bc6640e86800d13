// The effects attached to the output stream: attach order, parameter mapping and removal.
#include "playback/effects.h"
#include "playback/effects_chain.h"

void ApplyEffectsToChannel() {}
void RemoveAllEffects() {}
void ApplyLegacyVolumeAttribute() {}
void ApplyPitchToStream(float) {}
void ApplyTempoToStream(float) {}
void ApplyRateToStream(float) {}
void UpdateAttachedEffectParams(int) {}
void RemoveGroupEffects(int) {}
void ApplySpatialMode(bool) {}
void ApplySpatialRearSpeaker(bool) {}
