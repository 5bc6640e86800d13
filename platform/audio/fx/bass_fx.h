// The audio library's effects add-on: tempo streams (tempo, pitch and rate changed
// on the fly over a decoding source) and its effect types with their parameters.
#pragma once
#include "platform/audio/core/bass.h"

// BASS_FX_TempoCreate: freeing the tempo stream frees its source too.
#define BASS_FX_FREESOURCE 0x10000

// Attributes of a tempo stream.
#define BASS_ATTRIB_TEMPO        0x10000   // tempo change in percent, -90 .. 900 (0 = unchanged)
#define BASS_ATTRIB_TEMPO_PITCH  0x10001   // pitch change in semitones, -48 .. 48
#define BASS_ATTRIB_TEMPO_FREQ   0x10002   // sample rate the source is read at, in Hz (rate change)
#define BASS_ATTRIB_TEMPO_OPTION_USE_AA_FILTER   0x10010   // 1/0: anti-alias filter in the rate change
#define BASS_ATTRIB_TEMPO_OPTION_AA_FILTER_LENGTH 0x10011  // its length in taps, 8 .. 128
#define BASS_ATTRIB_TEMPO_OPTION_USE_QUICKALGO   0x10012   // 1/0: faster, coarser overlap search
#define BASS_ATTRIB_TEMPO_OPTION_SEQUENCE_MS     0x10013   // processing sequence length, ms (0 = automatic)
#define BASS_ATTRIB_TEMPO_OPTION_SEEKWINDOW_MS   0x10014   // overlap search window, ms (0 = automatic)
#define BASS_ATTRIB_TEMPO_OPTION_OVERLAP_MS      0x10015   // overlap length, ms
#define BASS_ATTRIB_TEMPO_OPTION_PREVENT_CLICK   0x10016   // 1/0: fade in after a seek instead of starting hard

// Effect types (BASS_ChannelSetFX).
#define BASS_FX_BFX_VOLUME      0x10003
#define BASS_FX_BFX_PEAKEQ      0x10004
#define BASS_FX_BFX_COMPRESSOR2 0x10011
#define BASS_FX_BFX_ECHO4       0x10014
#define BASS_FX_BFX_FREEVERB    0x10016

// lChannel of the effects: -1 every channel, else a mask (bit n = channel n + 1).
#define BASS_BFX_CHANALL -1
#define BASS_BFX_CHAN1   1
#define BASS_BFX_CHAN2   2

// BASS_FX_BFX_FREEVERB: a room reverb.
struct BASS_BFX_FREEVERB {
    float fDryMix;    // gain of the dry signal
    float fWetMix;    // gain of the reverb (1 is a full-level tail)
    float fRoomSize;  // 0 .. 1
    float fDamp;      // 0 .. 1
    float fWidth;     // 0 .. 1
    DWORD lMode;      // 0 normal, 1 freeze
    int lChannel;
};

// BASS_FX_BFX_ECHO4: a feedback echo.
struct BASS_BFX_ECHO4 {
    float fDryMix;    // gain of the dry signal
    float fWetMix;    // gain of the repeats
    float fFeedback;  // level of each repeat relative to the one before (below 1)
    float fDelay;     // seconds, up to 6
    BOOL bStereo;     // TRUE: the repeats alternate between the two channels of a pair
    int lChannel;
};

// BASS_FX_BFX_VOLUME: a gain.
struct BASS_BFX_VOLUME {
    int lChannel;
    float fVolume;    // linear, 1 = unchanged
};

// BASS_FX_BFX_PEAKEQ: up to 8 peaking bands in one effect, addressed by lBand. Set
// lBand before BASS_FXGetParameters to read that band back.
struct BASS_BFX_PEAKEQ {
    int lBand;        // 0 .. 7
    float fBandwidth; // octaves, used when fQ is 0
    float fQ;         // Q factor; 0 = use the bandwidth
    float fCenter;    // Hz
    float fGain;      // dB, -15 .. 15
    int lChannel;
};

// BASS_FX_BFX_COMPRESSOR2: a feed-forward compressor.
struct BASS_BFX_COMPRESSOR2 {
    float fGain;      // make-up gain, dB
    float fThreshold; // dB
    float fRatio;     // at least 1
    float fAttack;    // ms
    float fRelease;   // ms
    int lChannel;
};

// A stream playing the decoding channel `chan` with tempo, pitch and rate changeable
// (flags: BASS_SAMPLE_FLOAT, BASS_FX_FREESOURCE, BASS_STREAM_DECODE). Its length and
// position are those of the tempo-changed timeline; tags, bitrate and the channel type
// are the source's.
HSTREAM BASS_FX_TempoCreate(DWORD chan, DWORD flags);
