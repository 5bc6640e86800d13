// What the core's files share: the handle table and its lock, the calling thread's
// error, and the few helpers one part of the core calls in another.
#pragma once
#include "platform/audio/core/bass_internal.h"
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace bass {

extern thread_local int t_error;

extern std::mutex g_table;   // the handle table, syncs and the sync queue
extern std::unordered_map<DWORD, std::shared_ptr<Channel>> g_channels;
extern std::unordered_map<DWORD, DWORD> g_owner;   // DSP/FX/sync handle -> channel
extern std::map<DWORD, const BassFxType*> g_fxTypes;
extern std::unordered_map<DWORD, std::shared_ptr<ChainEntry>> g_fxEntries;

inline BOOL Fail(int code) { t_error = code; return FALSE; }
inline BOOL Ok() { t_error = BASS_OK; return TRUE; }

// With the channel's lock held and the channel already out of the table.
void DestroyChannel(Channel& channel);
// Moves the source; false (with the error set) when it cannot, exceptions included.
bool SeekSource(Channel& channel, QWORD pos, DWORD mode);
// With g_table held: queues the channel's syncs of the type; drops a freed channel's.
void QueueSyncLocked(Channel& channel, DWORD type, DWORD data);
void DropQueuedSyncsLocked(DWORD handle);

}  // namespace bass
