// The audio library's output to the system's own device: what it plays reaches the
// device whole and in order, through the system's audio client and not through
// waveOut's device thread. The system's device here is ALSA's file plugin over its
// null device, so that what the system hands ALSA lands in a file.
#include "gtest_win.h"
#define NOMINMAX
#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>
#include "platform/audio/core/bass.h"
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include "native_process.h"
#include "numbered_frames.h"
#include "unit/support/run_folder.h"
#include "unit/support/wait_until.h"

namespace {

RunFolder g_folder("/tmp/qaudio-system-XXXXXX");
std::string RawPath() { return g_folder.Path() + "/system.raw"; }

// ALSA reads its configuration from the Unix environment when the system's output
// first opens, which no other test of this process does before.
void SendAlsaToFile()
{
    std::string conf = g_folder.Path() + "/asound.conf";
    std::ofstream(conf) << "pcm.!default { type file slave.pcm \"null\" file \"" << RawPath()
                        << "\" format \"raw\" }\nctl.!default { type hw card 0 }\n";
    setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + conf).c_str(), 1);
    SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", nullptr);
}

// Frame k of the sound: never silent on both sides, and different from its neighbours.
float Left(long k) { return 0.25f + 0.5f * (float)(k % 997) / 997.0f; }
float Right(long k) { return -Left(k); }

void CALLBACK OnEnd(HSYNC, DWORD, DWORD, void* user) { SetEvent(static_cast<HANDLE>(user)); }

// The frames of the device's file that are not silence (the system fills the device
// with silence while it holds nothing to play).
std::vector<float> SoundAtTheDevice()
{
    std::string raw = ReadAll(RawPath());
    std::vector<float> out;
    for (size_t at = 0; at + 8 <= raw.size(); at += 8) {
        float f[2];
        memcpy(f, raw.data() + at, 8);
        if (f[0] != 0 || f[1] != 0) out.insert(out.end(), f, f + 2);
    }
    return out;
}

// Threads of this process that winmm started (its waveOut device thread).
int WinmmThreads()
{
    HMODULE winmm = GetModuleHandleW(TEXT("winmm.dll"));
    if (!winmm) return 0;
    typedef LONG(WINAPI * QueryThread)(HANDLE, int, void*, ULONG, ULONG*);
    QueryThread query = (QueryThread)(void*)GetProcAddress(GetModuleHandleW(TEXT("ntdll.dll")), "NtQueryInformationThread");
    if (!query) return 0;
    int count = 0;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 t = {};
    t.dwSize = sizeof t;
    for (BOOL more = Thread32First(snap, &t); more; more = Thread32Next(snap, &t)) {
        if (t.th32OwnerProcessID != GetCurrentProcessId()) continue;
        HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, t.th32ThreadID);
        if (!thread) continue;
        void* start = nullptr;
        if (query(thread, 9 /* ThreadQuerySetWin32StartAddress */, &start, sizeof start, nullptr) == 0 && start) {
            MEMORY_BASIC_INFORMATION m;
            if (VirtualQuery(start, &m, sizeof m) && m.AllocationBase == (void*)winmm) ++count;
        }
        CloseHandle(thread);
    }
    CloseHandle(snap);
    return count;
}

TEST(AudioSystemOutput, ASoundReachesTheSystemDeviceWholeThroughTheAudioClient)
{
    ASSERT_FALSE(g_folder.Path().empty());
    SendAlsaToFile();
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    BASS_DEVICEINFO info;
    ASSERT_TRUE(BASS_GetDeviceInfo(1, &info));
    ASSERT_STRNE(info.name, "Null output") << "the system lists no output device";
    NumberedFrames ramp;
    ramp.left = Left;
    ramp.frames = 44100;   // a second
    HSTREAM h = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, NumberedFramesProc, &ramp);
    ASSERT_NE(h, 0u);
    HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    BASS_ChannelSetSync(h, BASS_SYNC_END, 0, OnEnd, ended);
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    // Half way through it plays through the audio client alone.
    EXPECT_TRUE(WaitUntil(10000, [&] { return BASS_ChannelGetPosition(h, BASS_POS_BYTE) >= 22050u * 8; }, 10));
    EXPECT_EQ(WinmmThreads(), 0);
    ASSERT_EQ(WaitForSingleObject(ended, 20000), WAIT_OBJECT_0);
    CloseHandle(ended);
    BASS_Free();
    std::vector<float> heard = SoundAtTheDevice();
    ASSERT_EQ(heard.size(), 44100u * 2);
    long wrong = 0, firstWrong = -1;
    for (long k = 0; k < 44100; ++k)
        if (heard[k * 2] != Left(k) || heard[k * 2 + 1] != Right(k)) {
            if (firstWrong < 0) firstWrong = k;
            ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "first frame out of place: " << firstWrong;
}

}  // namespace
