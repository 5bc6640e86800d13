// The two C library calls whose form differs between POSIX and Windows: a number
// parse in the "C" locale whatever the user's locale, and a local-time conversion.
#pragma once
#include <ctime>

// strtod in the "C" locale (the decimal point is always '.').
double StrtodC(const char* text, char** end);

// The local time of `t` into `out`; false when it cannot be represented.
bool LocalTime(time_t t, struct tm& out);
