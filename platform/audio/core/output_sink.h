// The output devices' sinks: what the mixing thread writes its blocks to, and the
// clock that keeps a device that takes samples faster than it plays them in real time.
#pragma once
#include <windows.h>
#include <memory>
#include <string>
#include <time.h>
#include "platform/audio/core/bass.h"

namespace bass {

static const DWORD kRate = 44100;

// How many blocks of `frames` a system device's queue of `bufferMs` holds (three at
// least); the clock lets the mixer run that many less one ahead of it.
inline size_t QueuedBlocks(DWORD bufferMs, DWORD frames) {
    size_t count = (size_t)bufferMs * kRate / 1000 / (frames ? frames : 1);
    return count < 3 ? 3 : count;
}

struct Sink {
    virtual ~Sink() {}
    virtual bool Open() = 0;
    virtual void Write(const float* stereo, DWORD frames) = 0;   // paces itself
    virtual DWORD LatencyFrames() { return 0; }
    // True when the device is given nothing while no channel plays: every device but a
    // paced test device, whose file is a timeline of what was heard, silence included.
    // Feeding a system device silence keeps the system's audio path awake.
    virtual bool SkipsIdle() { return true; }
    virtual void Idle() {}   // no channel plays; the next Write starts again
    // How long the idle mixer waits for a play before it calls Idle again.
    virtual DWORD IdleWaitMs() { return INFINITE; }
};

// Keeps time: sleeps so that `frames` written stay at most one block (plus `lead`
// seconds) ahead of the clock.
struct Pacer {
    LARGE_INTEGER start{}, freq{};
    QWORD written = 0;
    double speed = 1.0, lead = 0;
    void Begin(double s, double leadSeconds = 0) {
        speed = s;
        lead = leadSeconds;
        QueryPerformanceFrequency(&freq);
        QueryPerformanceCounter(&start);
        written = 0;
    }
    double Elapsed() const {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return (double)(now.QuadPart - start.QuadPart) / freq.QuadPart;
    }
    // Frames written that the clock has not reached yet.
    QWORD Ahead() const {
        if (speed <= 0) return 0;
        double played = Elapsed() * kRate * speed;
        return (double)written > played ? (QWORD)((double)written - played) : 0;
    }
    void Advance(DWORD frames) {
        written += frames;
        if (speed <= 0) return;
        double due = (double)(written - frames) / (kRate * speed) - lead;   // one block ahead
        for (;;) {
            double wait = due - Elapsed();
            if (wait <= 0.0005) break;
            // One sleep to the due time on the system's fine timer (Sleep counts whole
            // milliseconds, and yielding out the rest would spin).
            timespec t;
            t.tv_sec = (time_t)wait;
            t.tv_nsec = (long)((wait - (double)t.tv_sec) * 1e9);
            nanosleep(&t, nullptr);
        }
    }
    // After an idle time in which nothing was written: the clock goes on from what was
    // written, so the device is not fed the idle time's worth at once.
    void Resume() {
        if (speed <= 0) return;
        double at = (double)written / (kRate * speed), now = Elapsed();
        if (now > at) start.QuadPart += (LONGLONG)((now - at) * (double)freq.QuadPart);
    }
};

// A system device through the shared-mode audio client: `endpoint` is the device's
// endpoint id (empty: the system's default). Null when the client cannot start.
std::unique_ptr<Sink> OpenAudioClientSink(const std::u16string& endpoint);

}  // namespace bass
