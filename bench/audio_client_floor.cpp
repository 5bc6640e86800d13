// The floor of the system's shared-mode audio client for the idle and playing CPU
// benchmark, of the same shape as waveout_floor: a bare winelib program that plays
// decoded PCM (raw 32-bit float stereo at 44.1 kHz) through IAudioClient/
// IAudioRenderClient in the player's blocks (update period 100 ms, a 500 ms buffer) on
// a clock 0.2 % fast with the buffer less one block ahead of it, as the player must on
// ALSA's null device. "timed" sleeps to each block's time; "event" waits instead on the
// client's event, which the system sets every device period, and writes a block on the
// first event at or after its time. It opens no window and does nothing else.
// Run: wine audio_client_floor.exe.so PCMFILE SECONDS timed|event  (PCMFILE a Unix path)
#include <windows.h>
#include <mmreg.h>
#include <initguid.h>
#include <mmdeviceapi.h>
#include <audioclient.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "floor_clock.h"

int main(int argc, char** argv)
{
    if (argc < 4 || (strcmp(argv[3], "timed") != 0 && strcmp(argv[3], "event") != 0)) {
        fprintf(stderr, "usage: audio_client_floor PCMFILE SECONDS timed|event\n");
        return 2;
    }
    FILE* pcm = fopen(argv[1], "rb");
    if (!pcm) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    double seconds = atof(argv[2]);
    bool event = strcmp(argv[3], "event") == 0;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IMMDeviceEnumerator* devices = nullptr;
    IMMDevice* device = nullptr;
    IAudioClient* client = nullptr;
    IAudioRenderClient* render = nullptr;
    WAVEFORMATEX format = {WAVE_FORMAT_IEEE_FLOAT, 2, kRate, kRate * 8, 8, 32, 0};
    HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    UINT32 bufferFrames = 0;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                reinterpret_cast<void**>(&devices))) ||
        FAILED(devices->GetDefaultAudioEndpoint(eRender, eMultimedia, &device)) ||
        FAILED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&client))) ||
        FAILED(client->Initialize(AUDCLNT_SHAREMODE_SHARED, event ? AUDCLNT_STREAMFLAGS_EVENTCALLBACK : 0,
                                  static_cast<REFERENCE_TIME>(kBlocks) * kBlockFrames * 10000000 / kRate, 0, &format,
                                  nullptr)) ||
        (event && FAILED(client->SetEventHandle(ready))) || FAILED(client->GetBufferSize(&bufferFrames)) ||
        FAILED(client->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&render)))) {
        fprintf(stderr, "no output\n");
        return 1;
    }
    std::vector<float> block(kBlockFrames * 2);
    const double speed = 1.002, lead = static_cast<double>(kBlocks - 1) * kBlockFrames / kRate;
    double start = MonotonicSeconds();
    unsigned long long written = 0;
    bool started = false;
    while (written < seconds * kRate) {
        UINT32 padding = 0;
        client->GetCurrentPadding(&padding);
        if (bufferFrames - padding < kBlockFrames) {   // a real device sets the pace
            if (event) WaitForSingleObject(ready, 100);
            else Sleep(static_cast<DWORD>((kBlockFrames - (bufferFrames - padding)) * 1000 / kRate) + 1);
            continue;
        }
        size_t got = fread(block.data(), sizeof(float) * 2, kBlockFrames, pcm);
        if (got == 0) break;
        BYTE* data = nullptr;
        if (SUCCEEDED(render->GetBuffer(static_cast<UINT32>(got), &data))) {
            memcpy(data, block.data(), got * 8);
            render->ReleaseBuffer(static_cast<UINT32>(got), 0);
        }
        if (!started) started = SUCCEEDED(client->Start());
        written += got;
        double due = start + static_cast<double>(written - got) / (kRate * speed) - lead;
        if (!event) {
            SleepUntil(due);
            continue;
        }
        while (MonotonicSeconds() < due) WaitForSingleObject(ready, 100);
    }
    client->Stop();
    render->Release();
    client->Release();
    device->Release();
    devices->Release();
    CloseHandle(ready);
    fclose(pcm);
    CoUninitialize();
    return 0;
}
