// Measures on interleaved stereo float samples, read from channel 0.
#pragma once
#include <cstddef>
#include <vector>

// Frequency of channel 0 from its rising zero crossings between two frames; 0 when
// fewer than two crossings lie between them.
inline double Frequency(const std::vector<float>& s, size_t from, size_t to, double rate = 44100.0)
{
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < to && i < s.size() / 2; i++)
        if (s[2 * (i - 1)] < 0 && s[2 * i] >= 0) {
            if (!crossings) first = i;
            last = i;
            crossings++;
        }
    return crossings < 2 ? 0 : (crossings - 1) * rate / static_cast<double>(last - first);
}
