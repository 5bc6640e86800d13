// The audio library's MIDI add-on: MIDI files played through SoundFonts.
#pragma once
#include "platform/audio/core/bass.h"

typedef DWORD HSOUNDFONT;   // a SoundFont

// BASS_MIDI_StreamCreateFile: the best (sinc) sample interpolation.
#define BASS_MIDI_SINCINTER 0x800000
// BASS_CHANNELINFO.ctype of a MIDI stream.
#define BASS_CTYPE_STREAM_MIDI 0x10d00

// A font used by a stream: preset -1 means all of the font's presets (the only use
// here), bank 0.
struct BASS_MIDI_FONT {
    HSOUNDFONT font;
    int preset;
    int bank;
};

// A MIDI file (mem FALSE: `file` is UTF-16 text with BASS_UNICODE, else ANSI; mem
// TRUE: `length` bytes at `file`). freq 0 = 44100 Hz. Fails with BASS_ERROR_CODEC
// when neither the stream nor the default has a SoundFont.
HSTREAM BASS_MIDI_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags, DWORD freq);
// Loads a SF2 SoundFont (BASS_UNICODE: `file` is UTF-16 text, else ANSI).
HSOUNDFONT BASS_MIDI_FontInit(const void* file, DWORD flags);
BOOL BASS_MIDI_FontFree(HSOUNDFONT handle);
// The fonts of a stream, or with handle 0 the default of the MIDI streams created
// from then on. The first entry wins where fonts overlap.
BOOL BASS_MIDI_StreamSetFonts(HSTREAM handle, const BASS_MIDI_FONT* fonts, DWORD count);
