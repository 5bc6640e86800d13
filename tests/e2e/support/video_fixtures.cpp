// Video fixtures made with the native ffmpeg: colour bars with tones, and a subtitle file.
#include "e2e/support/video_fixtures.h"
#include "e2e/support/driver.h"
#include "native_process.h"
#include <cstdio>

namespace e2e {

namespace {

// Builds video test fixtures with the native ffmpeg and its lavfi sources. Bars and Tone give the
// colour-bar and sine source descriptions, with Number writing each value to three decimals. The
// two clip makers join them into H.264 and AAC files. MakeSrt writes a two-cue subtitle file
// itself. Each maker returns false when the path has no Unix form or when writing or ffmpeg fails.
std::string Number(double value)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%.3f", value);
    return buf;
}

std::string Bars(double seconds, int width, int height)
{
    char buf[128];
    // For example, Bars(2.5, 320, 240) gives "smptebars=size=320x240:rate=25:duration=2.500".
    snprintf(buf, sizeof buf, "smptebars=size=%dx%d:rate=25:duration=%s", width, height, Number(seconds).c_str());
    return buf;
}

std::string Tone(double seconds, double hz)
{
    return "sine=frequency=" + Number(hz) + ":sample_rate=48000:duration=" + Number(seconds);
}

}  // namespace

bool MakeTestPatternClip(const WString& path, double seconds, double toneHz, int width, int height)
{
    std::string out = UnixPath(path);
    if (out.empty()) return false;
    return RunNative({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", Bars(seconds, width, height), "-f", "lavfi",
                      "-i", Tone(seconds, toneHz), "-filter:a", "volume=4,aformat=channel_layouts=stereo",
                      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a",
                      "128k", "-shortest", out}) == 0;
}

bool MakeTwoTrackClip(const WString& path, double seconds, double hz1, double hz2)
{
    std::string out = UnixPath(path);
    if (out.empty()) return false;
    // The -map options take the bars' video and each tone as its own audio track, tagged eng then
    // fre, so hz1 is the first audio track.
    return RunNative({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", Bars(seconds, 320, 240), "-f", "lavfi",
                      "-i", Tone(seconds, hz1), "-f", "lavfi", "-i", Tone(seconds, hz2), "-map", "0:v", "-map",
                      "1:a", "-map", "2:a", "-filter:a", "volume=4,aformat=channel_layouts=stereo", "-c:v",
                      "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k",
                      "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=fre", "-shortest", out}) == 0;
}

bool MakeSrt(const WString& path)
{
    std::string out = UnixPath(path);
    FILE* f = out.empty() ? nullptr : fopen(out.c_str(), "wb");
    if (!f) return false;
    const char text[] =
        "1\r\n00:00:00,500 --> 00:00:03,000\r\nFirst subtitle\r\n\r\n"
        "2\r\n00:00:03,000 --> 00:00:06,000\r\nSecond subtitle\r\n\r\n";
    // sizeof text - 1 leaves out the array's closing NUL. fclose runs even when fwrite fell short,
    // so the file is closed either way.
    bool ok = fwrite(text, 1, sizeof text - 1, f) == sizeof text - 1;
    return fclose(f) == 0 && ok;
}

}  // namespace e2e
