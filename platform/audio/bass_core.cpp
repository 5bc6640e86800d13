// The audio library's core: handles and errors, configuration, streams, channel
// control, attributes, the DSP/effect chain, syncs and their thread, custom streams.
#include "platform/audio/bass_internal.h"
#include "platform/audio/bass_aac.h"
#include "platform/audio/bass_modules.h"
#include "platform/audio/bass_decoder.h"
#include "app/paths.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <unordered_map>

namespace bass {

// Each thread has its own slot. Fail and Ok set it at the end of each public call, and
// BASS_ErrorGetCode reads back the result of the calling thread's last call.
static thread_local int t_error = BASS_OK;

// The same lock also guards the effect types, the effect-entry map and each channel's sync list.
// The sync thread waits on it through g_syncWake.
static std::mutex g_table;   // the handle table, syncs and the sync queue
static std::unordered_map<DWORD, std::shared_ptr<Channel>> g_channels;
static std::unordered_map<DWORD, DWORD> g_owner;   // DSP/FX/sync handle -> channel
// Channels, syncs, DSPs and effects all draw from this one atomic counter, so handles of different
// kinds stay distinct and NewHandle needs no lock.
static std::atomic<DWORD> g_nextHandle{0x10000};
// BassRegisterFxType fills this map from effect type to its ops, and BASS_ChannelSetFX looks the
// type up here.
static std::map<DWORD, const BassFxType*> g_fxTypes;
// FindFx reaches an effect from its handle alone through this map. Each entry is dropped when its
// effect or its channel is removed.
static std::unordered_map<DWORD, std::shared_ptr<ChainEntry>> g_fxEntries;

static std::mutex g_configLock;
// The array is indexed directly by the option number. ConfigValue returns 0 for options of 16 and
// above.
static DWORD g_config[16] = {500, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5000, 5000, 0, 0, 75};
// This is kept apart from the array and limited to 1 to 1000 by BASS_SetConfig.
static DWORD g_midiVoices = 128;
static std::string g_netAgent;

DWORD NewHandle() { return g_nextHandle++; }

// On a miss the error is set to HANDLE. On a hit the error is left alone for the caller to settle.
// The shared_ptr keeps the channel alive even if another thread frees its handle meanwhile.
std::shared_ptr<Channel> FindChannel(DWORD handle) {
    std::lock_guard<std::mutex> hold(g_table);
    auto it = g_channels.find(handle);
    if (it == g_channels.end()) { t_error = BASS_ERROR_HANDLE; return nullptr; }
    return it->second;
}

// The handle is taken before the lock. The channel can be found only once it is in the table.
DWORD AddChannel(std::shared_ptr<Channel> channel) {
    channel->handle = NewHandle();
    std::lock_guard<std::mutex> hold(g_table);
    g_channels[channel->handle] = channel;
    return channel->handle;
}

// Only non-decoding channels whose state is PLAYING are taken. They are copied under the lock so
// that the caller can work through them without holding g_table.
std::vector<std::shared_ptr<Channel>> PlayingChannels() {
    std::vector<std::shared_ptr<Channel>> out;
    std::lock_guard<std::mutex> hold(g_table);
    for (auto& item : g_channels)
        if (!item.second->IsDecoding() && item.second->state.load() == BASS_ACTIVE_PLAYING)
            out.push_back(item.second);
    return out;
}

DWORD ConfigValue(DWORD option) {
    std::lock_guard<std::mutex> hold(g_configLock);
    if (option == BASS_CONFIG_MIDI_VOICES) return g_midiVoices;
    return option < 16 ? g_config[option] : 0;
}

std::string NetAgent() {
    std::lock_guard<std::mutex> hold(g_configLock);
    return g_netAgent;
}

// The first call's count includes the terminator: for L"ab" n is 3 and the string gets 2 bytes. A
// count of 1 or less (empty text or a failed conversion) gives "".
std::string WideToUtf8(const WCHAR* text) {
    if (!text) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return std::string();
    std::string out(n - 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
    return out;
}

// ---- Syncs ----

struct QueuedSync {
    // The queued call carries its own copy of the proc and user value, so the sync thread needs no
    // lookup in the table.
    DWORD channel, sync, data;
    SYNCPROC* proc;
    void* user;
};
static std::deque<QueuedSync> g_syncQueue;
static std::condition_variable g_syncWake;
// This is created on the first sync that matches anything, inside QueueSyncLocked with g_table
// held, so at most one is started.
static HANDLE g_syncThread = nullptr;

// Procs run one at a time in queue order. g_table is released around each call, so a proc may call
// back into these functions (for example BASS_ChannelRemoveSync) without deadlocking on the lock.
static DWORD WINAPI SyncThread(void*) {
    std::unique_lock<std::mutex> hold(g_table);
    for (;;) {
        g_syncWake.wait(hold, [] { return !g_syncQueue.empty(); });
        QueuedSync item = g_syncQueue.front();
        g_syncQueue.pop_front();
        hold.unlock();
        item.proc(item.sync, item.channel, item.data, item.user);
        hold.lock();
    }
    return 0;
}

// With g_table held.
static void QueueSyncLocked(Channel& channel, DWORD type, DWORD data) {
    bool any = false;
    for (size_t i = 0; i < channel.syncs.size();) {
        Sync& sync = channel.syncs[i];
        if ((sync.type & ~BASS_SYNC_ONETIME) != type || sync.fired) { ++i; continue; }
        if (type == BASS_SYNC_DOWNLOAD) sync.fired = true;
        g_syncQueue.push_back({channel.handle, sync.handle, data, sync.proc, sync.user});
        any = true;
        if (sync.type & BASS_SYNC_ONETIME) {
            g_owner.erase(sync.handle);
            channel.syncs.erase(channel.syncs.begin() + i);
        } else {
            ++i;
        }
    }
    // When no sync matched, no thread is created or woken.
    if (!any) return;
    if (!g_syncThread) g_syncThread = CreateThread(nullptr, 0, SyncThread, nullptr, 0, nullptr);
    g_syncWake.notify_one();
}

// The table check means a channel that BASS_StreamFree has already taken out queues nothing.
void QueueSync(Channel& channel, DWORD type, DWORD data) {
    std::lock_guard<std::mutex> hold(g_table);
    if (g_channels.count(channel.handle)) QueueSyncLocked(channel, type, data);
}

void QueueSyncByHandle(DWORD handle, DWORD type, DWORD data) {
    std::lock_guard<std::mutex> hold(g_table);
    auto it = g_channels.find(handle);
    if (it != g_channels.end()) QueueSyncLocked(*it->second, type, data);
}

// ---- Reading a channel ----

static void RunChain(Channel& channel, float* buffer, DWORD bytes) {
    // The chain is copied so that a callback that adds or removes entries does not disturb the
    // loop. Entries marked removed in the meantime are skipped. A DSP gets a byte count, while an
    // effect gets frames: the bytes divided by the channel's frame size.
    if (channel.chain.empty() || bytes == 0) return;
    std::vector<std::shared_ptr<ChainEntry>> chain = channel.chain;   // callbacks may change it
    for (auto& entry : chain) {
        if (entry->removed.load()) continue;
        if (entry->proc) entry->proc(entry->handle, channel.handle, buffer, bytes, entry->user);
        else if (entry->fx) entry->fx->process(entry->fxState, buffer, bytes / channel.FrameBytes(), channel.chans);
    }
}

// buffer is a float array, so a byte offset got maps to element got / 4. pullThread records the
// reading thread so that BASS_StreamFree called from inside a callback defers the free. The
// previous value is restored, so nested reads unwind correctly.
DWORD PullChannel(Channel& channel, float* buffer, DWORD bytes) {
    // The request is cut to whole frames: with an 8-byte frame, 100 bytes become 96.
    bytes -= bytes % channel.FrameBytes();
    DWORD got = 0;
    if (!channel.source) return 0;
    DWORD previous = channel.pullThread;
    channel.pullThread = GetCurrentThreadId();
    while (got < bytes && !channel.ended && !channel.freeWhenIdle) {
        DWORD r;
        try {
            r = channel.source->Read(buffer + got / 4, bytes - got);
        } catch (...) {   // a source that cannot go on ends here, with what it gave
            r = BASS_STREAMPROC_END;
        }
        // The source marks its end with a flag inside the returned count. The flag is masked off,
        // the count is capped at what was asked and trimmed to whole frames. The end is then
        // recorded after the bytes are counted.
        DWORD n = r & ~BASS_STREAMPROC_END;
        if (n > bytes - got) n = bytes - got;
        n -= n % channel.FrameBytes();
        got += n;
        if (r & BASS_STREAMPROC_END) { channel.ended = true; break; }
        // A zero read without the end flag stops the loop instead of spinning on a source that has
        // nothing yet.
        if (n == 0) break;
    }
    // The chain runs once over the whole gathered block, and the position advances by the same
    // number of bytes.
    RunChain(channel, buffer, got);
    channel.pullThread = previous;
    channel.position += got;
    return got;
}

static void DestroyChannel(Channel& channel);
void FinishDeferredFree(Channel& channel);

// Moves the source; false (with the error set) when it cannot, exceptions included.
static bool SeekSource(Channel& channel, QWORD pos, DWORD mode) {
    try {
        return channel.source->Seek(pos, mode);
    } catch (const std::bad_alloc&) {
        BassSetError(BASS_ERROR_MEM);
    } catch (...) {
        BassSetError(BASS_ERROR_POSITION);
    }
    return false;
}

// After a read from the channel's own thread: finish a free asked for by a callback.
void FinishDeferredFree(Channel& channel) {
    if (channel.freeWhenIdle && channel.pullThread == 0) {
        channel.freeWhenIdle = false;
        DestroyChannel(channel);
    }
}

// With the channel's lock held and the channel already out of the table.
static void DestroyChannel(Channel& channel) {
    for (auto& entry : channel.chain) {
        entry->removed = true;
        if (entry->fx && entry->fxState) entry->fx->destroy(entry->fxState);
        entry->fxState = nullptr;
    }
    channel.chain.clear();
    channel.source.reset();   // a custom stream's free runs here
}

}  // namespace bass

using namespace bass;

// FALSE is 0, so functions that return handles also use Fail as a zero handle.
static BOOL Fail(int code) { t_error = code; return FALSE; }
static BOOL Ok() { t_error = BASS_OK; return TRUE; }

void BassSetError(int code) { t_error = code; }
int BASS_ErrorGetCode() { return t_error; }

// ---- Configuration ----

BOOL BASS_SetConfig(DWORD option, DWORD value) {
    std::lock_guard<std::mutex> hold(g_configLock);
    switch (option) {
    case BASS_CONFIG_BUFFER: value = std::max<DWORD>(10, std::min<DWORD>(value, 5000)); break;
    case BASS_CONFIG_UPDATEPERIOD: value = std::max<DWORD>(5, std::min<DWORD>(value, 500)); break;
    case BASS_CONFIG_CURVE_VOL: value = value ? 1 : 0; break;
    case BASS_CONFIG_NET_TIMEOUT: case BASS_CONFIG_NET_BUFFER: break;
    case BASS_CONFIG_NET_PREBUF: value = std::min<DWORD>(value, 100); break;
    case BASS_CONFIG_MIDI_VOICES:
        if (value < 1 || value > 1000) return Fail(BASS_ERROR_ILLPARAM);
        g_midiVoices = value;
        return Ok();
    default: return Fail(BASS_ERROR_ILLTYPE);
    }
    g_config[option] = value;
    return Ok();
}

// Only the listed options are readable. Any other option gives (DWORD)-1 with ILLTYPE.
DWORD BASS_GetConfig(DWORD option) {
    switch (option) {
    case BASS_CONFIG_BUFFER: case BASS_CONFIG_UPDATEPERIOD: case BASS_CONFIG_CURVE_VOL:
    case BASS_CONFIG_NET_TIMEOUT: case BASS_CONFIG_NET_BUFFER: case BASS_CONFIG_NET_PREBUF:
    case BASS_CONFIG_MIDI_VOICES:
        Ok();
        return ConfigValue(option);
    }
    Fail(BASS_ERROR_ILLTYPE);
    return (DWORD)-1;
}

// The text is copied into g_netAgent. A null pointer stores an empty agent.
BOOL BASS_SetConfigPtr(DWORD option, const void* value) {
    if (option != BASS_CONFIG_NET_AGENT) return Fail(BASS_ERROR_ILLTYPE);
    std::lock_guard<std::mutex> hold(g_configLock);
    g_netAgent = value ? static_cast<const char*>(value) : "";
    return Ok();
}

// The pointer refers to g_netAgent's own buffer, so a later BASS_SetConfigPtr can invalidate it.
// An empty agent reads as nullptr.
const void* BASS_GetConfigPtr(DWORD option) {
    if (option != BASS_CONFIG_NET_AGENT) { Fail(BASS_ERROR_ILLTYPE); return nullptr; }
    Ok();
    std::lock_guard<std::mutex> hold(g_configLock);
    return g_netAgent.empty() ? nullptr : g_netAgent.c_str();
}

// ---- Devices ----

namespace {

// The caller waits for the worker to end, so this request can live on the caller's stack.
struct InitRequest {
    int device;
    int error = BASS_OK;
};

// Enumerating and opening the system's devices may pump the calling thread's
// messages; it runs on a thread of its own so that the caller's window sees nothing.
DWORD WINAPI InitOnWorker(void* param) {
    InitRequest* request = static_cast<InitRequest*>(param);
    RefreshDevicesOnThisThread();
    const auto& devices = Devices();
    int device = request->device;
    // Device numbers start at 1, because 0 is the "No sound" device. With devices A and B where
    // only B is the default, -1 becomes 2. Without any default the first device is used, and an
    // empty list leaves 0.
    if (device == -1) {
        device = 0;
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].flags & BASS_DEVICE_DEFAULT) { device = (int)i + 1; break; }
        if (device == 0 && !devices.empty()) device = 1;
    }
    // Device 0 passes both checks, since the enabled flag is checked only for real devices.
    if (device < 0 || device > (int)devices.size()) { request->error = BASS_ERROR_DEVICE; return 0; }
    if (device > 0 && !(devices[device - 1].flags & BASS_DEVICE_ENABLED)) { request->error = BASS_ERROR_DEVICE; return 0; }
    if (!StartOutput(device)) request->error = BASS_ErrorGetCode();
    return 0;
}

}  // namespace

