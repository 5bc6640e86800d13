// Watching a test device's WAV from a benchmark: a fine clock, the file's size, and
// the moment the first sample that is not silence arrives.
#pragma once
#include <windows.h>
#include <vector>

// Seconds on the performance counter.
inline double Now()
{
    LARGE_INTEGER c, f;
    QueryPerformanceCounter(&c);
    QueryPerformanceFrequency(&f);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

inline LONGLONG FileSize(HANDLE f)
{
    LARGE_INTEGER size;
    return GetFileSizeEx(f, &size) ? size.QuadPart : 0;
}

// The time (Now) the first sample that is not silence appears past byte `from` of
// the device's 32-bit float stereo WAV; 0 after 5 s. The device writes exact zeros
// while nothing plays.
inline double WaitForSound(HANDLE wav, LONGLONG from)
{
    double deadline = Now() + 5;
    LONGLONG at = from - (from - 44) % 8;   // a frame boundary after the 44-byte header
    std::vector<float> block(8192);
    while (Now() < deadline) {
        LARGE_INTEGER pos;
        pos.QuadPart = at;
        SetFilePointerEx(wav, pos, nullptr, FILE_BEGIN);
        DWORD got = 0;
        if (!ReadFile(wav, block.data(), static_cast<DWORD>(block.size() * 4), &got, nullptr) || got < 8) {
            Sleep(0);
            continue;
        }
        got -= got % 8;
        for (DWORD i = 0; i < got / 4; ++i)
            if (block[i] != 0.0f) return Now();
        at += got;
    }
    return 0;
}
