// The scheduler's time rules, as plain functions over Unix seconds in local time:
// the next time of a repeating event and the end timer's length.
#pragma once
#include <windows.h>
#include <cstdint>

// The next time of an event stored for `t` with repeat type `repeat`, once it has
// run at `now`: the first occurrence after `now` (at least one step on from `t`).
// Daily and Weekly step by one and seven calendar days, Weekdays and Weekends by
// whole days to a matching local weekday, Monthly by one calendar month keeping the
// day of the month (rolling over past the month's end); every kind keeps the local
// clock time across a change to or from summer time. Found
// without stepping through every period of a long-overdue event. Once and any
// other value give `t`.
int64_t NextScheduledTime(int64_t t, int repeat, int64_t now);
// One calendar month on from `t` in local time, same day of the month (a day past
// the month's end rolls over into the next) and same clock time.
int64_t AddOneMonth(int64_t t);
// The end timer's milliseconds for a duration in minutes: 0 for none, and at most
// the longest time a window timer holds, so that a long duration is not wrapped.
UINT ScheduleEndMilliseconds(int minutes);
