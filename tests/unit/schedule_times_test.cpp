// The scheduler's time rules in a fixed time zone (Europe/Paris): the next time of
// every repeat kind, events overdue by days or decades, month ends, the clock time
// kept across daylight-saving changes, and the end timer's length.
#include "gtest_win.h"
#include "playback/scheduler/schedule_times.h"
#include "storage/database.h"
#include <climits>
#include <cstdlib>
#include <ctime>

namespace {

// The fixture sets the process time zone through TZ, so that mktime and localtime_r in the helpers
// below use Paris rules (UTC+1 in winter, UTC+2 in summer), and every case can be written in Paris
// clock time.
class ParisTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An overwrite flag of 1 replaces any TZ the environment already had; tzset must come next
        // so the C library reads the variable again instead of keeping the zone it loaded earlier.
        setenv("TZ", "Europe/Paris", 1);
        tzset();
    }
    void TearDown() override
    {
        // Removing TZ and calling tzset again returns later tests to the machine's own zone.
        unsetenv("TZ");
        tzset();
    }
};

// Local time in Paris to Unix seconds.
int64_t At(int year, int month, int day, int hour, int minute)
{
    // The zeroed struct leaves tm_sec at 0, so every time built here falls on a whole minute.
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // A value of -1 lets mktime decide from the date whether summer time applies. A fixed 0 or 1
    // would put every date on the other side of a change an hour off, and the daylight-saving
    // cases would then test nothing.
    t.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&t));
}

// Renders a time for the failure messages as date, clock time, weekday and zone abbreviation, so a
// wrong result shows at once whether the day, the hour or the offset is off.
std::string Show(int64_t t)
{
    time_t v = static_cast<time_t>(t);
    struct tm local;
    // The "?" stays when localtime_r cannot convert the value, so the message never prints
    // uninitialised bytes.
    char text[64] = "?";
    if (localtime_r(&v, &local)) strftime(text, sizeof text, "%Y-%m-%d %H:%M %a %Z", &local);
    return text;
}

}  // namespace

