// Registers the effect types and the MIDI file opener with the audio library core;
// the core calls it from BASS_Init (calling it again is harmless).
#pragma once

void BassInitModules();
