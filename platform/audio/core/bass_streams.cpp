// Streams: custom streams, file, memory and URL streams, and freeing a stream.
#include "platform/audio/core/core_state.h"
#include "platform/audio/core/bass_aac.h"
#include "platform/audio/core/bass_modules.h"
#include "platform/audio/core/bass_decoder.h"
#include "platform/paths.h"
#include <algorithm>
#include <cstring>

using namespace bass;

namespace {

// Source that hands each read to the caller's STREAMPROC along with its user pointer. The stream's
// own handle goes in the first argument, so one callback can serve several streams.
struct ProcSource : Source {
    STREAMPROC* proc;
    void* user;
    // Stays 0 until BASS_StreamCreate writes in the handle that AddChannel returns, because the
    // handle does not exist yet when the source is built.
    DWORD handle = 0;
    ProcSource(STREAMPROC* p, void* u) : proc(p), user(u) {}
    DWORD Read(float* buffer, DWORD bytes) override { return proc(handle, buffer, bytes, user); }
};

// Source that forwards reads, length, seeking, tags, position and attributes to a BassStreamOps
// table. Each entry except read is checked for null before it is called, and
// BassCreateCustomStream rejects a table without read.
struct CustomSource : Source {
    const BassStreamOps* ops;
    void* impl;
    std::atomic<bool> waiting{false};   // the last read came short of the end (its source stalls)
    CustomSource(const BassStreamOps* o, void* i) : ops(o), impl(i) {}
    // The source owns impl: the table's free entry, when there is one, is called on it when the
    // source is destroyed.
    ~CustomSource() override { if (ops->free) ops->free(impl); }
    DWORD Read(float* buffer, DWORD bytes) override {
        DWORD r = ops->read(impl, buffer, bytes);
        // The end flag shares the return value with the byte count, so it is masked off before
        // comparing. Example: 1024 of 4096 bytes without the flag sets waiting; the same 1024 with
        // the flag clears it.
        waiting = !(r & BASS_STREAMPROC_END) && (r & ~BASS_STREAMPROC_END) < bytes;
        return r;
    }
    bool Stalled() override { return waiting.load(); }
    // (QWORD)-1 reports an unknown length when the table has no getLength.
    QWORD Length() override { return ops->getLength ? ops->getLength(impl) : (QWORD)-1; }
    bool Seek(QWORD pos, DWORD mode) override {
        // A table without setPosition fails the seek with BASS_ERROR_NOTAVAIL, so the caller can
        // read why.
        if (!ops->setPosition) { BassSetError(BASS_ERROR_NOTAVAIL); return false; }
        return ops->setPosition(impl, pos, mode);
    }
    const char* Tags(DWORD type) override { return ops->getTags ? ops->getTags(impl, type) : nullptr; }
    bool Position(QWORD* pos) override {
        // *pos is left untouched when the table cannot report a position.
        if (!ops->getPosition) return false;
        *pos = ops->getPosition(impl);
        return true;
    }
    bool SetAttribute(DWORD attrib, float value) override {
        // The && short-circuit turns a missing entry into false instead of a call through null;
        // GetAttribute below does the same.
        return ops->setAttribute && ops->setAttribute(impl, attrib, value);
    }
    bool GetAttribute(DWORD attrib, float* value) override {
        return ops->getAttribute && ops->getAttribute(impl, attrib, value);
    }
};

}  // namespace

// Output must be running and a callback given. The rate must be 1 to 768000 Hz and there must be 1
// to 32 channels, or the call fails with BASS_ERROR_FORMAT.
HSTREAM BASS_StreamCreate(DWORD freq, DWORD chans, DWORD flags, STREAMPROC* proc, void* user) {
    if (!OutputRunning()) return Fail(BASS_ERROR_INIT);
    if (!proc) return Fail(BASS_ERROR_ILLPARAM);
    if (freq < 1 || freq > 768000) return Fail(BASS_ERROR_FORMAT);
    if (chans < 1 || chans > 32) return Fail(BASS_ERROR_FORMAT);
    auto channel = std::make_shared<Channel>();
    channel->freq = freq;
    channel->chans = chans;
    // Float samples are added to whatever flags the caller passed, since the source fills a float
    // buffer.
    channel->flags = flags | BASS_SAMPLE_FLOAT;
    channel->ctype = BASS_CTYPE_STREAM;
    auto source = std::make_unique<ProcSource>(proc, user);
    // A raw pointer is kept because the next line moves ownership into the channel, yet the source
    // still needs the handle once AddChannel returns it.
    ProcSource* raw = source.get();
    channel->source = std::move(source);
    DWORD handle = AddChannel(channel);
    // From here on the callback gets this handle as its first argument.
    raw->handle = handle;
    Ok();
    return handle;
}

// Unlike BASS_StreamCreate, only the lower bound of the rate is checked. A ctype of 0 falls back
// to BASS_CTYPE_STREAM.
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
    // The table and impl are also kept on the channel, so that BassGetCustomStream can match the
    // table and return impl.
    channel->customOps = ops;
    channel->customImpl = impl;
    channel->source = std::make_unique<CustomSource>(ops, impl);
    DWORD handle = AddChannel(channel);
    Ok();
    return handle;
}

// impl is returned only to a caller that passes the same ops table the stream was created with.
// Any other table fails with BASS_ERROR_HANDLE and returns nullptr.
void* BassGetCustomStream(HSTREAM handle, const BassStreamOps* ops) {
    auto channel = FindChannel(handle);
    if (!channel) return nullptr;
    if (channel->customOps != ops) { Fail(BASS_ERROR_HANDLE); return nullptr; }
    Ok();
    return channel->customImpl;
}

