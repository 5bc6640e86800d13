// What a test audio device played: sweep fixtures whose frequency tells the item
// and the position inside it, the device WAV's length while it grows, and
// measures of a stretch of it (item, position, level, the stretches of silence).
// Include it after gtest_win.h and before windows.h.
#pragma once
#include "wav_files.h"
#include <cstdint>
#include <string>
#include <vector>
#include <windows.h>

namespace heard {

const size_t kRate = 44100;
const size_t kWindow = 4096;              // frames measured at a time (93 ms)
const size_t kSettle = kRate * 3 / 10;    // a change reaches the device's file within 0.3 s
const double kSlope = 20.0;               // Hz a second of every sweep

// The items of a test: each sweeps upwards from its own base frequency, so a
// stretch of sound tells which item it is and where inside it.
struct Track {
    const char* name;
    double base;
};
const Track kTracks[] = {{"one.wav", 200}, {"two.wav", 1200}, {"three.wav", 2200}};
const int kTrackCount = 3;

// A mono 16-bit 44100 Hz WAV of `seconds` whose frequency rises from `base` by
// `slope` Hz a second (0: a steady tone), at peak `amplitude`.
inline bool WriteSweep(const std::basic_string<WCHAR>& path, double seconds, double base, double slope,
                       double amplitude = 0.5)
{
    uint32_t frames = static_cast<uint32_t>(seconds * kRate);
    std::vector<int16_t> samples(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / kRate;
        double v = amplitude * std::sin(2.0 * M_PI * (base * t + slope * t * t / 2.0));
        samples[i] = static_cast<int16_t>(std::lround(v * 32767.0));
    }
    return wav::WritePcm16(path, kRate, 1, samples);
}

// Frames the device has written so far, from its header (0 before it exists).
inline size_t DeviceFrames(const std::basic_string<WCHAR>& wav)
{
    long long bytes = wav::DataBytes(wav);
    return bytes > 0 ? static_cast<size_t>(bytes) / 8 : 0;   // 32-bit float stereo
}

// Frequency from the span between the first and last rising zero crossings.
inline double Frequency(const wav::Audio& a, size_t from, size_t frames)
{
    size_t to = (std::min)(from + frames, a.Frames());
    size_t first = 0, last = 0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (a.left[i - 1] <= 0 && a.left[i] > 0) {
            if (!crossings) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return (crossings - 1) * static_cast<double>(a.rate) / static_cast<double>(last - first);
}

// The item of a frequency (-1: none), and where inside it that frequency lies.
inline int ItemOf(double hz)
{
    for (int i = 0; i < kTrackCount; ++i)
        if (hz > kTracks[i].base - 60 && hz < kTracks[i].base + 950) return i;
    return -1;
}

struct Heard {
    size_t at = 0;        // the middle of the stretch measured
    double level = 0;     // RMS
    int item = -1;        // -1: silence or no item
    double position = 0;  // seconds into the item, at `at`
    bool Silent() const { return level < 1e-4; }
};

// RMS over the whole periods between the first and last rising zero crossings
// (a part of a period would weigh in by where it falls); all frames when there
// are too few crossings.
inline double Level(const wav::Audio& a, size_t from, size_t frames)
{
    size_t to = (std::min)(from + frames, a.Frames());
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (a.left[i - 1] <= 0 && a.left[i] > 0) {
            if (!first) first = i;
            last = i;
        }
    }
    if (first && last > first + frames / 2) return wav::Rms(a, first, last);
    return wav::Rms(a, from, to);
}

inline Heard Measure(const wav::Audio& a, size_t from, size_t frames = kWindow)
{
    Heard h;
    h.at = from + frames / 2;
    h.level = Level(a, from, frames);
    if (h.level < 0.01) return h;
    double hz = Frequency(a, from, frames);
    h.item = ItemOf(hz);
    if (h.item >= 0) h.position = (hz - kTracks[h.item].base) / kSlope;
    return h;
}

// Seconds of sound (not silence) between two frames, in steps of 10 ms.
inline double SoundSeconds(const wav::Audio& a, size_t from, size_t to)
{
    const size_t block = kRate / 100;
    size_t loud = 0;
    for (size_t at = from; at + block <= to; at += block)
        if (wav::Rms(a, at, at + block) > 0.005) ++loud;
    return loud * 0.01;
}

// The last frame of sound before `before`, or 0.
inline size_t LastSound(const wav::Audio& a, size_t before)
{
    for (size_t i = (std::min)(before, a.Frames()); i > 0; --i)
        if (std::fabs(a.left[i - 1]) > 0.01) return i;
    return 0;
}

// The first frame of sound from `from` on, or a.Frames().
inline size_t FirstSound(const wav::Audio& a, size_t from)
{
    for (size_t i = from; i < a.Frames(); ++i)
        if (std::fabs(a.left[i]) > 0.01) return i;
    return a.Frames();
}

// One uninterrupted stretch of one item, or of silence (item -1).
struct Stretch {
    int item;
    size_t start, end;   // frames
    double Seconds() const { return static_cast<double>(end - start) / kRate; }
};

// The stretches from `from` on, in 20 ms blocks; stretches shorter than 60 ms
// (the edges between items) are dropped and their neighbours joined.
inline std::vector<Stretch> Stretches(const wav::Audio& a, size_t from)
{
    const size_t block = kRate / 50;
    std::vector<Stretch> raw;
    for (size_t at = from; at + block <= a.Frames(); at += block) {
        Heard h = Measure(a, at, block);
        int item = h.level < 0.005 ? -1 : h.item;
        if (h.level >= 0.005 && item < 0) item = -2;   // sound of no item: an edge
        if (!raw.empty() && raw.back().item == item) raw.back().end = at + block;
        else raw.push_back({item, at, at + block});
    }
    std::vector<Stretch> out;
    for (const Stretch& s : raw) {
        if (s.end - s.start < 3 * block || s.item == -2) continue;
        if (!out.empty() && out.back().item == s.item) out.back().end = s.end;
        else out.push_back(s);
    }
    return out;
}

}  // namespace heard
