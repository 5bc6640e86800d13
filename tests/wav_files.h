// Test audio: tone files written as 16-bit PCM WAV, and the one reader of WAV files
// (a test device's too) as float frames, with a few measures (level, pitch by zero crossings).
// Include it before windows.h (whose min and max macros break <cmath>).
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

namespace wav {

// A 16-bit PCM WAV file of interleaved `samples`.
inline bool WritePcm16(const std::basic_string<WCHAR>& path, uint32_t rate, uint16_t channels,
                       const std::vector<int16_t>& samples)
{
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    auto put32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    put32(36 + dataBytes);
    out += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(channels);
    put32(rate);
    put32(rate * channels * 2);
    put16(static_cast<uint16_t>(channels * 2));
    put16(16);
    out += "data";
    put32(dataBytes);
    out.append(reinterpret_cast<const char*>(samples.data()), dataBytes);
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(f, out.data(), static_cast<DWORD>(out.size()), &written, nullptr) && written == out.size();
    CloseHandle(f);
    return ok;
}

// A sine tone of `seconds` at `hz`, stereo, 44100 Hz, peak `amplitude` (0..1).
inline bool WriteTone(const std::basic_string<WCHAR>& path, double seconds, double hz, double amplitude)
{
    const uint32_t rate = 44100;
    uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::vector<int16_t> samples(static_cast<size_t>(frames) * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        double v = amplitude * std::sin(2.0 * M_PI * hz * i / rate);
        int16_t s = static_cast<int16_t>(std::lround(v * 32767.0));
        samples[2 * i] = s;
        samples[2 * i + 1] = s;
    }
    return WritePcm16(path, rate, 2, samples);
}

// The samples of a WAV file of 32-bit float or 16-bit PCM frames: the first channel,
// and the second (the first again in a mono file).
struct Audio {
    uint32_t rate = 0;
    std::vector<float> left, right;
    size_t Frames() const { return left.size(); }
};

inline Audio Read(const std::basic_string<WCHAR>& path)
{
    Audio audio;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return audio;
    std::string bytes;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got) bytes.append(buf, got);
    CloseHandle(f);
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return audio;
    uint16_t format = 0, channels = 0, bits = 0;
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        uint32_t size;
        memcpy(&size, bytes.data() + pos + 4, 4);
        std::string id = bytes.substr(pos, 4);
        size_t body = pos + 8;
        if (id == "fmt " && body + 16 <= bytes.size()) {
            memcpy(&format, bytes.data() + body, 2);
            memcpy(&channels, bytes.data() + body + 2, 2);
            memcpy(&audio.rate, bytes.data() + body + 4, 4);
            memcpy(&bits, bytes.data() + body + 14, 2);
            if (format == 0xFFFE && body + 26 <= bytes.size()) memcpy(&format, bytes.data() + body + 24, 2);
        } else if (id == "data" && channels) {
            size_t available = (std::min<size_t>)(size, bytes.size() - body);
            size_t frameBytes = static_cast<size_t>(channels) * bits / 8;
            size_t second = channels > 1 ? bits / 8 : 0;   // where the second channel's sample starts
            auto sample = [&](size_t at) {
                if (format == 3 && bits == 32) {
                    float v;
                    memcpy(&v, bytes.data() + at, 4);
                    return v;
                }
                int16_t v;
                memcpy(&v, bytes.data() + at, 2);
                return v / 32768.0f;
            };
            bool known = (format == 3 && bits == 32) || (format == 1 && bits == 16);
            for (size_t at = body; known && frameBytes && at + frameBytes <= body + available; at += frameBytes) {
                audio.left.push_back(sample(at));
                audio.right.push_back(sample(at + second));
            }
            break;
        }
        pos = body + size + (size & 1);
    }
    return audio;
}

// The data size a WAV file's 44-byte header states (what a test device has written so
// far); -1 when there is no such file or header yet.
inline long long DataBytes(const std::basic_string<WCHAR>& path)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return -1;
    unsigned char h[44] = {0};
    DWORD got = 0;
    bool ok = ReadFile(f, h, sizeof h, &got, nullptr) && got == sizeof h;
    CloseHandle(f);
    if (!ok || memcmp(h, "RIFF", 4) != 0) return -1;
    return h[40] | (h[41] << 8) | (h[42] << 16) | (static_cast<long long>(h[43]) << 24);
}

// Root mean square of frames [from, to).
inline double Rms(const Audio& a, size_t from, size_t to)
{
    to = (std::min)(to, a.Frames());
    if (from >= to) return 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(a.left[i]) * a.left[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Pitch estimated from rising zero crossings of frames [from, to); 0 for silence.
inline double PitchHz(const Audio& a, size_t from, size_t to)
{
    to = (std::min)(to, a.Frames());
    if (from + 2 >= to || Rms(a, from, to) < 1e-3) return 0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (a.left[i - 1] < 0 && a.left[i] >= 0) ++crossings;
    return crossings * static_cast<double>(a.rate) / static_cast<double>(to - from);
}

}  // namespace wav
