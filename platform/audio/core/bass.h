// The audio library: output devices, decoding and played streams, channel control,
// attributes, syncs, tags, DSP callbacks and effects (see platform/audio/README.md).
#pragma once
#include <windows.h>
#include <stdint.h>

typedef uint64_t QWORD;
typedef DWORD HSTREAM;   // a stream
typedef DWORD HSYNC;     // a sync set on a channel
typedef DWORD HDSP;      // a DSP callback set on a channel
typedef DWORD HFX;       // an effect set on a channel
typedef DWORD HPLUGIN;   // a loaded add-on

// ---- Error codes (BASS_ErrorGetCode) ----
#define BASS_OK             0
#define BASS_ERROR_MEM      1    // out of memory
#define BASS_ERROR_FILEOPEN 2    // the file or URL could not be opened
#define BASS_ERROR_DRIVER   50   // the output device could not be started
#define BASS_ERROR_HANDLE   5    // not a valid handle (or no longer one)
#define BASS_ERROR_FORMAT   6    // unsupported sample format
#define BASS_ERROR_POSITION 51   // invalid position
#define BASS_ERROR_INIT     52   // BASS_Init has not been called
#define BASS_ERROR_SSL      10   // SSL/HTTPS is not available
#define BASS_ERROR_ALREADY  53   // already initialised / already so
#define BASS_ERROR_ILLTYPE  19   // an illegal type (for example an unknown effect type)
#define BASS_ERROR_ILLPARAM 54   // an illegal parameter
#define BASS_ERROR_NO3D     21   // no 3D support
#define BASS_ERROR_DEVICE   55   // illegal device number
#define BASS_ERROR_NOPLAY   56   // not playing
#define BASS_ERROR_NOTAVAIL 57   // the requested data or value is not available
#define BASS_ERROR_DECODE   58   // the channel is (or is not) a decoding channel
#define BASS_ERROR_NONET    32   // no connection could be made
#define BASS_ERROR_TIMEOUT  40   // the connection timed out
#define BASS_ERROR_FILEFORM 41   // unsupported file format
#define BASS_ERROR_CODEC    44   // the codec is not available
#define BASS_ERROR_ENDED    59   // the channel has reached its end
#define BASS_ERROR_UNKNOWN  -1

// ---- Configuration (BASS_SetConfig / BASS_SetConfigPtr) ----
#define BASS_CONFIG_BUFFER       0    // playback buffer length, ms
#define BASS_CONFIG_UPDATEPERIOD 1    // mixing period, ms
#define BASS_CONFIG_CURVE_VOL    7    // TRUE: the VOL attribute follows a logarithmic curve
#define BASS_CONFIG_NET_TIMEOUT  11   // connection time-out, ms
#define BASS_CONFIG_NET_BUFFER   12   // network buffer length, ms
#define BASS_CONFIG_NET_PREBUF   15   // per cent of the network buffer filled before playing
#define BASS_CONFIG_NET_AGENT    16   // (pointer) the User-Agent header, UTF-8 text
#define BASS_CONFIG_MIDI_VOICES  0x10401

// ---- Flags ----
#define BASS_SAMPLE_8BITS     0x20
#define BASS_SAMPLE_FLOAT     0x100       // 32-bit float samples (every stream here is float)
#define BASS_STREAM_BLOCK     0x100000    // network: no seeking, small buffer (live streams)
#define BASS_STREAM_DECODE    0x200000    // decoding only: read with BASS_ChannelGetData, not played
#define BASS_STREAM_STATUS    0x800000    // network: keep the response headers as tags
#define BASS_UNICODE          0x80000000  // file names are UTF-16 (WCHAR)

#define BASS_STREAMPROC_END   0x80000000  // added to a STREAMPROC's result: the stream ends

// BASS_ChannelGetData: the length asks for float samples (always so here).
#define BASS_DATA_FLOAT       0x40000000

// ---- Positions (BASS_ChannelGetLength / GetPosition / SetPosition modes) ----
#define BASS_POS_BYTE         0
#define BASS_POS_FLUSH        0x1000000   // with SetPosition: drop what is buffered

// ---- BASS_ChannelIsActive ----
#define BASS_ACTIVE_STOPPED   0
#define BASS_ACTIVE_PLAYING   1
#define BASS_ACTIVE_STALLED   2           // playing, but waiting for (network) data
#define BASS_ACTIVE_PAUSED    3