// Each case gives the stored due time, the moment of the run and the expected next due time. The
// expected time is the first occurrence strictly after the run: daily 8:00 run at 8:00 gives the
// next day, not the same minute. An event three days overdue is moved past now in one call, not by
// one day per call.
TEST_F(ParisTime, EachRepeatKindIsNextDueAtItsFirstOccurrenceAfterTheRun)
{
    struct Case {
        const char* what;
        int repeat;
        int64_t stored, now, next;
    };
    // Worked examples: weekly from 10 November 20:00 plus five weeks is 15 December 20:00, which
    // is before the 21:00 run, so the answer is 22 December. Monthly from 31 January 2026 gives 31
    // February, which rolls over to 3 March. The event then keeps the 3rd: run on 10 June, 3 June
    // has passed, so 3 July. On 29 March 2026 the clocks go forward, so daily 8:00 to 8:00 is only
    // 23 hours. On 25 October 2026 they go back at 3:00, so at 3:00 that day 2:30 has already
    // passed and the next is 26 October.
    const Case cases[] = {
        {"once keeps its time", REPEAT_ONCE, At(2026, 12, 15, 8, 0), At(2026, 12, 15, 8, 0), At(2026, 12, 15, 8, 0)},
        {"an unknown kind keeps its time", 9, At(2026, 12, 15, 8, 0), At(2026, 12, 15, 9, 0), At(2026, 12, 15, 8, 0)},
        {"daily, run at its minute", REPEAT_DAILY, At(2026, 12, 15, 8, 0), At(2026, 12, 15, 8, 0),
         At(2026, 12, 16, 8, 0)},
        {"daily 23:30 three days overdue runs once", REPEAT_DAILY, At(2026, 12, 12, 23, 30),
         At(2026, 12, 15, 23, 45), At(2026, 12, 16, 23, 30)},
        {"daily, run a minute early in its day", REPEAT_DAILY, At(2026, 12, 12, 23, 30), At(2026, 12, 15, 23, 29),
         At(2026, 12, 15, 23, 30)},
        {"daily across the spring change keeps its clock time", REPEAT_DAILY, At(2026, 3, 28, 8, 0),
         At(2026, 3, 28, 8, 0), At(2026, 3, 29, 8, 0)},
        {"daily across the autumn change keeps its clock time", REPEAT_DAILY, At(2026, 10, 24, 8, 0),
         At(2026, 10, 24, 8, 0), At(2026, 10, 25, 8, 0)},
        {"daily set in October, overdue into December", REPEAT_DAILY, At(2026, 10, 20, 10, 0),
         At(2026, 12, 15, 10, 30), At(2026, 12, 16, 10, 0)},
        {"daily set in December, overdue into summer time, run before its hour", REPEAT_DAILY,
         At(2026, 12, 15, 10, 0), At(2027, 4, 2, 9, 30), At(2027, 4, 2, 10, 0)},
        {"daily just after the hour that repeats in autumn", REPEAT_DAILY, At(2026, 10, 20, 2, 30),
         At(2026, 10, 25, 3, 0), At(2026, 10, 26, 2, 30)},
        {"weekly across the autumn change", REPEAT_WEEKLY, At(2026, 10, 20, 10, 0), At(2026, 10, 20, 10, 0),
         At(2026, 10, 27, 10, 0)},
        {"weekly set in October, overdue into December", REPEAT_WEEKLY, At(2026, 10, 20, 10, 0),
         At(2026, 12, 15, 10, 30), At(2026, 12, 22, 10, 0)},
        {"weekdays across the autumn change", REPEAT_WEEKDAYS, At(2026, 10, 23, 10, 0), At(2026, 10, 23, 10, 0),
         At(2026, 10, 26, 10, 0)},
        {"weekends across the spring change", REPEAT_WEEKENDS, At(2026, 3, 28, 10, 0), At(2026, 3, 28, 10, 0),
         At(2026, 3, 29, 10, 0)},
        {"weekends set in October, overdue into December", REPEAT_WEEKENDS, At(2026, 10, 24, 10, 0),
         At(2026, 12, 14, 10, 0), At(2026, 12, 19, 10, 0)},
        {"weekly", REPEAT_WEEKLY, At(2026, 12, 1, 20, 0), At(2026, 12, 1, 20, 0), At(2026, 12, 8, 20, 0)},
        {"weekly, five weeks overdue", REPEAT_WEEKLY, At(2026, 11, 10, 20, 0), At(2026, 12, 15, 21, 0),
         At(2026, 12, 22, 20, 0)},
        {"weekdays: Friday gives Monday", REPEAT_WEEKDAYS, At(2026, 12, 11, 8, 0), At(2026, 12, 11, 8, 0),
         At(2026, 12, 14, 8, 0)},
        {"weekdays: Tuesday gives Wednesday", REPEAT_WEEKDAYS, At(2026, 12, 15, 8, 0), At(2026, 12, 15, 8, 0),
         At(2026, 12, 16, 8, 0)},
        {"weekdays, overdue into the weekend", REPEAT_WEEKDAYS, At(2026, 12, 11, 8, 0), At(2026, 12, 13, 10, 0),
         At(2026, 12, 14, 8, 0)},
        {"weekends: Saturday gives Sunday", REPEAT_WEEKENDS, At(2026, 12, 12, 9, 0), At(2026, 12, 12, 9, 0),
         At(2026, 12, 13, 9, 0)},
        {"weekends: Sunday gives Saturday", REPEAT_WEEKENDS, At(2026, 12, 13, 9, 0), At(2026, 12, 13, 9, 0),
         At(2026, 12, 19, 9, 0)},
        {"monthly", REPEAT_MONTHLY, At(2026, 11, 15, 10, 0), At(2026, 11, 15, 10, 0), At(2026, 12, 15, 10, 0)},
        {"monthly over the new year", REPEAT_MONTHLY, At(2026, 12, 15, 10, 0), At(2026, 12, 15, 10, 0),
         At(2027, 1, 15, 10, 0)},
        {"monthly: 31 January gives 3 March", REPEAT_MONTHLY, At(2026, 1, 31, 10, 0), At(2026, 1, 31, 10, 0),
         At(2026, 3, 3, 10, 0)},
        {"monthly: 31 January of a leap year gives 2 March", REPEAT_MONTHLY, At(2028, 1, 31, 10, 0),
         At(2028, 1, 31, 10, 0), At(2028, 3, 2, 10, 0)},
        {"monthly keeps its clock time into summer time", REPEAT_MONTHLY, At(2026, 3, 15, 10, 0),
         At(2026, 3, 15, 10, 0), At(2026, 4, 15, 10, 0)},
        {"monthly keeps its clock time into winter time", REPEAT_MONTHLY, At(2026, 10, 20, 10, 0),
         At(2026, 10, 20, 10, 0), At(2026, 11, 20, 10, 0)},
        {"monthly overdue keeps the day the rollover gave", REPEAT_MONTHLY, At(2026, 1, 31, 10, 0),
         At(2026, 6, 10, 12, 0), At(2026, 7, 3, 10, 0)},
        {"monthly overdue since 1970", REPEAT_MONTHLY, At(1970, 1, 15, 10, 0), At(2026, 12, 20, 0, 0),
         At(2027, 1, 15, 10, 0)},
        {"monthly 31 January 1970, overdue", REPEAT_MONTHLY, At(1970, 1, 31, 10, 0), At(2026, 12, 20, 0, 0),
         At(2027, 1, 3, 10, 0)},
        {"monthly due later this month", REPEAT_MONTHLY, At(1970, 1, 25, 10, 0), At(2026, 12, 20, 0, 0),
         At(2026, 12, 25, 10, 0)},
    };
    // Both times go into the message through Show, because raw seconds would hide which field
    // differs.
    for (const Case& c : cases) {
        int64_t next = NextScheduledTime(c.stored, c.repeat, c.now);
        EXPECT_EQ(next, c.next) << c.what << ": got " << Show(next) << ", want " << Show(c.next);
    }
}

