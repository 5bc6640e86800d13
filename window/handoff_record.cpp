// Reading the hand-off record (its kind, its size and the path's terminator inside it),
// and the choice between joining the start's playlist and the batch.
#include "window/handoff_record.h"

WString ReadHandoffRecord(const COPYDATASTRUCT* record)
{
    if (!record || (record->dwData != HANDOFF_FIRST_FILE && record->dwData != HANDOFF_MORE_FILE)) return WString();
    if (!record->lpData || record->cbData > kMaxHandoffBytes) return WString();
    // The path ends at its terminator, or with the record when it has none.
    const WCHAR* text = static_cast<const WCHAR*>(record->lpData);
    size_t chars = record->cbData / sizeof(WCHAR);
    size_t length = 0;
    while (length < chars && text[length] != 0) ++length;
    return WString(text, length);
}

bool HandoffJoinsStart(const HandoffMoment& moment)
{
    if (moment.playlistEmpty || moment.disableBatchDelay) return false;
    if (moment.starting || moment.followsJoined) return true;
    return moment.sinceStartMs < kHandoffJoinMs;
}