// ---- Attributes ----
#define BASS_ATTRIB_FREQ      1    // sample rate the channel plays at (resampled on the fly)
#define BASS_ATTRIB_VOL       2    // 0 .. 1 (more amplifies)
#define BASS_ATTRIB_VBR       6    // read only: 1 when the bitrate varies
#define BASS_ATTRIB_BITRATE   12   // read only: kbps
#define BASS_ATTRIB_BUFFER    13   // playback buffer of this channel, seconds (0 = none)

// ---- Syncs ----
#define BASS_SYNC_END         2    // the channel reached its end
#define BASS_SYNC_META        4    // network: the in-band title (META tags) changed
#define BASS_SYNC_DOWNLOAD    7    // network: the whole file has been downloaded
#define BASS_SYNC_FREE        12   // the channel is being freed (called inside BASS_StreamFree)
#define BASS_SYNC_ONETIME     0x80000000   // added to a type: removed after it fired once

// ---- Tags (BASS_ChannelGetTags) ----
#define BASS_TAG_ID3          0    // the 128-byte ID3v1 block
#define BASS_TAG_ID3V2        1    // the raw ID3v2 tag, header and frames
#define BASS_TAG_OGG          2    // NUL-separated NAME=value, ending with an empty string
#define BASS_TAG_HTTP         3    // NUL-separated response header lines
#define BASS_TAG_ICY          4    // NUL-separated ICY header lines
#define BASS_TAG_META         5    // the in-band metadata: StreamTitle='...';
#define BASS_TAG_APE          6
#define BASS_TAG_MP4          7
#define BASS_TAG_WMA          8
#define BASS_TAG_MF           13
#define BASS_TAG_RIFF_INFO    0x100

// ---- Devices ----
#define BASS_DEVICE_ENABLED   1
#define BASS_DEVICE_DEFAULT   2
#define BASS_DEVICE_INIT      0x10

// ---- Effect types of the core (BASS_ChannelSetFX) ----
#define BASS_FX_DX8_I3DL2REVERB 6
#define BASS_FX_DX8_REVERB      8

// Channel types (BASS_CHANNELINFO.ctype).
#define BASS_CTYPE_STREAM       0x10000   // a user stream (BASS_StreamCreate)
#define BASS_CTYPE_STREAM_FILE  0x10010   // decoded by the core
#define BASS_CTYPE_STREAM_ADDON 0x10020   // decoded through an add-on
#define BASS_CTYPE_STREAM_URL   0x10030   // a network stream

struct BASS_DEVICEINFO {
    const char* name;     // ANSI text
    const char* driver;
    DWORD flags;          // BASS_DEVICE_ENABLED, BASS_DEVICE_DEFAULT, BASS_DEVICE_INIT
};

struct BASS_CHANNELINFO {
    DWORD freq;           // sample rate
    DWORD chans;          // channel count
    DWORD flags;          // BASS_SAMPLE_FLOAT, BASS_STREAM_DECODE, ...
    DWORD ctype;          // BASS_CTYPE_*
    DWORD origres;        // bits per sample of the original, 0 when not known
    HPLUGIN plugin;       // the add-on that decodes it, 0 for the core
    const char* filename; // UTF-8 path or URL, null for user streams
};

// The parameters of the two core reverb effects.
struct BASS_DX8_REVERB {
    float fInGain;           // dB
    float fReverbMix;        // dB
    float fReverbTime;       // ms
    float fHighFreqRTRatio;
};

struct BASS_DX8_I3DL2REVERB {
    int lRoom;
    int lRoomHF;
    float flRoomRolloffFactor;
    float flDecayTime;
    float flDecayHFRatio;
    int lReflections;
    float flReflectionsDelay;
    int lReverb;
    float flReverbDelay;
    float flDiffusion;
    float flDensity;
    float flHFReference;
};

