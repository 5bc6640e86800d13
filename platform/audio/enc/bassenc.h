// The audio library's encoder add-on: writes what a channel plays, at its place in
// the channel's chain (after the effects, before the volume), into a file.
#pragma once
#include "platform/audio/core/bass.h"

typedef DWORD HENCODE;   // an encoder

// 16-bit samples for the file (default: 32-bit float for WAV, 24-bit for FLAC).
#define BASS_ENCODE_FP_16BIT  0x2
// The encoder ends, and its file is finished, when its channel is freed.
#define BASS_ENCODE_AUTOFREE  0x40000

// Where in the channel's chain encoders sit: below the effects (0), above the
// player's volume DSP.
#define BASS_ENCODE_PRIORITY  (-1000)

// A WAV file of what `handle` plays. `file` is UTF-16 with BASS_UNICODE, else
// 8-bit text in the ANSI code page.
HENCODE BASS_Encode_StartPCMFile(DWORD handle, DWORD flags, const void* file);
// BASS_ACTIVE_PLAYING while the encoder runs; BASS_ACTIVE_STOPPED once it was stopped
// or ended with its channel (an AUTOFREE encoder whose channel was freed), or for a
// handle that never was an encoder.
DWORD BASS_Encode_IsActive(DWORD handle);
// Stops an encoder (or every encoder of a channel) and finishes its file.
BOOL BASS_Encode_Stop(DWORD handle);