// When DeviceWorkOnThisThread allows it, the work runs inline. Otherwise it runs on a new thread
// and the call waits for that thread without a time limit. The error the worker recorded becomes
// this thread's error.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND window, const void* reserved) {
    BassInitModules();  // effect types and the MIDI opener; registering twice is harmless
    if (OutputRunning()) return Fail(BASS_ERROR_ALREADY);
    InitRequest request;
    request.device = device;
    if (DeviceWorkOnThisThread()) {
        InitOnWorker(&request);
        return request.error != BASS_OK ? Fail(request.error) : Ok();
    }
    HANDLE worker = CreateThread(nullptr, 0, InitOnWorker, &request, 0, nullptr);
    if (!worker) return Fail(BASS_ERROR_MEM);
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    if (request.error != BASS_OK) return Fail(request.error);
    return Ok();
}

// The handles are collected under g_table and freed after it is released, because BASS_StreamFree
// locks g_table itself and std::mutex cannot be taken twice.
BOOL BASS_Free() {
    if (!OutputRunning()) return Fail(BASS_ERROR_INIT);
    std::vector<DWORD> handles;
    {
        std::lock_guard<std::mutex> hold(g_table);
        for (auto& item : g_channels) handles.push_back(item.first);
    }
    for (DWORD h : handles) BASS_StreamFree(h);
    StopOutput();
    return Ok();
}

