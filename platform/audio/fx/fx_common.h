// Shared pieces of the effect DSPs: the parameter hand-over between the control
// thread and the audio thread, denormal protection and a few fast conversions.
#pragma once
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

namespace fxdsp {

// One value set from the control thread and picked up by the audio thread at the
// start of its next block. Neither side allocates or blocks: the audio thread only
// tries the lock and keeps its current values when the writer holds it.
template <typename T>
class ParamMailbox {
public:
    void Post(const T& value) {
        Lock();
        pending_ = value;
        last_ = value;
        fresh_.store(true, std::memory_order_release);
        Unlock();
    }
    // The value last posted (what a read-back reports).
    T Last() {
        Lock();
        T copy = last_;
        Unlock();
        return copy;
    }
    // Audio thread: true and the new value when one is waiting.
    bool Take(T& out) {
        if (!fresh_.load(std::memory_order_acquire)) return false;
        if (busy_.test_and_set(std::memory_order_acquire)) return false;
        out = pending_;
        fresh_.store(false, std::memory_order_relaxed);
        busy_.clear(std::memory_order_release);
        return true;
    }

private:
    void Lock() { while (busy_.test_and_set(std::memory_order_acquire)) {} }
    void Unlock() { busy_.clear(std::memory_order_release); }
    std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
    std::atomic<bool> fresh_{false};
    T pending_{};
    T last_{};
};

// Flushes denormal numbers to zero for the duration of a block (recursive filters
// decaying towards silence would otherwise slow down by orders of magnitude).
class DenormalGuard {
public:
    DenormalGuard() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040); }
    ~DenormalGuard() { _mm_setcsr(saved_); }
private:
    unsigned saved_;
};

inline float DbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

// log2 and 2^x good to about 0.01 dB, for per-sample level computations.
inline float FastLog2(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    float e = (float)(int)((bits >> 23) & 255) - 128.0f;
    bits = (bits & 0x807fffffu) | 0x3f800000u;   // mantissa in [1, 2)
    float m;
    std::memcpy(&m, &bits, 4);
    // log2(m) + 1 on [1, 2); the exponent above is one less to match.
    return e + ((-0.34484843f * m + 2.02466578f) * m - 0.67487759f);
}
inline float FastExp2(float x) {
    // Without branches (selects only), so that loops of it can be vectorised.
    float c = x < -126.0f ? -126.0f : (x > 126.0f ? 126.0f : x);
    int whole = (int)c;                  // floor without a library call
    whole -= (float)whole > c ? 1 : 0;
    float f = c - (float)whole;
    // 2^f on [0, 1)
    float p = 1.0f + f * (0.69583356f + f * (0.22606716f + f * 0.078024521f));
    uint32_t bits;
    std::memcpy(&bits, &p, 4);
    bits += (uint32_t)whole << 23;
    float r;
    std::memcpy(&r, &bits, 4);
    return x < -126.0f ? 0.0f : r;
}

// Channel selection of the library's effects: -1 = every channel, otherwise bit n
// selects channel n.
inline bool ChannelSelected(int mask, unsigned channel) {
    if (mask == -1) return true;
    return channel < 31 && (mask & (1 << channel)) != 0;
}

}  // namespace fxdsp
