// From the open of a local MP3 to its first sample at the test device, median of 20.
// Run through bench/open_latency.sh, which also times mpv on the same file.
// Arguments: the MP3's path and the device WAV's path (Windows form); the device is
// set up by QUORVELLINE_AUDIO_DEVICES.
#include "app/settings.h"
#include "platform/audio/bass.h"
#include "playback/player.h"
#include <algorithm>
#include <cmath>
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
    LONGLONG at = from - from % 8;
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
            if (std::fabs(block[i]) > 0.001f) return true;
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
    std::sort(ms.begin(), ms.end());
    printf("open to first sample at the test device: median %.1f ms (min %.1f, max %.1f) of 20\n",
           (ms[9] + ms[10]) / 2, ms.front(), ms.back());
    CloseHandle(wav);
    BASS_Free();
    return 0;
}
