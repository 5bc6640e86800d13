// From the open of a local MP3 (OpenAndPlayFile, the whole chain the open command
// builds) to its first sample at the test device, median of 20. The device runs in real
// time and writes exact zeros while nothing plays, so the first sample that is not zero
// marks the start of the file's sound.
// Arguments: the MP3's path and the device WAV's path (Windows form); the device is
// set up by QUORVELLINE_AUDIO_DEVICES.
// Run: bench/open_latency.sh, which makes the file, starts this and times mpv alike.
#include "app/settings.h"
#include "platform/audio/bass.h"
#include "playback/player.h"
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Now()
{
    LARGE_INTEGER c, f;
    QueryPerformanceCounter(&c);
    QueryPerformanceFrequency(&f);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

LONGLONG FileSize(HANDLE f)
{
    LARGE_INTEGER size;
    return GetFileSizeEx(f, &size) ? size.QuadPart : 0;
}

// Waits until a sample above the threshold is appended past `from`; false after 5 s.
bool WaitForSound(HANDLE wav, LONGLONG from)
{
    double deadline = Now() + 5;
    LONGLONG at = from - (from - 44) % 8;   // a frame boundary after the 44-byte header
    std::vector<float> block(4096);
    while (Now() < deadline) {
        LARGE_INTEGER pos;
        pos.QuadPart = at;
        SetFilePointerEx(wav, pos, nullptr, FILE_BEGIN);
        DWORD got = 0;
        if (!ReadFile(wav, block.data(), static_cast<DWORD>(block.size() * 4), &got, nullptr) || got < 8) {
            Sleep(0);
            continue;
        }
        got -= got % 8;
        for (DWORD i = 0; i < got / 4; ++i)
            if (block[i] != 0.0f) return true;
        at += got;
    }
    return false;
}

}  // namespace

int main(int argc, char** args)
{
    if (argc < 3) {
        fprintf(stderr, "usage: open_latency_bench MP3 DEVICE_WAV\n");
        return 2;
    }
    WString argv[3] = {WString(), Utf8ToWide(args[1]), Utf8ToWide(args[2])};
    if (!BASS_Init(1, 44100, 0, nullptr, nullptr)) {
        fprintf(stderr, "no test device (error %d)\n", BASS_ErrorGetCode());
        return 1;
    }
    HANDLE wav = CreateFileW(argv[2].c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (wav == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "cannot read the device file\n");
        return 1;
    }
    g_player.playlist.assign(1, argv[1]);
    std::vector<double> ms;
    for (int i = 0; i < 20; ++i) {
        if (g_player.outputStream) BASS_ChannelStop(g_player.outputStream);
        Sleep(600);   // the device's queue drains into silence
        LONGLONG from = FileSize(wav);
        double start = Now();
        if (!OpenAndPlayFile(argv[1]) || !WaitForSound(wav, from)) {
            fprintf(stderr, "run %d: no sound\n", i);
            return 1;
        }
        ms.push_back((Now() - start) * 1000);
    }
    double first = ms.front();   // the first open in this process, before anything is warm
    std::sort(ms.begin(), ms.end());
    printf("player, open to first sample at the test device: median %.1f ms (min %.1f, max %.1f) of 20;"
           " the first open %.1f ms\n",
           (ms[9] + ms[10]) / 2, ms.front(), ms.back(), first);
    CloseHandle(wav);
    BASS_Free();
    return 0;
}
