// What a scan of a hostile text costs against reading the same bytes plainly (their
// conversion to UTF-16 and one look at every character, or their fetch), both measured
// in one run, so that a loaded machine slows both alike. Include it after gtest_win.h.
#pragma once
#include "base/text.h"
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace scan_cost {

struct Job {
    std::function<void()> work;
};

inline DWORD WINAPI RunJob(void* context)
{
    static_cast<Job*>(context)->work();
    return 0;
}

// Seconds `work` took on a thread of its own (each thread gets memory as a scan in the
// program does), or -1 when it was still running after `waitMs`: then it is left
// running, and its job with it.
inline double SecondsOnThread(const std::function<void()>& work, DWORD waitMs)
{
    Job* job = new Job{work};
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    HANDLE thread = CreateThread(nullptr, 0, RunJob, job, 0, nullptr);
    if (!thread) return -1;
    if (WaitForSingleObject(thread, waitMs) != WAIT_OBJECT_0) {
        CloseHandle(thread);
        return -1;
    }
    QueryPerformanceCounter(&end);
    CloseHandle(thread);
    delete job;
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The cost of `scan` in runs of `plain` (the quickest of five): the quickest of up to
// three tries, each given four times `limit` plain runs. A scan still running then
// counts as that many. `scan` must own what it reads.
inline double CostAgainst(const std::function<void()>& plain, const std::function<void()>& scan, double limit)
{
    double reference = 1e9;
    for (int i = 0; i < 5; ++i) {
        double took = SecondsOnThread(plain, INFINITE);
        if (took >= 0) reference = (std::min)(reference, took);
    }
    reference = (std::max)(reference, 1e-4);
    double best = 1e9;
    for (int attempt = 0; attempt < 3 && best >= limit; ++attempt) {
        double took = SecondsOnThread(scan, static_cast<DWORD>(4 * limit * reference * 1000) + 1);
        if (took < 0) return 4 * limit;
        best = (std::min)(best, took / reference);
    }
    return best;
}

// `piece` again and again, to at least `bytes` bytes.
inline std::string Repeat(const std::string& piece, size_t bytes)
{
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) out += piece;
    return out;
}

// The cost of `scan` in plain reads of `bytes`.
inline double CostInPlainReads(const std::string& bytes, const std::function<void()>& scan, double limit)
{
    return CostAgainst(
        [&bytes] {
            volatile unsigned sum = 0;
            WString text = Utf8ToWide(bytes);
            unsigned s = 0;
            for (WCHAR c : text) s += c;
            sum = s;
            (void)sum;
        },
        scan, limit);
}

const size_t kBytes = 3 * 1024 * 1024;   // a hostile document of a few megabytes
const double kLimit = 50;                // plain reads it may cost

struct Case {
    const char* name;
    std::string bytes;
    std::function<void(const std::string&)> read;
};

// Each case's read of its bytes costs fewer than `limit` plain reads of them.
inline void ExpectEachWithin(const std::vector<Case>& cases, double limit = kLimit)
{
    for (const Case& c : cases) {
        std::function<void(const std::string&)> read = c.read;
        std::string bytes = c.bytes;
        // The read owns its copies: one that overruns is left running.
        EXPECT_LT(CostInPlainReads(bytes, [read, bytes] { read(bytes); }, limit), limit) << c.name;
    }
}

}  // namespace scan_cost
