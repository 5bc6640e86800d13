// The audio library's core: the handle table, errors, and reading a channel through
// its source and its DSP/effect chain (the API's other parts are the bass_*.cpp beside it).
#include "platform/audio/core/core_state.h"
#include <unordered_map>

namespace bass {

thread_local int t_error = BASS_OK;

std::mutex g_table;
std::unordered_map<DWORD, std::shared_ptr<Channel>> g_channels;
std::unordered_map<DWORD, DWORD> g_owner;
static std::atomic<DWORD> g_nextHandle{0x10000};
std::map<DWORD, const BassFxType*> g_fxTypes;
std::unordered_map<DWORD, std::shared_ptr<ChainEntry>> g_fxEntries;

DWORD NewHandle() { return g_nextHandle++; }

std::shared_ptr<Channel> FindChannel(DWORD handle) {
    std::lock_guard<std::mutex> hold(g_table);
    auto it = g_channels.find(handle);
    if (it == g_channels.end()) { t_error = BASS_ERROR_HANDLE; return nullptr; }
    return it->second;
}

DWORD AddChannel(std::shared_ptr<Channel> channel) {
    channel->handle = NewHandle();
    std::lock_guard<std::mutex> hold(g_table);
    g_channels[channel->handle] = channel;
    return channel->handle;
}

std::vector<std::shared_ptr<Channel>> PlayingChannels() {
    std::vector<std::shared_ptr<Channel>> out;
    std::lock_guard<std::mutex> hold(g_table);
    for (auto& item : g_channels)
        if (!item.second->IsDecoding() && item.second->state.load() == BASS_ACTIVE_PLAYING)
            out.push_back(item.second);
    return out;
}

// ---- Reading a channel ----

static void RunChain(Channel& channel, float* buffer, DWORD bytes) {
    if (channel.chain.empty() || bytes == 0) return;
    std::vector<std::shared_ptr<ChainEntry>> chain = channel.chain;   // callbacks may change it
    for (auto& entry : chain) {
        if (entry->removed.load()) continue;
        if (entry->proc) entry->proc(entry->handle, channel.handle, buffer, bytes, entry->user);
        else if (entry->fx) entry->fx->process(entry->fxState, buffer, bytes / channel.FrameBytes(), channel.chans);
    }
}

DWORD PullChannel(Channel& channel, float* buffer, DWORD bytes) {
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
        DWORD n = r & ~BASS_STREAMPROC_END;
        if (n > bytes - got) n = bytes - got;
        n -= n % channel.FrameBytes();
        got += n;
        if (r & BASS_STREAMPROC_END) { channel.ended = true; break; }
        if (n == 0) break;
    }
    RunChain(channel, buffer, got);
    channel.pullThread = previous;
    channel.position += got;
    return got;
}

bool SeekSource(Channel& channel, QWORD pos, DWORD mode) {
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

void DestroyChannel(Channel& channel) {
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

void BassSetError(int code) { t_error = code; }
int BASS_ErrorGetCode() { return t_error; }
