// The scheduler's time rules: next run of a repeating event and the end timer.
#include "playback/scheduler/schedule_times.h"
#include "base/portable.h"
#include "storage/database.h"
#include <ctime>

namespace {

const int64_t kDay = 86400;
// Beyond about a million years a calendar day count no longer fits the C library's
// day field: such events step by fixed seconds.
const uint64_t kMaxLocalDays = 400000000;

// The first t + k * period with k >= 1 that is later than now. Unsigned arithmetic:
// the difference of any two 64-bit times fits, and the result lies within one
// period after now.
int64_t FirstStepAfter(int64_t t, int64_t period, int64_t now)
{
    uint64_t steps = 1;
    if (t <= now) steps = (static_cast<uint64_t>(now) - static_cast<uint64_t>(t)) / static_cast<uint64_t>(period) + 1;
    uint64_t next = static_cast<uint64_t>(t) + steps * static_cast<uint64_t>(period);
    int64_t result = static_cast<int64_t>(next);
    return result < t ? INT64_MAX : result;   // past the end of time: never due again
}

// `days` calendar days on from `t` at the same local clock time, the library deciding
// summer or winter time; fixed seconds where the local time cannot be represented.
int64_t AddLocalDays(int64_t t, uint64_t days)
{
    struct tm local;
    if (days <= kMaxLocalDays && LocalTime(static_cast<time_t>(t), local)) {
        local.tm_mday += static_cast<int>(days);
        local.tm_isdst = -1;
        time_t next = mktime(&local);
        if (next != static_cast<time_t>(-1) && next > t) return static_cast<int64_t>(next);
    }
    uint64_t next = static_cast<uint64_t>(t) + days * static_cast<uint64_t>(kDay);
    int64_t result = static_cast<int64_t>(next);
    return result < t ? INT64_MAX : result;
}

// The first occurrence every `stepDays` days from `t`, at its local clock time, later
// than now. The fixed-second count finds the step; a change of the clock's offset
// since `t` (summer time) moves the answer by at most one step either way.
int64_t FirstLocalStepAfter(int64_t t, uint64_t stepDays, int64_t now)
{
    int64_t fixed = FirstStepAfter(t, static_cast<int64_t>(stepDays) * kDay, now);
    if (fixed == INT64_MAX) return fixed;
    uint64_t steps = (static_cast<uint64_t>(fixed) - static_cast<uint64_t>(t)) / (stepDays * kDay);
    if (steps * stepDays > kMaxLocalDays) return fixed;
    int64_t next = AddLocalDays(t, steps * stepDays);
    if (next <= now) return AddLocalDays(t, (steps + 1) * stepDays);
    if (steps > 1) {
        int64_t earlier = AddLocalDays(t, (steps - 1) * stepDays);
        if (earlier > now) return earlier;
    }
    return next;
}

bool WeekdayMatches(int64_t t, int repeat)
{
    struct tm local;
    if (!LocalTime(static_cast<time_t>(t), local)) return true;   // no weekday to wait for
    bool weekend = local.tm_wday == 0 || local.tm_wday == 6;
    return repeat == REPEAT_WEEKENDS ? weekend : !weekend;
}

// Calendar months from the month of `from` to the month of `to` (local time).
int64_t MonthsBetween(int64_t from, int64_t to)
{
    struct tm a, b;
    if (!LocalTime(static_cast<time_t>(from), a) || !LocalTime(static_cast<time_t>(to), b)) return 0;
    return (static_cast<int64_t>(b.tm_year) - a.tm_year) * 12 + (b.tm_mon - a.tm_mon);
}

int64_t AddMonths(int64_t t, int64_t months)
{
    struct tm local;
    if (!LocalTime(static_cast<time_t>(t), local)) return INT64_MAX;
    int64_t month = local.tm_mon + months;
    local.tm_year += static_cast<int>(month / 12);
    local.tm_mon = static_cast<int>(month % 12);
    local.tm_isdst = -1;   // the clock time is kept; the library decides summer or winter time
    time_t next = mktime(&local);
    if (next == static_cast<time_t>(-1) || next <= t) return INT64_MAX;
    return static_cast<int64_t>(next);
}

int DayOfMonth(int64_t t)
{
    struct tm local;
    return LocalTime(static_cast<time_t>(t), local) ? local.tm_mday : 1;
}

int64_t NextMonthly(int64_t t, int64_t now)
{
    int64_t next = AddOneMonth(t);
    // A day past the 28th can still roll over into the following month, which moves
    // the day for good; step month by month until it cannot (a year at most).
    for (int i = 0; i < 24 && next <= now && DayOfMonth(next) > 28; ++i) next = AddOneMonth(next);
    if (next <= now && next != INT64_MAX) {
        // Every later month keeps this day: go straight to the month before now's.
        int64_t months = MonthsBetween(next, now) - 1;
        if (months > 0) next = AddMonths(next, months);
        for (int i = 0; i < 3 && next <= now; ++i) next = AddOneMonth(next);
    }
    return next;
}

}  // namespace

int64_t AddOneMonth(int64_t t)
{
    return AddMonths(t, 1);
}

int64_t NextScheduledTime(int64_t t, int repeat, int64_t now)
{
    switch (repeat) {
    case REPEAT_DAILY: return FirstLocalStepAfter(t, 1, now);
    case REPEAT_WEEKLY: return FirstLocalStepAfter(t, 7, now);
    case REPEAT_WEEKDAYS:
    case REPEAT_WEEKENDS: {
        int64_t next = FirstLocalStepAfter(t, 1, now);
        for (int i = 0; i < 7 && next != INT64_MAX && !WeekdayMatches(next, repeat); ++i) next = AddLocalDays(next, 1);
        return next;
    }
    case REPEAT_MONTHLY: return NextMonthly(t, now);
    default: return t;
    }
}

UINT ScheduleEndMilliseconds(int minutes)
{
    if (minutes <= 0) return 0;
    uint64_t ms = static_cast<uint64_t>(minutes) * 60000u;
    return ms > USER_TIMER_MAXIMUM ? USER_TIMER_MAXIMUM : static_cast<UINT>(ms);
}
