// The clock and the middle values the benchmarks' summaries use: seconds on the
// monotonic clock, the median of a set of times and the upper middle one. Include it
// before windows.h (whose min and max macros break <algorithm>).
#pragma once
#include <algorithm>
#include <time.h>
#include <vector>

namespace bench {

inline double MonotonicNow()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// The middle value, or the mean of the two middle ones of an even count; -1 when empty.
inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n == 0 ? -1 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The upper of the two middle values of an even count (the middle of an odd one); 0 when empty.
inline double UpperMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace bench
