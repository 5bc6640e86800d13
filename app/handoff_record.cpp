// Reading the hand-off record (its kind, its size and the path's terminator inside it),
// and the choice between joining the start's playlist and the batch.
#include "app/handoff_record.h"

WString ReadHandoffRecord(const COPYDATASTRUCT* record)
{
    if (!record || (record->dwData != HANDOFF_FIRST_FILE && record->dwData != HANDOFF_MORE_FILE)) return WString();
    if (!record->lpData || record->cbData < 2 * sizeof(WCHAR) || record->cbData > kMaxHandoffBytes ||
        record->cbData % sizeof(WCHAR) != 0)
        return WString();
    const WCHAR* text = static_cast<const WCHAR*>(record->lpData);
    size_t chars = record->cbData / sizeof(WCHAR);
    size_t length = 0;
    while (length < chars && text[length] != 0) ++length;
    if (length == chars || length == 0) return WString();   // no terminator inside, or empty
    return WString(text, length);
}

bool HandoffJoinsStart(const HandoffMoment& moment)
{
    if (!moment.windowMade) return true;
    if (moment.playlistEmpty || moment.disableBatchDelay) return false;
    return !moment.takingHandoffs || moment.sinceStartMs < 300;
}