// Device 0 is always the enabled "No sound" entry, and numbers 1 to n map to the list entries 0 to
// n-1. The INIT flag marks the device the output runs on. The names point into the device list and
// are not copied.
BOOL BASS_GetDeviceInfo(DWORD device, BASS_DEVICEINFO* info) {
    if (!info) return Fail(BASS_ERROR_ILLPARAM);
    static const char* noSound = "No sound";
    const auto& devices = Devices();
    if (device == 0) {
        info->name = noSound;
        info->driver = nullptr;
        info->flags = BASS_DEVICE_ENABLED | (OutputRunning() && OutputDevice() == 0 ? BASS_DEVICE_INIT : 0);
        return Ok();
    }
    if (device > devices.size()) return Fail(BASS_ERROR_DEVICE);
    const DeviceDesc& d = devices[device - 1];
    info->name = d.name.c_str();
    info->driver = d.wavPath.empty() ? "" : d.wavPath.c_str();
    info->flags = d.flags | (OutputRunning() && OutputDevice() == device ? BASS_DEVICE_INIT : 0);
    return Ok();
}

DWORD BASS_GetDevice() {
    if (!OutputRunning()) { Fail(BASS_ERROR_INIT); return (DWORD)-1; }
    Ok();
    return OutputDevice();
}

// ---- Streams ----

