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
// BASS_ACTIVE_PLAYING while the encoder runs; BASS_ACTIVE_STOPPED once it was stopped,
// ended with its channel (an AUTOFREE encoder whose channel was freed) or died (its
// file could not be written), or for a handle that never was an encoder.
DWORD BASS_Encode_IsActive(DWORD handle);

// The encoder died: its file could not be written (a full disk). The file is finished
// as far as its last whole block; the encoder stays until it is stopped.
#define BASS_ENCODE_NOTIFY_ENCODER  1
typedef void(CALLBACK ENCODENOTIFYPROC)(HENCODE handle, DWORD status, void* user);
// Calls `proc` (on a thread of the encoder's) when the encoder dies, at once when it
// already has; a null `proc` removes it. FALSE for a handle that is no encoder.
BOOL BASS_Encode_SetNotify(HENCODE handle, ENCODENOTIFYPROC* proc, void* user);
// Stops an encoder (or every encoder of a channel) and finishes its file.
BOOL BASS_Encode_Stop(DWORD handle);