// For stored times at the epoch, about a thousand years before it, and INT64_MIN / 2, each repeat
// kind must land after now. It must also land no later than its longest gap: one day for daily,
// one week for weekly, three days for weekdays (Friday to Monday) and six for weekends (Sunday to
// the next Saturday).
TEST_F(ParisTime, AnEventFrom1970IsNextDueWithinOnePeriodAfterNowOnItsOwnBeat)
{
    const int64_t now = At(2026, 12, 15, 12, 0);
    struct Case {
        int repeat;
        int64_t period;
    } cases[] = {{REPEAT_DAILY, 86400}, {REPEAT_WEEKLY, 604800}, {REPEAT_WEEKDAYS, 86400},
                 {REPEAT_WEEKENDS, 86400}};
    // INT64_MIN / 2 lies far outside the years localtime_r can give. When it fails for a value,
    // the else branch below checks whole days instead of a clock time.
    for (int64_t stored : {int64_t(0), int64_t(-86400LL * 365 * 1000), int64_t(INT64_MIN / 2)}) {
        for (const Case& c : cases) {
            int64_t next = NextScheduledTime(stored, c.repeat, now);
            EXPECT_GT(next, now) << c.repeat << " from " << stored;
            // The multiplier picks the longest gap for each kind. With a period of 86400 for
            // weekends, 6 × 86400 allows a Sunday run to move to the following Saturday.
            EXPECT_LE(next, now + (c.repeat == REPEAT_WEEKENDS ? 6 : c.repeat == REPEAT_WEEKDAYS ? 3 : 1) * c.period)
                << c.repeat << " from " << stored;
            time_t v = static_cast<time_t>(next);
            struct tm local;
            ASSERT_TRUE(localtime_r(&v, &local));
            // Its beat is the stored clock time (which the local time of an age before
            // time zones gives with its own offset), or whole days where there is none.
            time_t from = static_cast<time_t>(stored);
            struct tm then;
            // Seconds are compared too, so an offset with seconds in it, as the existing note on
            // old local times describes, must carry over to the next time unchanged.
            if (localtime_r(&from, &then)) {
                EXPECT_EQ(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec,
                          then.tm_hour * 3600 + then.tm_min * 60 + then.tm_sec)
                    << c.repeat << " from " << stored << ": " << Show(next);
            } else {
                // The difference is taken in unsigned arithmetic. For a negative stored value and
                // a positive next value, this gives the exact distance without a signed
                // subtraction near the type's limits.
                EXPECT_EQ((static_cast<uint64_t>(next) - static_cast<uint64_t>(stored)) % 86400u, 0u) << c.repeat;
            }
            // tm_wday counts 0 for Sunday through 6 for Saturday, so 1 to 5 are the weekdays.
            if (c.repeat == REPEAT_WEEKDAYS) {
                EXPECT_TRUE(local.tm_wday >= 1 && local.tm_wday <= 5) << Show(next);
            }
            // Weekend results must fall on Saturday (6) or Sunday (0).
            if (c.repeat == REPEAT_WEEKENDS) {
                EXPECT_TRUE(local.tm_wday == 0 || local.tm_wday == 6) << Show(next);
            }
        }
    }
    // An event stored near the end of time is never due again rather than wrapped into the past.
    EXPECT_GT(NextScheduledTime(INT64_MAX - 10, REPEAT_DAILY, INT64_MAX - 5), INT64_MAX - 10);
}

// The end timer's milliseconds are minutes × 60000, with zero and negative minutes giving 0 and
// anything too long held at USER_TIMER_MAXIMUM. For example, 35791 × 60000 = 2,147,460,000 still
// fits under 2,147,483,647, while 35792 × 60000 = 2,147,520,000 does not. INT_MAX minutes would
// overflow a plain int product.
TEST(ScheduleEnd, TheEndTimerHoldsLongDurationsWithoutWrapping)
{
    struct Case {
        int minutes;
        UINT ms;
    } cases[] = {
        {0, 0},
        {-5, 0},
        {1, 60000},
        {90, 5400000},
        {2880, 172800000u},     // two days
        {10080, 604800000u},    // a week
        {35791, 2147460000u},   // the longest that fits a window timer
        {35792, USER_TIMER_MAXIMUM},
        {43200, USER_TIMER_MAXIMUM},   // thirty days: held at the longest, not wrapped short
        {INT_MAX, USER_TIMER_MAXIMUM},
    };
    // The minutes go into the message so a failing row can be told apart from the others.
    for (const Case& c : cases) EXPECT_EQ(ScheduleEndMilliseconds(c.minutes), c.ms) << c.minutes;
}