namespace {

// The handle is filled in after AddChannel, because the channel's number exists only then, and the
// proc receives that number on each read.
struct ProcSource : Source {
    STREAMPROC* proc;
    void* user;
    DWORD handle = 0;
    ProcSource(STREAMPROC* p, void* u) : proc(p), user(u) {}
    DWORD Read(float* buffer, DWORD bytes) override { return proc(handle, buffer, bytes, user); }
};

// The source owns impl: ops->free runs when the source is destroyed, which happens when the
// channel is destroyed.
struct CustomSource : Source {
    const BassStreamOps* ops;
    void* impl;
    std::atomic<bool> waiting{false};   // the last read came short of the end (its source stalls)
    CustomSource(const BassStreamOps* o, void* i) : ops(o), impl(i) {}
    ~CustomSource() override { if (ops->free) ops->free(impl); }
    DWORD Read(float* buffer, DWORD bytes) override {
        DWORD r = ops->read(impl, buffer, bytes);
        // A read asked for 4096 bytes that returns 1000 without the end flag sets waiting, and
        // BASS_ChannelIsActive then reports STALLED.
        waiting = !(r & BASS_STREAMPROC_END) && (r & ~BASS_STREAMPROC_END) < bytes;
        return r;
    }
    bool Stalled() override { return waiting.load(); }
    // (QWORD)-1 stands for an unknown length, which BASS_ChannelGetLength turns into NOTAVAIL.
    QWORD Length() override { return ops->getLength ? ops->getLength(impl) : (QWORD)-1; }
    bool Seek(QWORD pos, DWORD mode) override {
        if (!ops->setPosition) { BassSetError(BASS_ERROR_NOTAVAIL); return false; }
        return ops->setPosition(impl, pos, mode);
    }
    const char* Tags(DWORD type) override { return ops->getTags ? ops->getTags(impl, type) : nullptr; }
    // Returning false leaves the caller's position unchanged, so the channel's own byte count is
    // used.
    bool Position(QWORD* pos) override {
        if (!ops->getPosition) return false;
        *pos = ops->getPosition(impl);
        return true;
    }
    // Both return false when the op is missing or declines, and the channel's own attribute
    // handling then runs.
    bool SetAttribute(DWORD attrib, float value) override {
        return ops->setAttribute && ops->setAttribute(impl, attrib, value);
    }
    bool GetAttribute(DWORD attrib, float* value) override {
        return ops->getAttribute && ops->getAttribute(impl, attrib, value);
    }
};

}  // namespace

// The stream is created even when the output is not running? No: without a running output it fails
// with INIT. Rate and channel count outside 1 to 768000 and 1 to 32 fail with FORMAT, and samples
// are always float.
HSTREAM BASS_StreamCreate(DWORD freq, DWORD chans, DWORD flags, STREAMPROC* proc, void* user) {
    if (!OutputRunning()) return Fail(BASS_ERROR_INIT);
    if (!proc) return Fail(BASS_ERROR_ILLPARAM);
    if (freq < 1 || freq > 768000) return Fail(BASS_ERROR_FORMAT);
    if (chans < 1 || chans > 32) return Fail(BASS_ERROR_FORMAT);
    auto channel = std::make_shared<Channel>();
    channel->freq = freq;
    channel->chans = chans;
    channel->flags = flags | BASS_SAMPLE_FLOAT;
    channel->ctype = BASS_CTYPE_STREAM;
    auto source = std::make_unique<ProcSource>(proc, user);
    ProcSource* raw = source.get();
    channel->source = std::move(source);
    DWORD handle = AddChannel(channel);
    raw->handle = handle;
    Ok();
    return handle;
}

// A ctype of 0 becomes BASS_CTYPE_STREAM. The ops pointer is kept so that BassGetCustomStream can
// tell which implementation made the stream.
HSTREAM BassCreateCustomStream(DWORD freq, DWORD chans, DWORD flags, DWORD ctype, HPLUGIN plugin,
                               const BassStreamOps* ops, void* impl) {
    if (!OutputRunning()) return Fail(BASS_ERROR_INIT);
    if (!ops || !ops->read) return Fail(BASS_ERROR_ILLPARAM);
    if (freq < 1 || chans < 1 || chans > 32) return Fail(BASS_ERROR_FORMAT);
    auto channel = std::make_shared<Channel>();
    channel->freq = freq;
    channel->chans = chans;
    channel->flags = flags | BASS_SAMPLE_FLOAT;
    channel->ctype = ctype ? ctype : BASS_CTYPE_STREAM;
    channel->plugin = plugin;
    channel->customOps = ops;
    channel->customImpl = impl;
    channel->source = std::make_unique<CustomSource>(ops, impl);
    DWORD handle = AddChannel(channel);
    Ok();
    return handle;
}

// impl is returned only when the stream was made with this same ops table. Any other stream fails
// with HANDLE.
void* BassGetCustomStream(HSTREAM handle, const BassStreamOps* ops) {
    auto channel = FindChannel(handle);
    if (!channel) return nullptr;
    if (channel->customOps != ops) { Fail(BASS_ERROR_HANDLE); return nullptr; }
    Ok();
    return channel->customImpl;
}

