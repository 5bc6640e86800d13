// The effects chain on a played stream, heard through a test output device: what the
// device's WAV file holds with stereo width and volume applied on the mixing thread.
#include "gtest_win.h"
#include "unit/support/device_capture.h"
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "base/paths.h"
#include "platform/paths.h"
#include "base/settings.h"
#include "playback/effects/effects.h"
#include "playback/effects/effects_chain.h"
#include "playback/player.h"
#include "platform/audio/core/bass.h"

namespace {

const DWORD kRate = 44100;
// The stream ends after this many frames, 22050.
const DWORD kFrames = kRate / 2;   // half a second

// The index is not wrapped here, since it never passes kFrames.
float SignalL(DWORD n) { return 0.5f * std::sin(6.2831853f * 440.0f * float(n) / kRate); }
float SignalR(DWORD n) { return 0.3f * std::sin(6.2831853f * 660.0f * float(n) / kRate + 0.7f); }

struct Source { DWORD frame = 0; };

DWORD CALLBACK SignalProc(HSTREAM, void* buffer, DWORD length, void* user)
{
    Source* src = static_cast<Source*>(user);
    float* out = static_cast<float*>(buffer);
    // 8 bytes per frame: two 4-byte floats.
    DWORD frames = length / 8, i = 0;
    for (; i < frames && src->frame < kFrames; ++i, ++src->frame) {
        out[2 * i] = SignalL(src->frame);
        out[2 * i + 1] = SignalR(src->frame);
    }
    // Returns the bytes written, with BASS_STREAMPROC_END once all kFrames frames are out, so
    // playback stops and the wait below can finish.
    return i * 8 | (src->frame >= kFrames ? BASS_STREAMPROC_END : 0);
}

} // namespace

TEST(EffectsOnTheDevice, WidthZeroAndHalfVolume)
{
    WCHAR dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    // The process id in the name keeps separate test processes from sharing one file.
    WString wav = WString(dir) + WStrPrintf("effects_device_%lu.wav", (unsigned long)GetCurrentProcessId());
    // The devices variable names a test device "Test" whose output goes to this WAV path, given in
    // Unix form.
    std::string devices = "Test=" + ToUnixPath(wav);
    SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", devices.c_str());
    SetEnvironmentVariableA("QUORVELLINE_AUDIO_SPEED", "4");
    if (!BASS_Init(1, kRate, 0, nullptr, nullptr)) FAIL() << "the audio library did not start";

    InitEffectDefaults();
    g_settings = AppSettings();
    SetEffectParam(EFFECT_VOLUME, 0.5f);
    SetEffectParam(EFFECT_STEREO_WIDTH, 0);
    SetEffectGroupEnabled(EFFECT_GROUP_STEREO_WIDTH, true);
    Source source;
    HSTREAM stream = BASS_StreamCreate(kRate, 2, BASS_SAMPLE_FLOAT, SignalProc, &source);
    ASSERT_NE(stream, 0u);
    g_player.outputStream = stream;
    // All values are set before the stream is, so this single call attaches the width effect and
    // the volume DSP.
    ApplyEffectsToChannel();
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    // Waits at most 500 * 10 ms = 5 s for the stream to stop.
    for (int i = 0; i < 500 && BASS_ChannelIsActive(stream) != BASS_ACTIVE_STOPPED; ++i) Sleep(10);
    EXPECT_EQ(BASS_ChannelIsActive(stream), (DWORD)BASS_ACTIVE_STOPPED);
    RemoveAllEffects();
    BASS_StreamFree(stream);
    g_player.outputStream = 0;
    // Leaves the width group off for any later test in the same process.
    SetEffectGroupEnabled(EFFECT_GROUP_STEREO_WIDTH, false);
    BASS_Free();

    wav::Audio s = wav::Read(wav);
    DeleteFileW(wav.c_str());
    double expectedPeak = 0;
    for (DWORD n = 0; n < kFrames; ++n)
        expectedPeak = (std::max)(expectedPeak, std::fabs((SignalL(n) + SignalR(n)) * 0.5 * 0.25));
    double peak = 0, maxSideDifference = 0;
    size_t loud = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        peak = (std::max)(peak, double(std::fabs(s.left[i])));
        maxSideDifference = (std::max)(maxSideDifference, double(std::fabs(s.left[i] - s.right[i])));
        // Frames above 0.01 count as sound, so a silent or empty file fails the next check.
        if (std::fabs(s.left[i]) > 0.01f) ++loud;
    }
    EXPECT_GT(loud, kFrames / 4) << "the signal reached the device";
    EXPECT_LT(maxSideDifference, 1e-6) << "width 0: both sides the same";
    // 2 % tolerance on the peak.
    EXPECT_NEAR(peak, expectedPeak, expectedPeak * 0.02) << "volume 0.5: gain 0.25";
}
