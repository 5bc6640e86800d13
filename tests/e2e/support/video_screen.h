// What a video test sees and hears: the whole screen as the X server has it, the colour
// bars of the test clips on it, the main window's video host, and the clips' tones in the
// video sound file. Include it after gtest_win.h.
#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include "native_process.h"
#include "wav_files.h"
#include "e2e/support/driver.h"
#include "e2e/support/heard.h"

namespace e2e {

struct Shot {
    int width = 0, height = 0;
    std::string rgb;
    bool Valid() const { return width > 0 && rgb.size() == static_cast<size_t>(width) * height * 3; }
    const unsigned char* At(int x, int y) const
    {
        return reinterpret_cast<const unsigned char*>(rgb.data()) + (static_cast<size_t>(y) * width + x) * 3;
    }
    // The pixels of a screen rectangle, row after row.
    std::string Crop(const RECT& r) const
    {
        std::string out;
        for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, height); ++y)
            for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, width); ++x)
                out.append(reinterpret_cast<const char*>(At(x, y)), 3);
        return out;
    }
};

// The whole screen; `scratch` is a file the picture passes through.
inline Shot Screenshot(const WString& scratch)
{
    Shot s;
    s.width = GetSystemMetrics(SM_CXSCREEN);
    s.height = GetSystemMetrics(SM_CYSCREEN);
    std::string out = UnixPath(scratch);
    char display[64] = {0};
    GetEnvironmentVariableA("DISPLAY", display, sizeof display);
    if (RunNative({"import", "-display", display, "-window", "root", "-depth", "8", "RGB:" + out}) != 0) return s;
    s.rgb = ReadAll(out);
    return s;
}

// Shares of the bar colours among the pixels of a screen rectangle.
struct Colours {
    double yellow = 0, cyan = 0, magenta = 0, light = 0, vivid = 0;   // vivid: any strong colour
    bool Bars() const { return yellow > 0.03 && cyan > 0.03 && magenta > 0.03; }
};

inline Colours Measure(const Shot& s, const RECT& r)
{
    Colours c;
    int n = 0;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, s.height); ++y)
        for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, s.width); ++x, ++n) {
            const unsigned char* p = s.At(x, y);
            bool hiR = p[0] > 140, hiG = p[1] > 140, hiB = p[2] > 140;
            bool loR = p[0] < 90, loG = p[1] < 90, loB = p[2] < 90;
            if (hiR && hiG && loB) c.yellow += 1;
            if (loR && hiG && hiB) c.cyan += 1;
            if (hiR && loG && hiB) c.magenta += 1;
            if (p[0] > 180 && p[1] > 180 && p[2] > 180) c.light += 1;
            int hi = (std::max)({p[0], p[1], p[2]}), lo = (std::min)({p[0], p[1], p[2]});
            if (hi - lo > 100) c.vivid += 1;
        }
    if (n) {
        c.yellow /= n;
        c.cyan /= n;
        c.magenta /= n;
        c.light /= n;
        c.vivid /= n;
    }
    return c;
}

// The main window's video host (its STATIC child).
inline HWND VideoHost(HWND main)
{
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        WCHAR cls[64] = {0};
        GetClassNameW(child, cls, 64);
        if (lstrcmpiW(cls, u"Static") == 0) return child;
    }
    return nullptr;
}

inline size_t Frames(const WString& wav) { return wav::Read(wav).Frames(); }

// The tone heard in the last half second of the video sound file once it holds `from`
// frames and a second more: its frequency when it is `hz` at `minLevel` or louder, else 0.
inline double ToneHeard(const WString& wav, size_t from, double hz, DWORD timeoutMs = 20000,
                        double minLevel = 0.05)
{
    double found = 0;
    WaitUntil(timeoutMs, [&] {
        wav::Audio a = wav::Read(wav);
        if (a.Frames() < from + 44100) return false;
        size_t at = a.Frames() - 22050;
        double f = heard::Frequency(a, at, 22050);
        if (std::fabs(f - hz) < 10.0 && heard::Level(a, at, 22050) > minLevel) found = f;
        return found > 0;
    });
    return found;
}

}  // namespace e2e
