// The hand-off record one instance sends another with WM_COPYDATA: a file path as
// NUL-terminated UTF-16, its kind in dwData, the reader the receiver trusts, and where
// the receiver puts the file.
#pragma once
#include "base/messages.h"
#include "base/text.h"

enum FileHandoffKind : ULONG_PTR { HANDOFF_FIRST_FILE = 1, HANDOFF_MORE_FILE = 2 };
const DWORD kMaxHandoffBytes = 32768 * sizeof(WCHAR);

// WM_APP_HANDOFF_CHECK (base/messages.h) is posted to the player behind a start's last
// file (wParam: the start's process id). A close already waiting in the player's queue
// is read before it, so a player that reads it without having begun closing will play
// the files: it says so by setting the event named below, and a start whose player
// goes without setting it becomes the player.
// A player still starting (its message loop not yet running) answers a record with
// this: the check is not posted then, so that a burst of starts, one per file of a
// multi-file open, ends as soon as its files are sent.
const LRESULT kHandoffTakenWhileStarting = 2;

// The player sets this property of its window to the tick count at which its start
// ended (its message loop about to run). A start made before then is one of the
// starts of the open that made the player (a multi-file open starts one a file, all
// at once): it sends every file as HANDOFF_MORE_FILE, a further file of that open,
// which joins the player's first playlist however late a busy machine lets it arrive.
// A window without the property is a player still starting.
inline const WCHAR kHandoffStartEndedProperty[] = TEXT("QuorvellineStartEnded");

// Sets the property to now (never 0, which would read as no property).
inline void MarkHandoffStartEnded(HWND window)
{
    SetPropW(window, kHandoffStartEndedProperty, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetTickCount() | 1)));
}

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
    bool starting;           // its message loop does not run yet
    bool playlistEmpty;      // no playlist from the command line to join
    bool disableBatchDelay;  // [Advanced] DisableBatchDelay
    DWORD sinceStartMs;      // since the start-up clock was last set
    bool followsJoined;      // a further file (HANDOFF_MORE_FILE) after one that joined
};

// How long after the start-up clock a file handed over joins the started playlist.
const DWORD kHandoffJoinMs = 300;

// True when the file joins the playlist the program started with; false when it goes
// to the hand-off batch, which replaces the playlist 300 ms after its last file.
// Only a started playlist is joined, and never with the batch delay off. A file sent
// while the player is still starting joins, however long the start takes (a burst of
// starts, one a file of a multi-file open, on a busy machine); once the message loop
// runs, one within 300 ms of the clock joins, and a further file follows the file
// before it (so that a command line is never split between the two, and the starts
// made while the player started, which send only further files, all join).
bool HandoffJoinsStart(const HandoffMoment& moment);