std::string BassFileNameToUnix(const void* file, DWORD flags) {
    if (!file) return std::string();
    WString ansiName;
    const WCHAR* wide = static_cast<const WCHAR*>(file);
    // Without BASS_UNICODE the name is converted from the ANSI code page. The count includes the
    // terminator, which is trimmed off.
    if (!(flags & BASS_UNICODE)) {
        // 8-bit names are in the ANSI code page, as the Win32 "A" functions take them.
        const char* name = static_cast<const char*>(file);
        int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
        if (n <= 0) return std::string();
        ansiName.resize(n);
        MultiByteToWideChar(CP_ACP, 0, name, -1, &ansiName[0], n);
        ansiName.resize(n - 1);
        wide = ansiName.c_str();
    }
    // A path with a drive letter or a UNC path goes through Wine's mapping; anything
    // else is taken as a native path already.
    bool windowsPath = (wide[0] && wide[1] == ':') || (wide[0] == '\\' && wide[1] == '\\');
    if (windowsPath) {
        std::string unix = ToUnixPath(WString(wide));
        if (!unix.empty()) return unix;
    }
    std::string out = bass::WideToUtf8(wide);
    // A relative name such as dir\a.mp3 becomes dir/a.mp3.
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// Loaded add-on openers are tried in order. The first handle returned wins. An opener that claimed
// the file, or failed with anything other than FILEFORM, ends the search with its error. Only
// DECODE is kept from the flags. A memory file of length 0 fails with ILLPARAM.
static HSTREAM CreateFileStream(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) {
    if (!OutputRunning()) return Fail(BASS_ERROR_INIT);
    if (!file) return Fail(BASS_ERROR_FILEOPEN);
    auto channel = std::make_shared<Channel>();
    channel->flags = (flags & (BASS_STREAM_DECODE)) | BASS_SAMPLE_FLOAT;
    std::string path;
    if (!mem) {
        path = BassFileNameToUnix(file, flags);
        if (path.empty()) return Fail(BASS_ERROR_FILEOPEN);
        for (BassFileOpener opener : LoadedAddonOpeners()) {
            bool claimed = false;
            HSTREAM h = opener(path.c_str(), flags, &claimed);
            if (h) { Ok(); return h; }
            if (claimed || BASS_ErrorGetCode() != BASS_ERROR_FILEFORM) return 0;
        }
        channel->filename = path;
    } else if (length == 0) {
        return Fail(BASS_ERROR_ILLPARAM);
    }
    channel->source = OpenFileSource(path, mem != FALSE, file, offset, length, *channel);
    if (!channel->source) return 0;   // the opener set the error
    DWORD handle = AddChannel(channel);
    Ok();
    return handle;
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) {
    return BassGuardedOpen([&] { return CreateFileStream(mem, file, offset, length, flags); });
}

// Unlike AddChannel, the handle is taken before the source opens, and the channel enters the table
// only after the open succeeds. A failed open therefore leaves nothing in the table and only uses
// up a number.
static HSTREAM CreateUrl(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user, bool aac) {
    if (!OutputRunning()) return Fail(BASS_ERROR_INIT);
    if (!url || !*url) return Fail(BASS_ERROR_FILEOPEN);
    auto channel = std::make_shared<Channel>();
    channel->flags = (flags & (BASS_STREAM_DECODE | BASS_STREAM_BLOCK | BASS_STREAM_STATUS)) | BASS_SAMPLE_FLOAT;
    channel->filename = url;
    channel->ctype = BASS_CTYPE_STREAM_URL;
    channel->handle = NewHandle();
    channel->source = OpenUrlSource(url, flags, proc, user, aac, *channel);
    if (!channel->source) return 0;
    {
        std::lock_guard<std::mutex> hold(g_table);
        g_channels[channel->handle] = channel;
    }
    Ok();
    return channel->handle;
}

HSTREAM BASS_StreamCreateURL(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user) {
    return BassGuardedOpen([&] { return CreateUrl(url, offset, flags, proc, user, false); });
}

HSTREAM BASS_AAC_StreamCreateURL(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user) {
    return BassGuardedOpen([&] { return CreateUrl(url, offset, flags, proc, user, true); });
}

// The free runs in this order. Under g_table, the channel leaves the table, its queued syncs are
// dropped, its FREE syncs are collected, and its sync and chain handles are forgotten. Then it is
// marked stopped and its FREE syncs are called on this thread. Finally the source is cancelled and
// the channel's lock is taken for destruction.
BOOL BASS_StreamFree(HSTREAM handle) {
    std::shared_ptr<Channel> channel;
    std::vector<Sync> freeSyncs;
    {
        std::lock_guard<std::mutex> hold(g_table);
        auto it = g_channels.find(handle);
        if (it == g_channels.end()) return Fail(BASS_ERROR_HANDLE);
        channel = it->second;
        g_channels.erase(it);
        for (auto i = g_syncQueue.begin(); i != g_syncQueue.end();)
            i = i->channel == handle ? g_syncQueue.erase(i) : i + 1;
        for (auto& sync : channel->syncs) {
            g_owner.erase(sync.handle);
            if ((sync.type & ~BASS_SYNC_ONETIME) == BASS_SYNC_FREE) freeSyncs.push_back(sync);
        }
        channel->syncs.clear();
        for (auto& entry : channel->chain) {
            g_owner.erase(entry->handle);
            g_fxEntries.erase(entry->handle);
        }
    }
    channel->state = BASS_ACTIVE_STOPPED;
    for (auto& sync : freeSyncs) sync.proc(sync.handle, handle, 0, sync.user);
    // The cancel comes before the lock, since a read on another thread holds the channel's lock
    // for as long as it runs.
    if (channel->source) channel->source->Cancel();
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    // The lock is recursive, so a thread already inside a read of this channel (a DSP or stream
    // proc) gets here. It only marks the free, which FinishDeferredFree completes after the read.
    if (channel->pullThread == GetCurrentThreadId()) {
        channel->freeWhenIdle = true;   // freed from inside its own callback
        return Ok();
    }
    DestroyChannel(*channel);
    return Ok();
}

// ---- Channel control ----

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
    auto channel = FindChannel(handle);
    if (!channel) return FALSE;
    if (channel->IsDecoding()) return Fail(BASS_ERROR_DECODE);
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    if (restart || channel->ended) {
        if (channel->source && SeekSource(*channel, 0, BASS_POS_BYTE)) {
            channel->position = 0;
            channel->ended = false;
            channel->endSyncDue = false;
            channel->pending.clear();
            channel->latencyBytes = 0;
            channel->paddedEnd = false;
        } else if (restart) {
            return FALSE;
        }
    }
    channel->state = BASS_ACTIVE_PLAYING;
    WakeOutput();
    return Ok();
}

