// The blocks and the clock of the audio floors (waveout_floor, audio_client_floor): the
// player's blocks (update period 100 ms, a 500 ms queue) and a sleep to a due time on
// the monotonic clock.
#pragma once
#include <windows.h>
#include <ctime>

const DWORD kRate = 44100;
const DWORD kBlockFrames = kRate / 10;   // UpdatePeriod 100 ms
const size_t kBlocks = 5;                // BufferSize 500 ms

inline double MonotonicSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

inline void SleepUntil(double when)
{
    timespec t;
    t.tv_sec = static_cast<time_t>(when);
    t.tv_nsec = static_cast<long>((when - t.tv_sec) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {}
}
