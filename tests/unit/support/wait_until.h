// Waiting for a condition with a bound, for the unit tests: a loaded machine can be
// many times slower than an idle one, so a check waits for what it needs rather than
// for a fixed time.
#pragma once
#include <windows.h>
#include <functional>

// Polls `condition` every `pollMs` until it holds (true) or `timeoutMs` passed (false).
inline bool WaitUntil(DWORD timeoutMs, const std::function<bool()>& condition, DWORD pollMs = 2)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(pollMs);
    }
}
