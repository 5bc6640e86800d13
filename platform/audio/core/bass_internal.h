// Inside the audio library: sources, channels, the handle table and the pieces that
// the core, the decoders, the network streams and the output devices share.
#pragma once
#include "platform/audio/core/bass.h"
#include "platform/audio/core/bass_extend.h"
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace bass {

// Sample buffers that grow without zeroing what is about to be written over.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    template <class U> struct rebind { using other = UninitializedAllocator<U>; };
    UninitializedAllocator() = default;
    template <class U> UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using SampleBuffer = std::vector<float, UninitializedAllocator<float>>;

// Where a channel's samples come from. Read is called with the channel's lock held.
struct Source {
    virtual ~Source() {}
    // Up to `bytes` bytes of float samples; result as a STREAMPROC's. A source that
    // has nothing ready yet (network) returns 0 without END and reports Stalled.
    virtual DWORD Read(float* buffer, DWORD bytes) = 0;
    virtual QWORD Length() { return (QWORD)-1; }
    virtual bool Seek(QWORD pos, DWORD mode) { BassSetError(BASS_ERROR_NOTAVAIL); return false; }
    virtual const char* Tags(DWORD type) { return nullptr; }
    virtual bool SetAttribute(DWORD attrib, float value) { return false; }
    virtual bool GetAttribute(DWORD attrib, float* value) { return false; }
    virtual bool Stalled() { return false; }
    // Sources that keep their own position on a timeline that can change under them
    // (tempo streams) give it here; the others leave the counting to the channel.
    virtual bool Position(QWORD* pos) { return false; }
    // Network: the whole stream has arrived (a DOWNLOAD sync set later fires at once).
    virtual bool Downloaded() { return false; }
    // Asked before the source is destroyed: stop background work, unblock reads.
    virtual void Cancel() {}
};

struct ChainEntry {
    DWORD handle = 0;
    int priority = 0;
    DSPPROC* proc = nullptr;          // a DSP callback
    void* user = nullptr;
    const BassFxType* fx = nullptr;   // or an effect
    void* fxState = nullptr;
    std::atomic<bool> removed{false};
};

struct Sync {
    DWORD handle = 0;
    DWORD type = 0;   // with BASS_SYNC_ONETIME
    SYNCPROC* proc = nullptr;
    void* user = nullptr;
    bool fired = false;   // DOWNLOAD syncs fire once
};

struct Channel {
    DWORD handle = 0;
    DWORD freq = 44100, chans = 2, flags = 0, ctype = BASS_CTYPE_STREAM;
    HPLUGIN plugin = 0;
    std::string filename;
    std::unique_ptr<Source> source;
    const BassStreamOps* customOps = nullptr;   // custom streams: their table and object
    void* customImpl = nullptr;

    std::recursive_mutex lock;      // held while the source is read or moved and the chain runs
    DWORD pullThread = 0;           // the thread inside a read (0 when none)
    bool freeWhenIdle = false;      // freed from inside its own callback
    std::vector<std::shared_ptr<ChainEntry>> chain;   // ordered; guarded by `lock`
    std::vector<Sync> syncs;                          // guarded by the table lock

    // Attributes.
    std::atomic<float> volume{1.0f};
    std::atomic<float> playFreq{0};     // FREQ; 0 = the channel's own rate
    std::atomic<float> bufferSeconds{-1};

    // State of a played channel.
    std::atomic<int> state{BASS_ACTIVE_STOPPED};
    bool ended = false;        // the source reported its end (guarded by `lock`)
    QWORD position = 0;        // bytes handed out after the chain (guarded by `lock`);
                               // the source's own when it keeps one (Source::Position)
    std::atomic<QWORD> latencyBytes{0};   // played channels: handed out but not yet heard
    bool endSyncDue = false;   // played channels: end reached, END fires once heard
    QWORD endAtFrame = 0;      // the device frame count at which the end is heard
    bool paddedEnd = false;    // the resampler got its closing frame
    // Resampler of a played channel (mixer thread, under `lock`).
    SampleBuffer pending;         // pulled frames not yet resampled
    double resamplePhase = 0;
    bool IsDecoding() const { return (flags & BASS_STREAM_DECODE) != 0; }
    DWORD FrameBytes() const { return chans * 4; }
};

// The handle table.
DWORD NewHandle();
std::shared_ptr<Channel> FindChannel(DWORD handle);   // null, error 5, when not a live channel
DWORD AddChannel(std::shared_ptr<Channel> channel);   // gives it its handle
std::vector<std::shared_ptr<Channel>> PlayingChannels();

// Reads processed samples of a channel (its lock held by the caller): the source, then
// the chain. Fills `bytes` unless the end comes first or the source stalls; sets
// `ended` at the end. Returns the bytes written.
DWORD PullChannel(Channel& channel, float* buffer, DWORD bytes);
// Completes a free that a callback of the channel asked for (its lock held).
void FinishDeferredFree(Channel& channel);
void QueueSync(Channel& channel, DWORD type, DWORD data);   // END, META, DOWNLOAD
void QueueSyncByHandle(DWORD channel, DWORD type, DWORD data);

// Configuration values.
DWORD ConfigValue(DWORD option);
std::string NetAgent();

// Output devices (bass_output.cpp).
struct DeviceDesc {
    std::string name;
    std::string wavPath;   // test device: the WAV file written
    int waveOutId = -1;    // a waveOut device
    std::u16string endpoint;   // a waveOut device's audio endpoint id (empty: not known)
    bool isNull = false;   // keeps time, writes nothing
    DWORD flags = 0;
};
const std::vector<DeviceDesc>& Devices();   // index 0 = device 1
void RefreshDevices();                      // reads the device list again (not while running)
void RefreshDevicesOnThisThread();          // the same, for a caller already on a thread of its own
bool DeviceWorkOnThisThread();              // BassDoDeviceWorkOnThisThread was called on this thread
bool StartOutput(int device);   // device 0 (no sound) or 1..; false with the error set
void StopOutput();
bool OutputRunning();
DWORD OutputDevice();           // the device in use
void WakeOutput();              // a channel starts playing: an idle device mixes at once

// Decoders (bass_decoder.cpp, bass_net.cpp).
std::unique_ptr<Source> OpenFileSource(const std::string& unixPath, bool fromMemory, const void* mem,
                                       QWORD offset, QWORD length, Channel& channel);
std::unique_ptr<Source> OpenUrlSource(const std::string& url, DWORD flags, DOWNLOADPROC* proc,
                                      void* user, bool aacOnly, Channel& channel);
// Add-ons (bass_addons.cpp).
bool AddonEnablesFormat(const std::string& formatName);   // FFmpeg demuxer/codec name
std::vector<BassFileOpener> LoadedAddonOpeners();

}  // namespace bass
