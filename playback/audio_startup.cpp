// The audio output's early start: the device list and BASS_Init run on one worker from
// the beginning of start-up, so that the system's audio layers load while the settings
// are read and the main window is made, not before the window can be shown.
#include "playback/audio_startup.h"
#include "playback/audio_engine.h"
#include "platform/audio/core/bass.h"

namespace {

// An option of the audio layer this program is built with on Linux: a thread that owns
// no window lists and opens the devices itself, rather than on a thread the layer
// starts each time. The library proper refuses an option it does not know, and nothing
// else changes.
const DWORD kConfigDeviceWorkOnThisThread = 0x1F001;

HANDLE g_worker = nullptr;
HANDLE g_requested = nullptr;   // set once the request below is filled in

// Written before g_requested is set (or the worker is waited for), read after.
struct Request {
    bool wanted = false;
    WString deviceName;
    DWORD bufferMs = 0;
    DWORD updatePeriodMs = 0;
} g_request;
EarlyAudioStart g_outcome;

bool Init(int device) { return BASS_Init(device, 44100, 0, nullptr, nullptr) != FALSE; }

DWORD WINAPI RunWorker(void*)
{
    BASS_SetConfig(kConfigDeviceWorkOnThisThread, 1);   // this thread owns no window
    BASS_DEVICEINFO info;
    BASS_GetDeviceInfo(1, &info);   // reads the device list, loading what it needs
    WaitForSingleObject(g_requested, INFINITE);
    if (!g_request.wanted) return 0;
    BASS_SetConfig(BASS_CONFIG_BUFFER, g_request.bufferMs);
    BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, g_request.updatePeriodMs);
    BASS_SetConfig(BASS_CONFIG_CURVE_VOL, 1);
    int device = FindOutputDeviceNamed(g_request.deviceName);
    g_outcome.device = device;
    g_outcome.started = Init(device);
    if (!g_outcome.started && device != -1) {
        g_outcome.started = Init(-1);
        g_outcome.device = -1;
        g_outcome.fellBack = g_outcome.started;
    }
    return 0;
}

}  // namespace

void StartAudioOutputEarly()
{
    if (g_worker) return;
    g_requested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (g_requested) g_worker = CreateThread(nullptr, 0, RunWorker, nullptr, 0, nullptr);
    if (!g_worker && g_requested) {
        CloseHandle(g_requested);
        g_requested = nullptr;
    }
}

void RequestEarlyAudioStart(const WString& deviceName, DWORD bufferMs, DWORD updatePeriodMs)
{
    if (!g_worker || g_request.wanted) return;
    g_request.wanted = true;
    g_request.deviceName = deviceName;
    g_request.bufferMs = bufferMs;
    g_request.updatePeriodMs = updatePeriodMs;
    SetEvent(g_requested);
}

EarlyAudioStart FinishEarlyAudioStart()
{
    if (!g_worker) return EarlyAudioStart{};
    SetEvent(g_requested);   // a worker never asked ends without starting anything
    WaitForSingleObject(g_worker, INFINITE);
    CloseHandle(g_worker);
    CloseHandle(g_requested);
    g_worker = g_requested = nullptr;
    EarlyAudioStart outcome = g_outcome;
    outcome.done = g_request.wanted;
    g_request = Request();   // a later start begins afresh
    g_outcome = EarlyAudioStart();
    return outcome;
}
