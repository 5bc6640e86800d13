// The floor of Wine's own audio path for the idle and playing CPU benchmark: a bare
// winelib program that plays decoded PCM (raw 32-bit float stereo at 44.1 kHz) through
// waveOut in the player's blocks (update period 100 ms, a 500 ms queue, an event per
// finished block) and keeps real time on a plain sleep, as the player must on ALSA's
// null device. It opens no window and does nothing else.
// Run: wine waveout_floor.exe.so PCMFILE SECONDS  (PCMFILE a Unix path)
#include <windows.h>
#include <mmsystem.h>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "floor_clock.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: waveout_floor PCMFILE SECONDS\n");
        return 2;
    }
    FILE* pcm = fopen(argv[1], "rb");
    if (!pcm) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    double seconds = atof(argv[2]);
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    WAVEFORMATEX format = {3, 2, kRate, kRate * 8, 8, 32, 0};   // IEEE float, as the player opens it
    HWAVEOUT wave = nullptr;
    if (waveOutOpen(&wave, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(done), 0, CALLBACK_EVENT) !=
        MMSYSERR_NOERROR) {
        fprintf(stderr, "no output\n");
        return 1;
    }
    std::vector<WAVEHDR> headers(kBlocks);
    std::vector<std::vector<float>> buffers(kBlocks, std::vector<float>(kBlockFrames * 2));
    // As the player's clock: 0.2 % fast, the queue less one block ahead of it.
    const double speed = 1.002, lead = static_cast<double>(kBlocks - 1) * kBlockFrames / kRate;
    double start = MonotonicSeconds();
    unsigned long long written = 0;
    for (size_t next = 0; written < seconds * kRate; next = (next + 1) % kBlocks) {
        WAVEHDR& h = headers[next];
        while ((h.dwFlags & WHDR_PREPARED) && !(h.dwFlags & WHDR_DONE)) WaitForSingleObject(done, 50);
        if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(wave, &h, sizeof h);
        std::vector<float>& b = buffers[next];
        size_t got = fread(b.data(), sizeof(float) * 2, kBlockFrames, pcm);
        if (got == 0) break;
        h = WAVEHDR{};
        h.lpData = reinterpret_cast<LPSTR>(b.data());
        h.dwBufferLength = static_cast<DWORD>(got * 8);
        waveOutPrepareHeader(wave, &h, sizeof h);
        waveOutWrite(wave, &h, sizeof h);
        written += got;
        SleepUntil(start + static_cast<double>(written - got) / (kRate * speed) - lead);
    }
    waveOutReset(wave);
    for (WAVEHDR& h : headers)
        if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(wave, &h, sizeof h);
    waveOutClose(wave);
    CloseHandle(done);
    fclose(pcm);
    return 0;
}
