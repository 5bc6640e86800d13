// The system's own output device keeps real time, even where the device behind it
// takes samples faster than it plays them (the test session's null ALSA device).
#include "gtest_win.h"
#define NOMINMAX
#include <windows.h>
#include "platform/audio/core/bass.h"
#include <atomic>
#include <algorithm>
#include <cmath>

namespace {

struct Tone {
    std::atomic<long> framesLeft{0};
    long phase = 0;
};

DWORD CALLBACK ToneProc(HSTREAM, void* buffer, DWORD length, void* user) {
    Tone* t = static_cast<Tone*>(user);
    long frames = std::min<long>(t->framesLeft, (long)(length / 8));
    float* s = static_cast<float*>(buffer);
    for (long i = 0; i < frames; ++i, ++t->phase) s[i * 2] = s[i * 2 + 1] = 0.25f * sinf(t->phase * 0.0628f);
    t->framesLeft -= frames;
    return (DWORD)(frames * 8) | (t->framesLeft == 0 ? BASS_STREAMPROC_END : 0);
}

void CALLBACK Ended(HSYNC, DWORD, DWORD, void* user) { SetEvent(static_cast<HANDLE>(user)); }

}  // namespace

TEST(AudioRealTime, APlayedToneOnTheDefaultDeviceLastsItsLength) {
    SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", nullptr);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    BASS_DEVICEINFO info;
    ASSERT_TRUE(BASS_GetDeviceInfo(BASS_GetDevice(), &info));
    Tone tone;
    tone.framesLeft = 44100 * 2;   // two seconds
    HSTREAM h = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, ToneProc, &tone);
    ASSERT_NE(h, 0u);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_END, 0, Ended, done), 0u);
    DWORD started = GetTickCount();
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    ASSERT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0) << info.name;
    DWORD took = GetTickCount() - started;
    EXPECT_GE(took, 1900u) << info.name;
    EXPECT_LE(took, 4000u) << info.name;
    BASS_StreamFree(h);
    CloseHandle(done);
    BASS_Free();
}