// Callbacks. They run on the library's threads (created with CreateThread), or on the
// caller's thread for decoding channels read with BASS_ChannelGetData.
// A stream procedure fills `buffer` with up to `length` bytes of float samples and
// returns the bytes written, with BASS_STREAMPROC_END added when the stream ends.
typedef DWORD (CALLBACK STREAMPROC)(HSTREAM handle, void* buffer, DWORD length, void* user);
// A DSP callback changes `length` bytes of float samples of `channel` in place.
typedef void (CALLBACK DSPPROC)(HDSP handle, DWORD channel, void* buffer, DWORD length, void* user);
// A sync callback; `data` depends on the sync type (0 for the types here).
typedef void (CALLBACK SYNCPROC)(HSYNC handle, DWORD channel, DWORD data, void* user);
// Receives the bytes of a network stream as they arrive (may be null).
typedef void (CALLBACK DOWNLOADPROC)(const void* buffer, DWORD length, void* user);

// ---- Set-up ----
BOOL BASS_SetConfig(DWORD option, DWORD value);
DWORD BASS_GetConfig(DWORD option);
BOOL BASS_SetConfigPtr(DWORD option, const void* value);
const void* BASS_GetConfigPtr(DWORD option);
// device -1 = the default device, 0 = no sound, 1.. the devices of BASS_GetDeviceInfo.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND window, const void* reserved);
BOOL BASS_Free();
BOOL BASS_GetDeviceInfo(DWORD device, BASS_DEVICEINFO* info);
DWORD BASS_GetDevice();   // the device in use, (DWORD)-1 with BASS_ERROR_INIT before BASS_Init
int BASS_ErrorGetCode();  // the error of the calling thread's last call (BASS_OK after success)

// ---- Add-ons ----
// Loads an add-on file (BASS_UNICODE: `file` is WCHAR text, else 8-bit text in the ANSI
// code page); 0 when it is missing or not one of ours. Its formats then open with
// BASS_StreamCreateFile/URL.
HPLUGIN BASS_PluginLoad(const void* file, DWORD flags);
BOOL BASS_PluginFree(HPLUGIN plugin);

// ---- Streams ----
// A file (mem FALSE; BASS_UNICODE: `file` is WCHAR text, else 8-bit text in the ANSI code
// page) or a memory block (mem TRUE; `file` points at `length` bytes that must stay valid
// while the stream lives).
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
// An HTTP, HTTPS, Shoutcast/Icecast or HLS stream; `url` is UTF-8.
HSTREAM BASS_StreamCreateURL(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user);
// A stream whose samples come from `proc` (float: BASS_SAMPLE_FLOAT).
HSTREAM BASS_StreamCreate(DWORD freq, DWORD chans, DWORD flags, STREAMPROC* proc, void* user);
// Frees the stream with its syncs, DSPs and effects; waits for a running stream
// procedure or DSP of it to return. A stale handle fails with BASS_ERROR_HANDLE.
BOOL BASS_StreamFree(HSTREAM handle);

// ---- Channels ----
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
BOOL BASS_ChannelPause(DWORD handle);
BOOL BASS_ChannelStop(DWORD handle);
// Holds the channel from the mixing thread until unlocked by the same thread, so that
// several calls on it take effect together.
BOOL BASS_ChannelLock(DWORD handle, BOOL lock);
DWORD BASS_ChannelIsActive(DWORD handle);   // BASS_ACTIVE_*
BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info);
QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode);     // bytes; (QWORD)-1 when unknown
QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode);   // bytes heard (played) or read (decoding)
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode);
double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);
QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double seconds);
// Decoding channels: fills `buffer` with `length` bytes (BASS_DATA_FLOAT may be added
// to the length) of processed float samples; fewer only at the end; (DWORD)-1 on error
// (BASS_ERROR_ENDED once the end was reached).
DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length);
BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value);
BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value);
HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user);
BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync);
// The tag block of `tags` (BASS_TAG_*), null when the channel has none; valid while
// the channel lives.
const char* BASS_ChannelGetTags(DWORD handle, DWORD tags);

// ---- DSP and effects: one chain per channel, higher priority first ----
HDSP BASS_ChannelSetDSP(DWORD handle, DSPPROC* proc, void* user, int priority);
BOOL BASS_ChannelRemoveDSP(DWORD handle, HDSP dsp);
HFX BASS_ChannelSetFX(DWORD handle, DWORD type, int priority);   // BASS_ERROR_ILLTYPE for unknown types
BOOL BASS_ChannelRemoveFX(DWORD handle, HFX fx);
BOOL BASS_FXSetParameters(HFX fx, const void* params);
BOOL BASS_FXGetParameters(HFX fx, void* params);
BOOL BASS_FXReset(HFX fx);
