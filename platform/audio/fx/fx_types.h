// The library's effect types (reverbs, echo, volume, peaking EQ, compressor) as
// effect tables for BASS_ChannelSetFX.
#pragma once

void RegisterEffectTypes();
