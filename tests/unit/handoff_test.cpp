// The hand-off record as the receiver reads it, and where a handed-over file goes:
// the playlist the program started with, or the batch that replaces it.
#include "gtest_win.h"
#include "window/handoff_record.h"
#include <vector>

TEST(HandoffRecord, ThePathEndsAtItsTerminatorOrAtTheRecordsSize)
{
    const WCHAR text[] = u"C:\\music\\a.wav\0junk";   // 14 characters, a NUL, then more
    std::vector<WCHAR> huge(kMaxHandoffBytes / sizeof(WCHAR) + 1, u'a');
    struct Case {
        const char* what;
        ULONG_PTR kind;
        const void* data;
        DWORD bytes;
        const char16_t* path;   // what is read; empty: the record is not used
    };
    const Case cases[] = {
        {"terminated, first file", 1, text, 15 * 2, u"C:\\music\\a.wav"},
        {"terminated, a further file", 2, text, 15 * 2, u"C:\\music\\a.wav"},
        {"the size goes past the terminator", 1, text, sizeof text, u"C:\\music\\a.wav"},
        {"no terminator inside the size: read to the size", 1, text, 8 * 2, u"C:\\music"},
        {"no terminator, one character", 1, text, 2, u"C"},
        {"an odd size: its whole characters", 1, text, 8 * 2 + 1, u"C:\\music"},
        {"unknown kind 0", 0, text, 15 * 2, u""},
        {"unknown kind 3", 3, text, 15 * 2, u""},
        {"no data", 1, nullptr, 0, u""},
        {"no bytes", 1, text, 0, u""},
        {"only the terminator", 1, text + 14, 2, u""},
        {"longer than any path", 1, huge.data(), static_cast<DWORD>(huge.size() * 2), u""},
    };
    for (const Case& c : cases) {
        COPYDATASTRUCT record{c.kind, c.bytes, const_cast<void*>(c.data)};
        EXPECT_EQ(ReadHandoffRecord(&record), std::u16string(c.path)) << c.what;
    }
    EXPECT_EQ(ReadHandoffRecord(nullptr), std::u16string());
}

TEST(HandoffJoinsStart, FollowsTheWindowsStartAndTheBatchDelay)
{
    struct Case {
        const char* what;
        HandoffMoment moment;
        bool joins;
    };
    // The clock runs from the window's creation; a file sent while the player is still
    // starting (its message loop not yet running) joins whatever the clock says, since
    // a burst of starts on a busy machine can take longer than the window, and so does a
    // further file after one that joined (a start made while the player started sends
    // only those). A playlist restored from the last run is never joined (the caller
    // counts it as empty).
    const Case cases[] = {
        {"starting, long after the clock", {true, false, false, 5000, false}, true},
        {"starting, nothing started to join", {true, true, false, 10, false}, false},
        {"starting, batch delay off", {true, false, true, 10, false}, false},
        {"taking messages, within the start window", {false, false, false, 299, false}, true},
        {"taking messages, at the end of the start window", {false, false, false, 300, false}, false},
        {"taking messages, long after the clock", {false, false, false, 2000, false}, false},
        {"taking messages, long after", {false, false, false, 60000, false}, false},
        {"taking messages, nothing started to join", {false, true, false, 10, false}, false},
        {"taking messages, batch delay off", {false, false, true, 10, false}, false},
        {"a further file after one that joined, long after", {false, false, false, 60000, true}, true},
        {"a further file, nothing started to join", {false, true, false, 60000, true}, false},
        {"a further file, batch delay off", {false, false, true, 10, true}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(HandoffJoinsStart(c.moment), c.joins) << c.what;
}
