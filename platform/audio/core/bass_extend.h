// How other audio modules (tempo streams, MIDI, encoders, effects) plug into the core
// of the audio library: custom stream types, effect types and add-on formats.
#pragma once
#include "platform/audio/core/bass.h"
#include <new>
#include <string>

// Sets the calling thread's error code (what BASS_ErrorGetCode returns next).
void BassSetError(int code);

// Listing and opening the system's devices may pump the calling thread's messages, so the
// library does that on a thread of its own. A thread that owns no window (a start-up
// worker) calls this once: from then on that work runs on it directly, which spares the
// start of a thread for each listing and each BASS_Init. The program, which is built
// against bass.h alone, asks for it with BASS_SetConfig(BASS_CONFIG_DEVICE_WORK_HERE, 1).
void BassDoDeviceWorkOnThisThread();
#define BASS_CONFIG_DEVICE_WORK_HERE 0x1F001

// A file or network stream of more than two channels is mixed down to stereo as it is
// decoded, so its BASS_CHANNELINFO says 2 channels. This read-only attribute gives the
// channels the stream itself carries (a tempo stream answers with its source's), for
// what is said about the item. The program asks for it by its number; the library
// proper, which mixes nothing down, refuses an attribute it does not know.
#define BASS_ATTRIB_SOURCE_CHANS 0x1F002

// Runs the opening of a stream so that no exception leaves the library: memory that
// ran out is BASS_ERROR_MEM, anything else a file that could not be read.
template <class Open>
DWORD BassGuardedOpen(Open&& open) {
    try {
        return open();
    } catch (const std::bad_alloc&) {
        BassSetError(BASS_ERROR_MEM);
    } catch (...) {
        BassSetError(BASS_ERROR_FILEFORM);
    }
    return 0;
}

// ---- Custom stream types ----
// A stream whose samples come from an object of another module, for example a tempo
// stream over a source channel. Every function but `read` may be null. They are called
// with the stream's own lock held (never two at once for one stream), on the thread that
// called the library function or on the mixing thread for `read`.
struct BassStreamOps {
    // Fills up to `bytes` bytes of float samples; returns the bytes written, with
    // BASS_STREAMPROC_END added when the stream has ended (as a STREAMPROC).
    DWORD (*read)(void* impl, float* buffer, DWORD bytes);
    // Length in bytes of this stream's timeline; (QWORD)-1 when not known. Null: unknown.
    QWORD (*getLength)(void* impl);
    // Moves the stream to byte `pos` of its timeline; false (with BassSetError) on failure.
    // The core then counts its position from `pos`. Null: the stream cannot seek.
    bool (*setPosition)(void* impl, QWORD pos, DWORD mode);
    // The tag block of type `tags`, or null (usually forwarded to the source).
    const char* (*getTags)(void* impl, DWORD tags);
    // Attributes the stream handles itself (true when handled). Attributes it does not
    // handle fall through to the core's (FREQ, VOL, BUFFER, ...).
    bool (*setAttribute)(void* impl, DWORD attrib, float value);
    bool (*getAttribute)(void* impl, DWORD attrib, float* value);
    // Called once when the stream is freed, after the last `read` has returned.
    void (*free)(void* impl);
    // Byte position on this stream's timeline of the end of what `read` has delivered,
    // for streams whose timeline can change under them (a tempo change rescales it).
    // The core reports it, minus the output latency of a played stream. Null: the core
    // counts the bytes delivered since the last setPosition.
    QWORD (*getPosition)(void* impl);
};

// Creates a stream of `freq` Hz and `chans` channels (flags: BASS_STREAM_DECODE,
// BASS_SAMPLE_FLOAT, ...) backed by `impl`. `ctype` and `plugin` go to BASS_CHANNELINFO.
HSTREAM BassCreateCustomStream(DWORD freq, DWORD chans, DWORD flags, DWORD ctype, HPLUGIN plugin,
                               const BassStreamOps* ops, void* impl);
// The object behind a custom stream (null for other handles or a stale one).
void* BassGetCustomStream(HSTREAM handle, const BassStreamOps* ops);

// ---- Effect types ----
// An effect works on float blocks in the channel's DSP chain, like a DSP callback.
struct BassFxType {
    // Creates the effect's state for a channel of `freq` Hz and `chans` channels.
    void* (*create)(DWORD freq, DWORD chans);
    void (*process)(void* state, float* samples, DWORD frames, DWORD chans);
    bool (*setParameters)(void* state, const void* params);
    bool (*getParameters)(void* state, void* params);
    void (*reset)(void* state);
    void (*destroy)(void* state);
};
// Makes BASS_ChannelSetFX accept `type` (BASS_FX_DX8_*, BASS_FX_BFX_*). Unregistered
// types fail with BASS_ERROR_ILLTYPE.
void BassRegisterFxType(DWORD type, const BassFxType* ops);

// ---- Add-on formats ----
// An opener tries to open a file as its format. It returns a stream handle (usually a
// custom stream), or 0 with the error set. It sets *claimed when the file is of its
// format, so that a damaged one is refused with the opener's error (BASS_ERROR_FILEFORM
// when there is nothing to play in it) instead of being handed to the next opener and
// the decoder. `unixPath` is the file's path for the native side, UTF-8.
typedef HSTREAM (*BassFileOpener)(const char* unixPath, DWORD flags, bool* claimed);
// Registers the opener of the add-on file `addonName` (for example "bassmidi.dll").
// It is used once BASS_PluginLoad has loaded a file of that name.
void BassRegisterAddonOpener(const char* addonName, BassFileOpener opener);
// True while the add-on `addonName` is loaded.
bool BassIsAddonLoaded(const char* addonName);

// ---- Paths ----
// The native (Unix) form of the file name BASS_StreamCreateFile would open:
// `file` is WCHAR text with BASS_UNICODE in `flags`, else 8-bit text in the ANSI code page.
// Names with a drive letter or UNC names are mapped by Wine; others are taken as native.
std::string BassFileNameToUnix(const void* file, DWORD flags);
