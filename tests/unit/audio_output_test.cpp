// The audio library's output: test devices from the environment writing growing WAV
// files, playing, pausing, the heard position, FREQ and VOL, END syncs of played
// streams, and freeing a stream while its procedure runs.
#include "gtest_win.h"
#define NOMINMAX
#include <windows.h>
#include "platform/audio/core/bass.h"
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "native_process.h"
#include "unit/support/run_folder.h"
#include "unit/support/wait_until.h"
#include "source_path.h"

namespace {

RunFolder g_devices("/tmp/qaudio-out-XXXXXX");
std::string WavA() { return g_devices.Path() + "/a.wav"; }
std::string WavB() { return g_devices.Path() + "/b.wav"; }

DWORD Le32(const std::string& s, size_t at) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((DWORD)p[3] << 24);
}

// The samples of a test device's file, checking its header on the way.
std::vector<float> ReadDevice(const std::string& path) {
    std::string f = ReadAll(path);
    std::vector<float> out;
    EXPECT_GE(f.size(), 44u);
    if (f.size() < 44) return out;
    EXPECT_EQ(f.substr(0, 4), "RIFF");
    EXPECT_EQ(f.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le32(f, 24), 44100u);
    EXPECT_EQ(f[22], 2);    // stereo
    EXPECT_EQ(f[20], 3);    // float
    DWORD data = Le32(f, 40);
    EXPECT_EQ(Le32(f, 4), 36 + data);
    EXPECT_LE(44 + data, f.size());   // the header never claims more than is there
    EXPECT_EQ(data % 8, 0u);
    out.resize(data / 4);
    memcpy(out.data(), f.data() + 44, out.size() * 4);
    return out;
}

// First and last frame (left channel) whose value is near `level`.
std::pair<long, long> Span(const std::vector<float>& s, float level, float tol = 0.01f) {
    long first = -1, last = -1;
    for (size_t i = 0; i < s.size() / 2; ++i)
        if (fabs(s[i * 2] - level) < tol) {
            if (first < 0) first = (long)i;
            last = (long)i;
        }
    return {first, last};
}

// How many frames of the first device's file, from the first to the last, are near `level`.
long WrittenFrames(float level) {
    auto span = Span(ReadDevice(WavA()), level);
    return span.first < 0 ? 0 : span.second - span.first + 1;
}

struct Constant {
    float value = 0.5f;
    std::atomic<long> framesLeft{0};
    std::atomic<int> calls{0};
    std::atomic<bool> slow{false};
};

DWORD CALLBACK ConstantProc(HSTREAM, void* buffer, DWORD length, void* user) {
    Constant* c = static_cast<Constant*>(user);
    ++c->calls;
    if (c->slow) Sleep(200);
    long frames = std::min<long>(c->framesLeft, (long)(length / 8));
    float* s = static_cast<float*>(buffer);
    for (long i = 0; i < frames * 2; ++i) s[i] = c->value;
    c->framesLeft -= frames;
    return (DWORD)(frames * 8) | (c->framesLeft == 0 ? BASS_STREAMPROC_END : 0);
}

struct Seen {
    std::atomic<int> count{0};
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};
void CALLBACK OnEnd(HSYNC, DWORD, DWORD, void* user) {
    ++static_cast<Seen*>(user)->count;
    SetEvent(static_cast<Seen*>(user)->event);
}

class AudioOutput : public ::testing::Test {
protected:
    void SetUp() override {
        std::string devices = "Speakers=" + WavA() + ";Headphones=" + WavB();
        SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", devices.c_str());
        SetEnvironmentVariableA("QUORVELLINE_AUDIO_SPEED", "4");
        BASS_SetConfig(BASS_CONFIG_CURVE_VOL, 0);
    }
    void TearDown() override { BASS_Free(); }
};

