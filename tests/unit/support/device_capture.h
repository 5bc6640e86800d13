// Plays streams on a test output device and reads back what the device wrote
// (44100 Hz stereo float), with the measures the signal-engine tests take.
// Include it before windows.h.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "wav_files.h"
#include "base/paths.h"
#include "platform/paths.h"
#include "base/text.h"
#include "platform/audio/core/bass.h"

namespace capture {

// Stereo frames as the device wrote them, silence included.
struct Stereo {
    std::vector<float> left, right;
    size_t Frames() const { return left.size(); }
};

inline WString TempPath(const char* name)
{
    WCHAR dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return WString(dir) + WStrPrintf("%s_%lu", name, (unsigned long)GetCurrentProcessId());
}

// Starts the audio library on one test device writing to a WAV file of its own,
// `speed` times faster than real time.
class Device {
public:
    explicit Device(const char* name, int speed = 10) : wav_(TempPath(name) + TEXT("_device.wav"))
    {
        std::string devices = "Test=" + ToUnixPath(wav_);
        SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", devices.c_str());
        SetEnvironmentVariableA("QUORVELLINE_AUDIO_SPEED", std::to_string(speed).c_str());
        ok_ = BASS_Init(1, 44100, 0, nullptr, nullptr) != 0;
    }
    ~Device()
    {
        if (ok_) BASS_Free();
        DeleteFileW(wav_.c_str());
    }
    bool ok() const { return ok_; }
    // Plays a stream until it stops (at most `seconds` of waiting).
    static bool PlayToEnd(DWORD stream, double seconds = 20)
    {
        if (!BASS_ChannelPlay(stream, FALSE)) return false;
        for (int i = 0; i < seconds * 100 && BASS_ChannelIsActive(stream) != BASS_ACTIVE_STOPPED; ++i) Sleep(10);
        return BASS_ChannelIsActive(stream) == BASS_ACTIVE_STOPPED;
    }
    // The frames the device has written so far (float stereo after a 44-byte header).
    size_t WrittenFrames() const
    {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(wav_.c_str(), GetFileExInfoStandard, &data) || data.nFileSizeLow < 44) return 0;
        return (data.nFileSizeLow - 44) / 8;
    }
    // Stops the library and gives what the device wrote.
    Stereo Finish()
    {
        Stereo s;
        if (!ok_) return s;
        BASS_Free();
        ok_ = false;
        wav::Audio heard = wav::Read(wav_);
        s.left = std::move(heard.left);
        s.right = std::move(heard.right);
        return s;
    }
    const WString& wav() const { return wav_; }

private:
    WString wav_;
    bool ok_ = false;
};

// First and one past the last frame of `x` above `threshold` in magnitude; {0, 0} when none.
inline std::pair<size_t, size_t> SoundSpan(const std::vector<float>& x, float threshold = 0.02f)
{
    size_t first = x.size(), last = 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold) {
            first = (std::min)(first, i);
            last = i + 1;
        }
    return first < last ? std::make_pair(first, last) : std::make_pair<size_t, size_t>(0, 0);
}

inline double Rms(const std::vector<float>& x, size_t from, size_t to)
{
    to = (std::min)(to, x.size());
    if (from >= to) return 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(to - from));
}

// Frequency from rising zero crossings of [from, to); 0 when fewer than two.
inline double Frequency(const std::vector<float>& x, size_t from, size_t to, double rate = 44100)
{
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < to && i < x.size(); ++i)
        if (x[i - 1] < 0 && x[i] >= 0) {
            if (!crossings) first = i;
            last = i;
            ++crossings;
        }
    return crossings < 2 ? 0 : (crossings - 1) * rate / double(last - first);
}

// Stereo 16-bit WAV of consecutive segments, each `seconds` of a sine at `hz` (0 = silence).
struct Segment {
    double seconds, hz, amplitude;
};
inline bool WriteSegments(const WString& path, const std::vector<Segment>& segments, uint32_t rate = 44100)
{
    std::vector<int16_t> samples;
    for (const Segment& seg : segments) {
        uint32_t frames = static_cast<uint32_t>(seg.seconds * rate);
        for (uint32_t i = 0; i < frames; ++i) {
            double v = seg.hz > 0 ? seg.amplitude * std::sin(2.0 * M_PI * seg.hz * i / rate) : 0.0;
            int16_t s = static_cast<int16_t>(std::lround(v * 32767.0));
            samples.push_back(s);
            samples.push_back(s);
        }
    }
    return wav::WritePcm16(path, rate, 2, samples);
}

inline DWORD OpenDecoder(const WString& path)
{
    return BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
}

}  // namespace capture

namespace capture {
// Runs `body` on a thread of Wine's own (a native thread must not call Win32).
template <typename Body>
class WinThread {
public:
    explicit WinThread(Body body) : body_(body)
    {
        handle_ = CreateThread(nullptr, 0, &WinThread::Run, this, 0, nullptr);
    }
    // Waits at most `ms`; true when the thread has ended.
    bool Join(DWORD ms = INFINITE)
    {
        return handle_ && WaitForSingleObject(handle_, ms) == WAIT_OBJECT_0;
    }
    ~WinThread()
    {
        if (handle_) CloseHandle(handle_);
    }

private:
    static DWORD WINAPI Run(void* self)
    {
        static_cast<WinThread*>(self)->body_();
        return 0;
    }
    Body body_;
    HANDLE handle_ = nullptr;
};
template <typename Body>
WinThread<Body> StartThread(Body body) { return WinThread<Body>(body); }
}  // namespace capture