BOOL BASS_ChannelPause(DWORD handle) {
    auto channel = FindChannel(handle);
    if (!channel) return FALSE;
    if (channel->IsDecoding()) return Fail(BASS_ERROR_DECODE);
    // The switch happens only from PLAYING. A paused channel gives ALREADY and any other state
    // gives NOPLAY.
    int expected = BASS_ACTIVE_PLAYING;
    if (!channel->state.compare_exchange_strong(expected, BASS_ACTIVE_PAUSED))
        return Fail(expected == BASS_ACTIVE_PAUSED ? BASS_ERROR_ALREADY : BASS_ERROR_NOPLAY);
    return Ok();
}

// This takes or releases the same recursive lock that reads, seeks and attribute calls use. A lock
// and its unlock must come from the same thread, and every lock needs its own unlock.
BOOL BASS_ChannelLock(DWORD handle, BOOL lock) {
    auto channel = FindChannel(handle);
    if (!channel) return FALSE;
    if (lock) channel->lock.lock();
    else channel->lock.unlock();
    return Ok();
}

BOOL BASS_ChannelStop(DWORD handle) {
    auto channel = FindChannel(handle);
    if (!channel) return FALSE;
    if (channel->IsDecoding()) return Fail(BASS_ERROR_DECODE);
    // Only the state changes, and the position is kept. A later play without restart goes on from
    // it.
    channel->state = BASS_ACTIVE_STOPPED;
    return Ok();
}

// An unknown handle reads as STOPPED, with the error left at HANDLE. A decoding channel is STOPPED
// once ended, STALLED while its source stalls, and PLAYING otherwise. A playing channel with a
// stalled source reads as STALLED.
DWORD BASS_ChannelIsActive(DWORD handle) {
    auto channel = FindChannel(handle);
    if (!channel) return BASS_ACTIVE_STOPPED;
    Ok();
    if (channel->IsDecoding()) {
        std::lock_guard<std::recursive_mutex> hold(channel->lock);
        if (channel->ended) return BASS_ACTIVE_STOPPED;
        return channel->source && channel->source->Stalled() ? BASS_ACTIVE_STALLED : BASS_ACTIVE_PLAYING;
    }
    int state = channel->state.load();
    if (state == BASS_ACTIVE_PLAYING && channel->source && channel->source->Stalled()) return BASS_ACTIVE_STALLED;
    return (DWORD)state;
}

// filename points into the channel and is nullptr when empty. origres is always 0.
BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info) {
    if (!info) return Fail(BASS_ERROR_ILLPARAM);
    auto channel = FindChannel(handle);
    if (!channel) return FALSE;
    info->freq = channel->freq;
    info->chans = channel->chans;
    info->flags = channel->flags;
    info->ctype = channel->ctype;
    info->origres = 0;
    info->plugin = channel->plugin;
    info->filename = channel->filename.empty() ? nullptr : channel->filename.c_str();
    return Ok();
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode) {
    auto channel = FindChannel(handle);
    if (!channel) return (QWORD)-1;
    // Only the low byte of mode is compared, and byte positions are the only mode supported.
    if ((mode & 0xff) != BASS_POS_BYTE) { Fail(BASS_ERROR_NOTAVAIL); return (QWORD)-1; }
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    QWORD length = channel->source ? channel->source->Length() : (QWORD)-1;
    if (length == (QWORD)-1) { Fail(BASS_ERROR_NOTAVAIL); return length; }
    Ok();
    return length;
}

// A source that reports its own position overrides the channel's count. For a played channel,
// latencyBytes is taken off: 10000 with 3000 of latency reads 7000, and a latency larger than the
// position reads 0.
QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode) {
    auto channel = FindChannel(handle);
    if (!channel) return (QWORD)-1;
    if ((mode & 0xff) != BASS_POS_BYTE) { Fail(BASS_ERROR_NOTAVAIL); return (QWORD)-1; }
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    QWORD pos = channel->position;
    if (channel->source) channel->source->Position(&pos);
    if (!channel->IsDecoding()) {
        QWORD latency = channel->latencyBytes.load();
        pos = pos > latency ? pos - latency : 0;
    }
    Ok();
    return pos;
}

// The position is rounded down to a frame boundary and checked against a known length. After a
// successful seek, the pending data, resample phase, latency and end state are cleared, and every
// effect is reset.
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode) {
    auto channel = FindChannel(handle);
    if (!channel) return FALSE;
    if ((mode & 0xff) != BASS_POS_BYTE) return Fail(BASS_ERROR_NOTAVAIL);
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    if (!channel->source) return Fail(BASS_ERROR_HANDLE);
    pos -= pos % channel->FrameBytes();
    QWORD length = channel->source->Length();
    if (length != (QWORD)-1 && pos > length) return Fail(BASS_ERROR_POSITION);
    if (!SeekSource(*channel, pos, mode)) return FALSE;
    channel->position = pos;
    channel->ended = false;
    channel->endSyncDue = false;
    channel->pending.clear();
    channel->resamplePhase = 0;
    channel->latencyBytes = 0;
    channel->paddedEnd = false;
    for (auto& entry : channel->chain)
        if (entry->fx && entry->fxState && entry->fx->reset) entry->fx->reset(entry->fxState);
    return Ok();
}

// Only whole frames count, at the stream's own rate, not playFreq. With an 8-byte frame at 44100
// Hz, 352800 bytes give 44100 frames, which is 1.0 s.
double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) {
    auto channel = FindChannel(handle);
    if (!channel) return -1;
    Ok();
    return (double)(pos / channel->FrameBytes()) / channel->freq;
}

QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double seconds) {
    auto channel = FindChannel(handle);
    if (!channel) return (QWORD)-1;
    if (seconds < 0) seconds = 0;
    Ok();
    // The tiny addition keeps a product that should be whole, but comes out a hair below it, from
    // losing a frame to truncation. One second at 44100 Hz with 8-byte frames gives 352800.
    return (QWORD)(seconds * channel->freq + 1e-9) * channel->FrameBytes();
}

