// The DSP/effect chain of a channel: adding and removing DSPs and effects in
// priority order, the effect types, and setting or reading an effect's parameters.
#include "platform/audio/core/core_state.h"
#include <algorithm>

using namespace bass;

// The chain is kept in descending priority. A new entry goes before the first one of lower
// priority, so it lands after any of equal priority. For example, adding 3 to [5, 3, 1] gives [5,
// 3, 3(new), 1]. Callers hold the channel's lock.
static void InsertEntry(Channel& channel, std::shared_ptr<ChainEntry> entry) {
    auto& chain = channel.chain;
    auto at = std::find_if(chain.begin(), chain.end(),
                           [&](const std::shared_ptr<ChainEntry>& e) { return e->priority < entry->priority; });
    chain.insert(at, entry);
}

// Gives a new DSP or effect entry its handle, puts it in the chain in priority
// order and records which channel owns it.
static DWORD AddChainEntry(Channel& channel, DWORD owner, const std::shared_ptr<ChainEntry>& entry, int priority) {
    // Handle and priority are set while the entry is reachable from neither the chain nor the
    // tables.
    entry->handle = NewHandle();
    entry->priority = priority;
    // The channel lock comes before g_table, the same order RemoveEntry uses. FindFx takes g_table
    // alone and releases it before its callers take a channel lock.
    std::lock_guard<std::recursive_mutex> hold(channel.lock);
    InsertEntry(channel, entry);
    {
        std::lock_guard<std::mutex> table(g_table);
        g_owner[entry->handle] = owner;
        // Only effects are entered here, so an HDSP given to the FX parameter calls fails with
        // BASS_ERROR_HANDLE.
        if (entry->fx) g_fxEntries[entry->handle] = entry;
    }
    Ok();
    return entry->handle;
}

// DSPs and effects share one chain, so the priority places a DSP among the effects too.
HDSP BASS_ChannelSetDSP(DWORD handle, DSPPROC* proc, void* user, int priority) {
    if (!proc) return Fail(BASS_ERROR_ILLPARAM);
    auto channel = FindChannel(handle);
    if (!channel) return 0;
    auto entry = std::make_shared<ChainEntry>();
    entry->proc = proc;
    entry->user = user;
    return AddChainEntry(*channel, handle, entry, priority);
}

static BOOL RemoveEntry(DWORD handle, DWORD entryHandle, bool fx) {
    auto channel = FindChannel(handle);
    if (!channel) return FALSE;
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    auto& chain = channel->chain;
    for (auto it = chain.begin(); it != chain.end(); ++it) {
        auto entry = *it;
        // Both handle and kind must match, so removing a DSP's handle with BASS_ChannelRemoveFX,
        // or the reverse, gives BASS_ERROR_HANDLE even on the right channel.
        if (entry->handle != entryHandle || (entry->fx != nullptr) != fx) continue;
        // The flag is set under the channel lock before the state is destroyed. A caller that
        // still holds the entry from FindFx therefore sees it in FxParametersCall and stops there.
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
    // A null ops unregisters the type. Effects already created keep the ops pointer they were made
    // with.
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
    // The state is sized from the channel's own rate and channel count, and no lock is held during
    // create. A null result is reported as out of memory.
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
        // AddChainEntry and RemoveEntry add and erase an effect in both tables together, so a
        // handle found above also has an owner. A channel freed since then gives
        // BASS_ERROR_HANDLE.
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
    // The handle is checked before params, so a stale handle reports BASS_ERROR_HANDLE even with
    // null params.
    if (!params) return Fail(BASS_ERROR_ILLPARAM);
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    // The effect may have been removed between FindFx releasing g_table and this lock being taken,
    // so this check repeats under the channel lock.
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
    // An effect type with no reset still reports success.
    if (entry->fx->reset && entry->fxState) entry->fx->reset(entry->fxState);
    return Ok();
}
