// Syncs: setting and removing them, and the thread that calls them back in the
// order their events happened.
#include "platform/audio/core/core_state.h"
#include <deque>

namespace bass {

// A copy of everything a callback needs, so it can still be delivered after its sync has been
// erased from the channel.
struct QueuedSync {
    DWORD channel, sync, data;
    SYNCPROC* proc;
    void* user;
};
// Guarded by g_table. Its first-in, first-out order delivers callbacks in the order their events
// were queued.
static std::deque<QueuedSync> g_syncQueue;
static std::condition_variable g_syncWake;
// Created the first time a callback is queued and never stopped.
static HANDLE g_syncThread = nullptr;

// Waits under g_table for an item, then takes the oldest one. The lock is released during the
// callback, so the callback may call functions that take g_table.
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

// The caller holds g_table. Every sync on the channel whose type without BASS_SYNC_ONETIME matches
// is queued.
void QueueSyncLocked(Channel& channel, DWORD type, DWORD data) {
    bool any = false;
    for (size_t i = 0; i < channel.syncs.size();) {
        Sync& sync = channel.syncs[i];
        // Only download syncs set fired, so each one is queued at most once even without
        // BASS_SYNC_ONETIME.
        if ((sync.type & ~BASS_SYNC_ONETIME) != type || sync.fired) { ++i; continue; }
        if (type == BASS_SYNC_DOWNLOAD) sync.fired = true;
        g_syncQueue.push_back({channel.handle, sync.handle, data, sync.proc, sync.user});
        any = true;
        if (sync.type & BASS_SYNC_ONETIME) {
            g_owner.erase(sync.handle);
            // i is not advanced, because the erase moves the next sync into slot i.
            channel.syncs.erase(channel.syncs.begin() + i);
        } else {
            ++i;
        }
    }
    // When nothing matched, the thread is not started and nobody is woken.
    if (!any) return;
    if (!g_syncThread) g_syncThread = CreateThread(nullptr, 0, SyncThread, nullptr, 0, nullptr);
    g_syncWake.notify_one();
}

void QueueSync(Channel& channel, DWORD type, DWORD data) {
    std::lock_guard<std::mutex> hold(g_table);
    // A channel already removed from g_channels, as BASS_StreamFree does first, queues nothing.
    if (g_channels.count(channel.handle)) QueueSyncLocked(channel, type, data);
}

void QueueSyncByHandle(DWORD handle, DWORD type, DWORD data) {
    std::lock_guard<std::mutex> hold(g_table);
    auto it = g_channels.find(handle);
    if (it != g_channels.end()) QueueSyncLocked(*it->second, type, data);
}

// With g_table held.
void DropQueuedSyncsLocked(DWORD handle) {
    // Called by BASS_StreamFree with g_table held, so no queued callback of a freed stream is
    // delivered afterwards.
    for (auto i = g_syncQueue.begin(); i != g_syncQueue.end();)
        i = i->channel == handle ? g_syncQueue.erase(i) : i + 1;
}

}  // namespace bass

using namespace bass;

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user) {
    if (!proc) return Fail(BASS_ERROR_ILLPARAM);
    // The BASS_SYNC_ONETIME bit is stripped before the type check, so each of the four types may
    // carry it.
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
    // g_owner maps the sync handle back to its channel. BASS_StreamFree and BASS_ChannelRemoveSync
    // erase these entries.
    g_owner[sync.handle] = handle;
    // A download that is already complete fires its sync at once.
    Channel& channel = *it->second;
    // Queued under the same lock as the insertion, so the new sync is included. Its fired flag
    // then keeps a later download event from queuing it again.
    if (base == BASS_SYNC_DOWNLOAD && channel.source && channel.source->Downloaded())
        QueueSyncLocked(channel, BASS_SYNC_DOWNLOAD, 0);
    t_error = BASS_OK;
    return sync.handle;
}

BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync) {
    std::lock_guard<std::mutex> hold(g_table);
    auto it = g_channels.find(handle);
    if (it == g_channels.end()) return Fail(BASS_ERROR_HANDLE);
    auto& syncs = it->second->syncs;
    for (size_t i = 0; i < syncs.size(); ++i) {
        if (syncs[i].handle != sync) continue;
        syncs.erase(syncs.begin() + i);
        g_owner.erase(sync);
        // Callbacks of this sync that are queued but not yet delivered are discarded too.
        for (auto q = g_syncQueue.begin(); q != g_syncQueue.end();) q = q->sync == sync ? g_syncQueue.erase(q) : q + 1;
        t_error = BASS_OK;
        return TRUE;
    }
    return Fail(BASS_ERROR_HANDLE);
}