// Only decoding channels can be read this way. The FLOAT bit is removed from the length because
// samples are always float.
DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
    auto channel = FindChannel(handle);
    if (!channel) return (DWORD)-1;
    if (!channel->IsDecoding()) { Fail(BASS_ERROR_DECODE); return (DWORD)-1; }
    if (!buffer) { Fail(BASS_ERROR_ILLPARAM); return (DWORD)-1; }
    length &= ~(DWORD)BASS_DATA_FLOAT;
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    if (channel->ended || !channel->source) { Fail(BASS_ERROR_ENDED); return (DWORD)-1; }
    DWORD got = PullChannel(*channel, static_cast<float*>(buffer), length);
    bool endedNow = channel->ended;
    // This runs with the channel's lock still held, as DestroyChannel requires.
    FinishDeferredFree(*channel);
    // If the read above completed a deferred free, the channel is out of the table, and QueueSync
    // then queues nothing.
    if (endedNow) QueueSync(*channel, BASS_SYNC_END, 0);
    if (got == 0 && endedNow) { Fail(BASS_ERROR_ENDED); return (DWORD)-1; }
    Ok();
    return got;
}

// ---- Attributes ----

BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
    auto channel = FindChannel(handle);
    if (!channel) return FALSE;
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    // The source gets the first chance at any attribute. Only when it declines are the channel's
    // own attributes handled.
    if (channel->source && channel->source->SetAttribute(attrib, value)) return Ok();
    switch (attrib) {
    case BASS_ATTRIB_FREQ:
        // A rate of 0 means the stream's own rate, which is what BASS_ChannelGetAttribute reports
        // for any stored rate that is not above 0.
        if (value != 0 && (value < 100 || value > 768000)) return Fail(BASS_ERROR_ILLPARAM);
        channel->playFreq = value;
        return Ok();
    case BASS_ATTRIB_VOL:
        if (value < 0 || std::isnan(value)) return Fail(BASS_ERROR_ILLPARAM);
        channel->volume = value;
        return Ok();
    case BASS_ATTRIB_BUFFER:
        // Negative values are refused. While the stored value is below 0, the getter reports the
        // configured buffer in seconds, so 500 ms reads as 0.5.
        if (value < 0) return Fail(BASS_ERROR_ILLPARAM);
        channel->bufferSeconds = value;
        return Ok();
    }
    return Fail(BASS_ERROR_ILLTYPE);
}

BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value) {
    if (!value) return Fail(BASS_ERROR_ILLPARAM);
    auto channel = FindChannel(handle);
    if (!channel) return FALSE;
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    if (channel->source && channel->source->GetAttribute(attrib, value)) return Ok();
    switch (attrib) {
    case BASS_ATTRIB_FREQ: {
        float f = channel->playFreq.load();
        *value = f > 0 ? f : (float)channel->freq;
        return Ok();
    }
    case BASS_ATTRIB_VOL: *value = channel->volume.load(); return Ok();
    case BASS_ATTRIB_BUFFER: {
        float b = channel->bufferSeconds.load();
        *value = b >= 0 ? b : ConfigValue(BASS_CONFIG_BUFFER) / 1000.0f;
        return Ok();
    }
    // Unless the source answers them, VBR always reads 0 and BITRATE is not available.
    case BASS_ATTRIB_VBR: *value = 0; return Ok();
    case BASS_ATTRIB_BITRATE: return Fail(BASS_ERROR_NOTAVAIL);
    }
    return Fail(BASS_ERROR_ILLTYPE);
}

// ---- Syncs ----

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user) {
    // Only END, META, DOWNLOAD and FREE are accepted, each with or without the ONETIME bit.
    if (!proc) return Fail(BASS_ERROR_ILLPARAM);
    DWORD base = type & ~BASS_SYNC_ONETIME;
    if (base != BASS_SYNC_END && base != BASS_SYNC_META && base != BASS_SYNC_DOWNLOAD && base != BASS_SYNC_FREE)
        return Fail(BASS_ERROR_ILLTYPE);
    std::lock_guard<std::mutex> hold(g_table);
    auto it = g_channels.find(handle);
    if (it == g_channels.end()) return Fail(BASS_ERROR_HANDLE);
    Sync sync;
    sync.handle = NewHandle();
    sync.type = type;
    sync.proc = proc;
    sync.user = user;
    it->second->syncs.push_back(sync);
    g_owner[sync.handle] = handle;
    // A download that is already complete fires its sync at once.
    Channel& channel = *it->second;
    // A download sync set after its download has finished is queued at once, instead of waiting
    // for an event that has already passed.
    if (base == BASS_SYNC_DOWNLOAD && channel.source && channel.source->Downloaded())
        QueueSyncLocked(channel, BASS_SYNC_DOWNLOAD, 0);
    t_error = BASS_OK;
    return sync.handle;
}

// Any queued call of this sync that the sync thread has not yet taken is dropped too. A call
// already taken still runs.
BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync) {
    std::lock_guard<std::mutex> hold(g_table);
    auto it = g_channels.find(handle);
    if (it == g_channels.end()) return Fail(BASS_ERROR_HANDLE);
    auto& syncs = it->second->syncs;
    for (size_t i = 0; i < syncs.size(); ++i) {
        if (syncs[i].handle != sync) continue;
        syncs.erase(syncs.begin() + i);
        g_owner.erase(sync);
        for (auto q = g_syncQueue.begin(); q != g_syncQueue.end();) q = q->sync == sync ? g_syncQueue.erase(q) : q + 1;
        t_error = BASS_OK;
        return TRUE;
    }
    return Fail(BASS_ERROR_HANDLE);
}

// ---- Tags ----

const char* BASS_ChannelGetTags(DWORD handle, DWORD tags) {
    auto channel = FindChannel(handle);
    if (!channel) return nullptr;
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    const char* block = channel->source ? channel->source->Tags(tags) : nullptr;
    if (!block) { Fail(BASS_ERROR_NOTAVAIL); return nullptr; }
    Ok();
    return block;
}

// ---- The chain ----

