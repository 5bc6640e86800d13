// The hand-off record one instance sends another with WM_COPYDATA: a file path as
// NUL-terminated UTF-16, its kind in dwData, the reader the receiver trusts, and where
// the receiver puts the file.
#pragma once
#include "app/messages.h"
#include "app/text.h"

enum FileHandoffKind : ULONG_PTR { HANDOFF_FIRST_FILE = 1, HANDOFF_MORE_FILE = 2 };
const DWORD kMaxHandoffBytes = 32768 * sizeof(WCHAR);

// WM_APP_HANDOFF_CHECK (app/messages.h) is posted to the player behind a start's last
// file (wParam: the start's process id). A close already waiting in the player's queue
// is read before it, so a player that reads it without having begun closing will play
// the files: it says so by setting the event named below, and a start whose player
// goes without setting it becomes the player.
// A player still starting (its message loop not yet running) answers a record with
// this: the check is not posted then, so that a burst of starts, one per file of a
// multi-file open, ends as soon as its files are sent.
const LRESULT kHandoffTakenWhileStarting = 2;

inline WString HandoffSeenEventName(DWORD startProcessId)
{
    WString name = TEXT("QuorvellineHandoffSeen.");
    WString digits;
    do {
        digits.insert(digits.begin(), static_cast<WCHAR>(u'0' + startProcessId % 10));
        startProcessId /= 10;
    } while (startProcessId);
    return name + digits;
}

// The path carried by a hand-off record (up to its first NUL, or cbData / 2 characters
// when it has none), or empty when the record is not one of ours.
WString ReadHandoffRecord(const COPYDATASTRUCT* record);

// What the receiving window knows when a file arrives.
struct HandoffMoment {
    bool windowMade;         // its creation went through to the end
    bool playlistEmpty;      // no playlist from the command line to join
    bool disableBatchDelay;  // [Advanced] DisableBatchDelay
    DWORD sinceStartMs;      // since the start-up clock was last set
};

// True when the file joins the playlist the program started with; false when it goes
// to the hand-off batch, which replaces the playlist 300 ms after its last file.
// Only a started playlist is joined, and never with the batch delay off. Creation
// plays the files that joined during it; after creation, one within 300 ms of the
// clock joins, whether or not the message loop runs yet (the restore of the last
// run's playlist may hold it up for as long as its item takes to connect).
bool HandoffJoinsStart(const HandoffMoment& moment);