// Returns a native path for a name given in 8 bits or, with BASS_UNICODE, in wide characters. A
// null name gives an empty string.
std::string BassFileNameToUnix(const void* file, DWORD flags) {
    if (!file) return std::string();
    std::basic_string<WCHAR> ansiName;
    const WCHAR* wide = static_cast<const WCHAR*>(file);
    if (!(flags & BASS_UNICODE)) {
        // 8-bit names are in the ANSI code page, as the Win32 "A" functions take them.
        const char* name = static_cast<const char*>(file);
        // With a null buffer and a length of -1, the call returns the WCHAR count including the
        // terminating NUL.
        int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
        if (n <= 0) return std::string();
        ansiName.resize(n);
        MultiByteToWideChar(CP_ACP, 0, name, -1, &ansiName[0], n);
        // Drops the terminator counted in n: "a.mp3" gives n = 6 and a string of length 5.
        ansiName.resize(n - 1);
        wide = ansiName.c_str();
    }
    // A path with a drive letter or a UNC path goes through Wine's mapping; anything
    // else is taken as a native path already.
    bool windowsPath = (wide[0] && wide[1] == ':') || (wide[0] == '\\' && wide[1] == '\\');
    // Examples: C:\music\a.mp3 and \\server\a.mp3. The && means wide[1] is read only after wide[0]
    // has been found nonzero. An empty mapping result falls through to the plain conversion below.
    if (windowsPath) {
        std::string unix = ToUnixPath(wide);
        if (!unix.empty()) return unix;
    }
    std::string out = Utf8Of(wide);
    // Example: "music\a.mp3" becomes "music/a.mp3".
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// Memory input needs a nonzero length. For a file path, each loaded add-on opener is asked first,
// and the built-in file source is used only if every opener declines with BASS_ERROR_FILEFORM.
static HSTREAM CreateFileStream(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) {
    if (!OutputRunning()) return Fail(BASS_ERROR_INIT);
    if (!file) return Fail(BASS_ERROR_FILEOPEN);
    auto channel = std::make_shared<Channel>();
    // Only BASS_STREAM_DECODE is kept from the caller's flags, and float samples are always added.
    channel->flags = (flags & (BASS_STREAM_DECODE)) | BASS_SAMPLE_FLOAT;
    std::string path;
    if (!mem) {
        path = BassFileNameToUnix(file, flags);
        if (path.empty()) return Fail(BASS_ERROR_FILEOPEN);
        for (BassFileOpener opener : LoadedAddonOpeners()) {
            bool claimed = false;
            HSTREAM h = opener(path.c_str(), flags, &claimed);
            if (h) { Ok(); return h; }
            // An opener that claimed the file, or that failed with any error other than
            // BASS_ERROR_FILEFORM, ends the search and its error stands.
            if (claimed || BASS_ErrorGetCode() != BASS_ERROR_FILEFORM) return 0;
        }
        // Memory streams keep an empty path and reach OpenFileSource with mem set instead.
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

// The channel gets its handle from NewHandle before the source is opened. It is put into
// g_channels by hand under g_table, so it is only visible once the source has opened.
static HSTREAM CreateUrl(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user, bool aac) {
    if (!OutputRunning()) return Fail(BASS_ERROR_INIT);
    if (!url || !*url) return Fail(BASS_ERROR_FILEOPEN);
    auto channel = std::make_shared<Channel>();
    // Only the decode, block and status flags are kept from the caller's flags.
    channel->flags = (flags & (BASS_STREAM_DECODE | BASS_STREAM_BLOCK | BASS_STREAM_STATUS)) | BASS_SAMPLE_FLOAT;
    channel->filename = url;
    channel->ctype = BASS_CTYPE_STREAM_URL;
    channel->handle = NewHandle();
    channel->source = OpenUrlSource(url, flags, proc, user, aac, *channel);
    // On failure the channel is never registered, and the error set by OpenUrlSource stands.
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

// Frees in two phases. Under g_table the channel leaves the table and its syncs and effects lose
// their handles. Outside the lock, its free syncs are called, its source is cancelled and the
// channel is destroyed or marked.
BOOL BASS_StreamFree(HSTREAM handle) {
    std::shared_ptr<Channel> channel;
    std::vector<Sync> freeSyncs;
    {
        std::lock_guard<std::mutex> hold(g_table);
        auto it = g_channels.find(handle);
        if (it == g_channels.end()) return Fail(BASS_ERROR_HANDLE);
        channel = it->second;
        g_channels.erase(it);
        // Callbacks of this stream still waiting in the sync queue are discarded.
        DropQueuedSyncsLocked(handle);
        for (auto& sync : channel->syncs) {
            g_owner.erase(sync.handle);
            // Free syncs, with or without BASS_SYNC_ONETIME, are copied out and called only after
            // g_table is released. A callback that takes g_table again would otherwise deadlock on
            // this non-recursive mutex.
            if ((sync.type & ~BASS_SYNC_ONETIME) == BASS_SYNC_FREE) freeSyncs.push_back(sync);
        }
        channel->syncs.clear();
        for (auto& entry : channel->chain) {
            g_owner.erase(entry->handle);
            g_fxEntries.erase(entry->handle);
        }
    }
    channel->state = BASS_ACTIVE_STOPPED;
    // Each free callback gets its own sync handle, the freed stream's handle and data 0.
    for (auto& sync : freeSyncs) sync.proc(sync.handle, handle, 0, sync.user);
    if (channel->source) channel->source->Cancel();
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    // channel->lock is recursive, so the thread pulling data may already hold it here. That
    // thread's own call only sets freeWhenIdle and does not destroy the channel under its
    // callback.
    if (channel->pullThread == GetCurrentThreadId()) {
        channel->freeWhenIdle = true;   // freed from inside its own callback
        return Ok();
    }
    DestroyChannel(*channel);
    return Ok();
}