static void InsertEntry(Channel& channel, std::shared_ptr<ChainEntry> entry) {
    auto& chain = channel.chain;
    auto at = std::find_if(chain.begin(), chain.end(),
                           [&](const std::shared_ptr<ChainEntry>& e) { return e->priority < entry->priority; });
    chain.insert(at, entry);
}

// Gives a new DSP or effect entry its handle, puts it in the chain in priority
// order and records which channel owns it.
static DWORD AddChainEntry(Channel& channel, DWORD owner, const std::shared_ptr<ChainEntry>& entry, int priority) {
    entry->handle = NewHandle();
    entry->priority = priority;
    std::lock_guard<std::recursive_mutex> hold(channel.lock);
    InsertEntry(channel, entry);
    {
        std::lock_guard<std::mutex> table(g_table);
        g_owner[entry->handle] = owner;
        if (entry->fx) g_fxEntries[entry->handle] = entry;
    }
    Ok();
    return entry->handle;
}

HDSP BASS_ChannelSetDSP(DWORD handle, DSPPROC* proc, void* user, int priority) {
    if (!proc) return Fail(BASS_ERROR_ILLPARAM);
    auto channel = FindChannel(handle);
    if (!channel) return 0;
    auto entry = std::make_shared<ChainEntry>();
    entry->proc = proc;
    entry->user = user;
    return AddChainEntry(*channel, handle, entry, priority);
}

// The fx flag keeps a DSP handle from being removed through BASS_ChannelRemoveFX, and the reverse.
// The entry is marked removed before its state is destroyed, so a chain copy in use skips it.
static BOOL RemoveEntry(DWORD handle, DWORD entryHandle, bool fx) {
    auto channel = FindChannel(handle);
    if (!channel) return FALSE;
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    auto& chain = channel->chain;
    for (auto it = chain.begin(); it != chain.end(); ++it) {
        auto entry = *it;
        if (entry->handle != entryHandle || (entry->fx != nullptr) != fx) continue;
        entry->removed = true;
        chain.erase(it);
        {
            std::lock_guard<std::mutex> table(g_table);
            g_owner.erase(entryHandle);
            g_fxEntries.erase(entryHandle);
        }
        if (entry->fx && entry->fxState) entry->fx->destroy(entry->fxState);
        entry->fxState = nullptr;
        return Ok();
    }
    return Fail(BASS_ERROR_HANDLE);
}

BOOL BASS_ChannelRemoveDSP(DWORD handle, HDSP dsp) { return RemoveEntry(handle, dsp, false); }
BOOL BASS_ChannelRemoveFX(DWORD handle, HFX fx) { return RemoveEntry(handle, fx, true); }

void BassRegisterFxType(DWORD type, const BassFxType* ops) {
    std::lock_guard<std::mutex> hold(g_table);
    // A null ops unregisters the type. Effects already created keep the ops they hold.
    if (ops) g_fxTypes[type] = ops;
    else g_fxTypes.erase(type);
}

HFX BASS_ChannelSetFX(DWORD handle, DWORD type, int priority) {
    auto channel = FindChannel(handle);
    if (!channel) return 0;
    const BassFxType* ops = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_table);
        auto it = g_fxTypes.find(type);
        if (it != g_fxTypes.end()) ops = it->second;
    }
    if (!ops) return Fail(BASS_ERROR_ILLTYPE);
    // The effect is created for the channel's rate and channel count. A null state fails with MEM,
    // and nothing is added.
    void* state = ops->create(channel->freq, channel->chans);
    if (!state) return Fail(BASS_ERROR_MEM);
    auto entry = std::make_shared<ChainEntry>();
    entry->fx = ops;
    entry->fxState = state;
    return AddChainEntry(*channel, handle, entry, priority);
}

// An effect's entry and its channel (locked by the caller through the returned channel).
static std::shared_ptr<ChainEntry> FindFx(HFX fx, std::shared_ptr<Channel>& channel) {
    DWORD owner = 0;
    std::shared_ptr<ChainEntry> entry;
    {
        std::lock_guard<std::mutex> hold(g_table);
        auto it = g_fxEntries.find(fx);
        if (it == g_fxEntries.end()) { t_error = BASS_ERROR_HANDLE; return nullptr; }
        entry = it->second;
        owner = g_owner[fx];
        auto c = g_channels.find(owner);
        if (c == g_channels.end()) { t_error = BASS_ERROR_HANDLE; return nullptr; }
        channel = c->second;
    }
    return entry;
}

// Setting or reading an effect's parameters: `call` runs on the effect under its
// channel's lock, and false from it is an illegal parameter.
template <class Call>
static BOOL FxParametersCall(HFX fx, const void* params, Call call) {
    std::shared_ptr<Channel> channel;
    auto entry = FindFx(fx, channel);
    if (!entry) return FALSE;
    if (!params) return Fail(BASS_ERROR_ILLPARAM);
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    // The entry may have been removed between FindFx and taking the lock, so this is checked again
    // under the lock.
    if (entry->removed || !entry->fxState) return Fail(BASS_ERROR_HANDLE);
    if (!call(*entry)) return Fail(BASS_ERROR_ILLPARAM);
    return Ok();
}

BOOL BASS_FXSetParameters(HFX fx, const void* params) {
    return FxParametersCall(fx, params, [params](ChainEntry& e) { return e.fx->setParameters(e.fxState, params); });
}

BOOL BASS_FXGetParameters(HFX fx, void* params) {
    return FxParametersCall(fx, params, [params](ChainEntry& e) { return e.fx->getParameters(e.fxState, params); });
}

BOOL BASS_FXReset(HFX fx) {
    std::shared_ptr<Channel> channel;
    auto entry = FindFx(fx, channel);
    if (!entry) return FALSE;
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    // reset is optional for an effect type. Without it the call still succeeds.
    if (entry->fx->reset && entry->fxState) entry->fx->reset(entry->fxState);
    return Ok();
}
