// Where a handed-over file goes: the playlist the program started with, or the batch
// that replaces it.
#include "gtest_win.h"
#include "app/handoff_record.h"

TEST(HandoffJoinsStart, FollowsTheWindowsStartAndTheBatchDelay)
{
    struct Case {
        const char* what;
        HandoffMoment moment;
        bool joins;
    };
    const Case cases[] = {
        {"during creation, nothing to join yet", {false, false, true, false, 5000}, true},
        {"during creation, batch delay off", {false, false, false, true, 5000}, true},
        {"created, not yet taking messages, long after the clock", {true, false, false, false, 2000}, true},
        {"created, not yet taking messages, nothing started", {true, false, true, false, 10}, false},
        {"created, not yet taking messages, batch delay off", {true, false, false, true, 10}, false},
        {"taking messages, within the start window", {true, true, false, false, 299}, true},
        {"taking messages, at the end of the start window", {true, true, false, false, 300}, false},
        {"taking messages, long after", {true, true, false, false, 60000}, false},
        {"taking messages, empty playlist", {true, true, true, false, 10}, false},
        {"taking messages, batch delay off", {true, true, false, true, 10}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(HandoffJoinsStart(c.moment), c.joins) << c.what;
}