TEST_F(AudioOutput, TestDevicesComeFromTheEnvironment) {
    BASS_DEVICEINFO info;
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    ASSERT_TRUE(BASS_GetDeviceInfo(0, &info));
    EXPECT_STREQ(info.name, "No sound");
    ASSERT_TRUE(BASS_GetDeviceInfo(1, &info));
    EXPECT_STREQ(info.name, "Speakers");
    EXPECT_EQ(info.flags & (BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT), (DWORD)(BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT));
    ASSERT_TRUE(BASS_GetDeviceInfo(2, &info));
    EXPECT_STREQ(info.name, "Headphones");
    EXPECT_EQ(info.flags & BASS_DEVICE_DEFAULT, 0u);
    EXPECT_FALSE(BASS_GetDeviceInfo(3, &info));
    EXPECT_EQ(BASS_GetDevice(), 1u);   // -1 is the default device
    EXPECT_FALSE(BASS_Init(2, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    BASS_Free();
    EXPECT_FALSE(BASS_Init(3, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    ASSERT_TRUE(BASS_Init(2, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_GetDevice(), 2u);
    // Silence counts too: the file is a timeline, growing while nothing plays.
    EXPECT_TRUE(WaitUntil(5000, [] { return ReadAll(WavB()).size() > 44; }));
    EXPECT_GT(ReadDevice(WavB()).size(), 0u);
}

TEST_F(AudioOutput, APlayedStreamReachesTheDeviceFileAndEnds) {
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    Constant c;
    c.framesLeft = 22050;   // half a second
    HSTREAM h = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, ConstantProc, &c);
    ASSERT_NE(h, 0u);
    Seen end;
    BASS_ChannelSetSync(h, BASS_SYNC_END, 0, OnEnd, &end);
    EXPECT_EQ(BASS_ChannelIsActive(h), (DWORD)BASS_ACTIVE_STOPPED);
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    EXPECT_EQ(BASS_ChannelIsActive(h), (DWORD)BASS_ACTIVE_PLAYING);
    // While it plays the file is valid at every moment.
    for (int i = 0; i < 5; ++i) {
        Sleep(20);
        ReadDevice(WavA());
    }
    ASSERT_EQ(WaitForSingleObject(end.event, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(BASS_ChannelIsActive(h), (DWORD)BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 22050u * 8);
    EXPECT_TRUE(WaitUntil(5000, [] { return WrittenFrames(0.5f) >= 22050 - 2; }));
    BASS_Free();
    std::vector<float> s = ReadDevice(WavA());
    auto span = Span(s, 0.5f);
    ASSERT_GE(span.first, 0);
    EXPECT_NEAR(span.second - span.first + 1, 22050, 2);
    EXPECT_EQ(end.count.load(), 1);
}

// As fast as it can (speed 0), a test device writes nothing while nothing plays, and
// then exactly what played: no silence before the sound and none piling up after it.
TEST_F(AudioOutput, AnUnpacedDeviceWritesOnlyWhatPlays) {
    SetEnvironmentVariableA("QUORVELLINE_AUDIO_SPEED", "0");
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    Sleep(200);
    EXPECT_EQ(ReadDevice(WavA()).size(), 0u) << "silence written while nothing played";
    Constant c;
    c.framesLeft = 22050;
    HSTREAM h = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, ConstantProc, &c);
    ASSERT_NE(h, 0u);
    Seen end;
    BASS_ChannelSetSync(h, BASS_SYNC_END, 0, OnEnd, &end);
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    ASSERT_EQ(WaitForSingleObject(end.event, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(WaitUntil(5000, [] { return WrittenFrames(0.5f) >= 22050 - 2; }));
    size_t atEnd = ReadDevice(WavA()).size();
    Sleep(300);   // long enough for a device still writing after the end to show it
    BASS_Free();
    std::vector<float> s = ReadDevice(WavA());
    EXPECT_EQ(s.size(), atEnd) << "written after the end";
    auto span = Span(s, 0.5f);
    EXPECT_EQ(span.first, 0);
    EXPECT_NEAR(span.second - span.first + 1, 22050, 2);
    EXPECT_LT(s.size() / 2, 22050u + 4410u) << "more than a block of silence after the sound";
    EXPECT_EQ(end.count.load(), 1);
}

TEST_F(AudioOutput, FreqResamplesAndVolScales) {
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    Constant c;
    c.framesLeft = 11025;   // 0.25 s at 44100 Hz
    HSTREAM h = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, ConstantProc, &c);
    BASS_ChannelSetAttribute(h, BASS_ATTRIB_FREQ, 22050);   // plays at half speed: twice as long
    BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.5f);
    Seen end;
    BASS_ChannelSetSync(h, BASS_SYNC_END, 0, OnEnd, &end);
    BASS_ChannelPlay(h, FALSE);
    ASSERT_EQ(WaitForSingleObject(end.event, 5000), WAIT_OBJECT_0);
    BASS_Free();
    std::vector<float> s = ReadDevice(WavA());
    auto span = Span(s, 0.25f, 0.002f);
    ASSERT_GE(span.first, 0);
    EXPECT_NEAR(span.second - span.first + 1, 22050, 4);
    // A logarithmic curve makes 0.5 much quieter than half.
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    BASS_SetConfig(BASS_CONFIG_CURVE_VOL, 1);
    c.framesLeft = 4410;
    h = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, ConstantProc, &c);
    BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.5f);
    ResetEvent(end.event);
    BASS_ChannelSetSync(h, BASS_SYNC_END, 0, OnEnd, &end);
    BASS_ChannelPlay(h, FALSE);
    ASSERT_EQ(WaitForSingleObject(end.event, 5000), WAIT_OBJECT_0);
    BASS_Free();
    BASS_SetConfig(BASS_CONFIG_CURVE_VOL, 0);
    s = ReadDevice(WavA());
    float peak = 0;
    for (float v : s) peak = std::max(peak, v);
    EXPECT_GT(peak, 0.0f);
    EXPECT_LT(peak, 0.05f);
}

TEST_F(AudioOutput, PauseHoldsThePositionAndPlayResumes) {
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    HSTREAM h = BASS_StreamCreateFile(FALSE, TestsPath("fixtures/audio/tone.wav").c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), 44100u * 8);
    auto heard = [h] { return BASS_ChannelBytes2Seconds(h, BASS_ChannelGetPosition(h, BASS_POS_BYTE)); };
    BASS_ChannelPlay(h, FALSE);
    // Paused once some of it played, well before its end.
    EXPECT_TRUE(WaitUntil(5000, [&] { return heard() > 0.05; }, 1));
    EXPECT_TRUE(BASS_ChannelPause(h));
    EXPECT_EQ(BASS_ChannelIsActive(h), (DWORD)BASS_ACTIVE_PAUSED);
    double at = heard();
    EXPECT_GT(at, 0.05);
    EXPECT_LT(at, 0.95);   // before the end of its second
    // Held: at 4x speed a position still moving would have gone on by most of a second.
    Sleep(250);
    EXPECT_DOUBLE_EQ(heard(), at);
    EXPECT_FALSE(BASS_ChannelPause(h));
    ASSERT_TRUE(BASS_ChannelSetPosition(h, BASS_ChannelSeconds2Bytes(h, 0.1), BASS_POS_BYTE | BASS_POS_FLUSH));
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(h, BASS_ChannelGetPosition(h, BASS_POS_BYTE)), 0.1, 0.0001);
    BASS_ChannelPlay(h, FALSE);
    EXPECT_TRUE(WaitUntil(5000, [&] { return heard() > 0.1; })) << "did not resume";
    EXPECT_TRUE(BASS_ChannelStop(h));
    EXPECT_EQ(BASS_ChannelIsActive(h), (DWORD)BASS_ACTIVE_STOPPED);
    EXPECT_TRUE(BASS_StreamFree(h));
}

DWORD WINAPI FreeLater(void* h) {
    Sleep(30);
    BASS_StreamFree((HSTREAM)(UINT_PTR)h);
    return 0;
}

void CALLBACK NeverCalled(HSYNC, DWORD, DWORD, void* user) { ++*static_cast<std::atomic<int>*>(user); }

TEST_F(AudioOutput, FreeWaitsForARunningStreamProcAndCancelsItsSyncs) {
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    Constant c;
    c.framesLeft = 1000000;
    c.slow = true;   // every call takes 200 ms
    HSTREAM h = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, ConstantProc, &c);
    std::atomic<int> syncs{0};
    BASS_ChannelSetSync(h, BASS_SYNC_END, 0, NeverCalled, &syncs);
    BASS_ChannelPlay(h, FALSE);
    while (c.calls.load() == 0) Sleep(1);
    // Freed from the user's thread while the mixing thread is inside the procedure.
    DWORD start = GetTickCount();
    HANDLE t = CreateThread(nullptr, 0, FreeLater, (void*)(UINT_PTR)h, 0, nullptr);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    int callsAfterFree = c.calls.load();
    EXPECT_GE(GetTickCount() - start, 150u);   // it waited for the running call
    Sleep(300);
    EXPECT_EQ(c.calls.load(), callsAfterFree);   // and no call came after
    EXPECT_FALSE(BASS_ChannelIsActive(h));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_EQ(syncs.load(), 0);
}

struct SelfFree {
    HSTREAM handle = 0;
    std::atomic<int> calls{0};
};
DWORD CALLBACK FreesItself(HSTREAM handle, void* buffer, DWORD length, void* user) {
    SelfFree* s = static_cast<SelfFree*>(user);
    if (++s->calls == 2) {
        EXPECT_TRUE(BASS_StreamFree(handle));
    }
    memset(buffer, 0, length);
    return length;
}

TEST_F(AudioOutput, AStreamCanFreeItselfFromItsProcedure) {
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    SelfFree s;
    HSTREAM h = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, FreesItself, &s);
    BASS_ChannelPlay(h, FALSE);
    for (int i = 0; i < 100 && s.calls.load() < 2; ++i) Sleep(10);
    Sleep(100);
    EXPECT_EQ(s.calls.load(), 2);
    EXPECT_FALSE(BASS_StreamFree(h));
}

}  // namespace
