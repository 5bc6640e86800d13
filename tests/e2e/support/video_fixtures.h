// Video files the tests make with FFmpeg: a colour-bar clip with a steady tone, a clip
// with two audio tracks of different tones, and a small subtitle file.
#pragma once
#include <windows.h>
#include <string>

namespace e2e {

// Colour bars (white, yellow, cyan, green, magenta, red, blue across the top two
// thirds) at 25 frames a second, H.264 in Matroska, with a stereo sine of `toneHz`
// at half scale. `path` is a Windows path; its extension picks the container.
bool MakeTestPatternClip(const std::basic_string<WCHAR>& path, double seconds, double toneHz,
                         int width = 320, int height = 240);

// The same picture with two audio tracks: track 1 a sine of `hz1`, track 2 one of `hz2`.
bool MakeTwoTrackClip(const std::basic_string<WCHAR>& path, double seconds, double hz1, double hz2);

// A two-cue SubRip file: "First subtitle" from 0.5 s to 3 s, "Second subtitle" from 3 s to 6 s.
bool MakeSrt(const std::basic_string<WCHAR>& path);

}  // namespace e2e
