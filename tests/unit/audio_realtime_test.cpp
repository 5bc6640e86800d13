// The system's own output device keeps real time, even where the device behind it
// takes samples faster than it plays them (the test session's null ALSA device), and
// is given nothing while nothing plays. ALSA's default device is here its file plugin
// over the null device, so what the system output hands ALSA lands in a file.
#include "gtest_win.h"
#define NOMINMAX
#include <windows.h>
#include "platform/audio/core/bass.h"
#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include "native_process.h"
#include "unit/support/run_folder.h"
#include "unit/support/wait_until.h"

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

RunFolder g_folder("/tmp/qaudio-realtime-XXXXXX");
std::string RawOutput() { return g_folder.Path() + "/output.raw"; }

// ALSA reads its configuration from the Unix environment each time a device opens.
class AudioRealTime : public ::testing::Test {
protected:
    void SetUp() override {
        std::string conf = g_folder.Path() + "/asound.conf";
        std::ofstream(conf) << "pcm.!default { type file slave.pcm \"null\" file \"" << RawOutput()
                            << "\" format \"raw\" }\nctl.!default { type hw card 0 }\n";
        setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + conf).c_str(), 1);
        SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", nullptr);
    }
    void TearDown() override { BASS_Free(); }
};

// Bytes the system output has handed ALSA, and how many of them are not silence.
struct Written {
    size_t bytes = 0, sound = 0;
};
Written ReadWritten() {
    std::string raw = ReadAll(RawOutput());
    Written w;
    w.bytes = raw.size();
    for (char c : raw) w.sound += c != 0;
    return w;
}

// Waits, up to ten seconds, until the output has taken nothing new for `stillMs`
// (what was queued has played out); false when it never rested.
bool WaitForRest(DWORD stillMs) {
    size_t last = ReadWritten().bytes;
    DWORD since = GetTickCount();
    return WaitUntil(10000, [&] {
        size_t now = ReadWritten().bytes;
        if (now != last) {
            last = now;
            since = GetTickCount();
        }
        return GetTickCount() - since >= stillMs;
    }, 20);
}

// Plays a tone of `frames` (over half a second) on a new stream to its end; the
// milliseconds it took. `heard`: bytes of sound that reached the output while it
// played, beyond those there before.
DWORD PlayTone(long frames, size_t* heard) {
    Tone tone;
    tone.framesLeft = frames;
    HSTREAM h = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, ToneProc, &tone);
    EXPECT_NE(h, 0u);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_NE(BASS_ChannelSetSync(h, BASS_SYNC_END, 0, Ended, done), 0u);
    size_t before = ReadWritten().sound;
    DWORD started = GetTickCount();
    EXPECT_TRUE(BASS_ChannelPlay(h, FALSE));
    // The end is waited for with the event; the sound is looked for while it plays.
    WaitUntil(10000, [&] { return ReadWritten().sound > before || WaitForSingleObject(done, 0) == WAIT_OBJECT_0; }, 20);
    *heard = ReadWritten().sound - before;
    EXPECT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
    DWORD took = GetTickCount() - started;
    BASS_StreamFree(h);
    CloseHandle(done);
    return took;
}

}  // namespace

// Nothing playing, the system output is given nothing (no silence to keep the system's
// audio path awake); a play after such a pause is heard and keeps real time (the clock
// does not count the pause as played), and afterwards the output rests again.
TEST_F(AudioRealTime, TheSystemOutputTakesNothingWhileNothingPlays) {
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    BASS_DEVICEINFO info;
    ASSERT_TRUE(BASS_GetDeviceInfo(BASS_GetDevice(), &info));
    ASSERT_STRNE(info.name, "Null output") << "the session gives Wine ALSA's null device";
    EXPECT_TRUE(WaitForRest(300)) << "the output never rested after it opened";
    Written before = ReadWritten();
    Sleep(1000);   // long enough for an output fed silence to show it
    EXPECT_EQ(ReadWritten().bytes, before.bytes) << "written while nothing played";
    for (int play = 0; play < 2; ++play) {
        size_t heard = 0;
        DWORD took = PlayTone(44100, &heard);   // one second
        EXPECT_GT(heard, 0u) << "play " << play << ": the tone reached the output";
        EXPECT_GE(took, 900u) << "play " << play;
        EXPECT_LE(took, 3000u) << "play " << play;
        EXPECT_TRUE(WaitForRest(300)) << "play " << play << ": the output never rested";
    }
    Written after = ReadWritten();
    Sleep(1000);   // long enough for an output fed silence after the plays to show it
    EXPECT_EQ(ReadWritten().bytes, after.bytes) << "written after the plays had ended";
}

TEST_F(AudioRealTime, APlayedToneOnTheDefaultDeviceLastsItsLength) {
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
}
