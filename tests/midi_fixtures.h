// MIDI files and the SoundFont the tests share.
#pragma once
#include <cstdint>
#include <string>

// The SoundFont Debian installs for the tests.
const char kTestSoundFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// That SoundFont as the settings file names it: a Windows path on drive Z:.
inline std::string TestSoundFontSetting()
{
    std::string path = kTestSoundFont;
    for (char& ch : path) if (ch == '/') ch = '\\';
    return "Z:" + path;
}

// A sound header (one track, 96 ticks a beat) and a track chunk of 512 bytes of
// garbage, the chunk's length right: read as events, it once played as five and a
// half hours of silence.
inline std::string GarbageTrackMidi()
{
    std::string f("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\2\0", 22);
    uint32_t x = 9;
    for (int i = 0; i < 512; i++) {
        x = x * 1103515245u + 12345u;
        f += static_cast<char>(x >> 16);
    }
    return f;
}
