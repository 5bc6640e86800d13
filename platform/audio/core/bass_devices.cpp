// The output devices: starting and freeing the output, and listing the devices.
#include "platform/audio/core/core_state.h"
#include "platform/audio/core/bass_modules.h"

using namespace bass;

namespace {

// Carries the requested device into the worker and the outcome back out; error stays BASS_OK when
// the output started.
struct InitRequest {
    int device;
    int error = BASS_OK;
};

// Enumerating and opening the system's devices may pump the calling thread's
// messages; it runs on a thread of its own so that the caller's window sees nothing.
DWORD WINAPI InitOnWorker(void* param) {
    InitRequest* request = static_cast<InitRequest*>(param);
    RefreshDevicesOnThisThread();
    const auto& devices = Devices();
    int device = request->device;
    // Device -1 means the default: the first device flagged BASS_DEVICE_DEFAULT (the one at index
    // 2 gives device 3), else device 1 when any exist, else 0 (no sound).
    if (device == -1) {
        device = 0;
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].flags & BASS_DEVICE_DEFAULT) { device = (int)i + 1; break; }
        if (device == 0 && !devices.empty()) device = 1;
    }
    // Valid numbers run from 0 (no sound) to the count of devices; only 1 and above index the list
    // and need the enabled flag.
    if (device < 0 || device > (int)devices.size()) { request->error = BASS_ERROR_DEVICE; return 0; }
    if (device > 0 && !(devices[device - 1].flags & BASS_DEVICE_ENABLED)) { request->error = BASS_ERROR_DEVICE; return 0; }
    // The error code belongs to the calling thread, so on a worker it must be copied into the
    // request before the thread ends.
    if (!StartOutput(device)) request->error = BASS_ErrorGetCode();
    return 0;
}

}  // namespace

BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND window, const void* reserved) {
    BassInitModules();  // effect types and the MIDI opener; registering twice is harmless
    if (OutputRunning()) return Fail(BASS_ERROR_ALREADY);
    InitRequest request;
    request.device = device;
    // A thread registered for device work runs it inline, without starting a thread.
    if (DeviceWorkOnThisThread()) {
        InitOnWorker(&request);
        return request.error != BASS_OK ? Fail(request.error) : Ok();
    }
    HANDLE worker = CreateThread(nullptr, 0, InitOnWorker, &request, 0, nullptr);
    if (!worker) return Fail(BASS_ERROR_MEM);
    // The request lives on this stack, so the worker must finish before this function returns.
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    if (request.error != BASS_OK) return Fail(request.error);
    return Ok();
}

BOOL BASS_Free() {
    if (!OutputRunning()) return Fail(BASS_ERROR_INIT);
    // Handles are copied under the table lock, then freed one by one after it is released; the
    // output stops only once every channel is gone.
    std::vector<DWORD> handles;
    {
        std::lock_guard<std::mutex> hold(g_table);
        for (auto& item : g_channels) handles.push_back(item.first);
    }
    for (DWORD h : handles) BASS_StreamFree(h);
    StopOutput();
    return Ok();
}

BOOL BASS_GetDeviceInfo(DWORD device, BASS_DEVICEINFO* info) {
    if (!info) return Fail(BASS_ERROR_ILLPARAM);
    static const char* noSound = "No sound";
    const auto& devices = Devices();
    if (device == 0) {
        info->name = noSound;
        info->driver = nullptr;
        info->flags = BASS_DEVICE_ENABLED | (OutputRunning() && OutputDevice() == 0 ? BASS_DEVICE_INIT : 0);
        return Ok();
    }
    // Device numbers are 1-based over Devices(): device 1 reads index 0.
    if (device > devices.size()) return Fail(BASS_ERROR_DEVICE);
    const DeviceDesc& d = devices[device - 1];
    info->name = d.name.c_str();
    info->driver = d.wavPath.empty() ? "" : d.wavPath.c_str();
    info->flags = d.flags | (OutputRunning() && OutputDevice() == device ? BASS_DEVICE_INIT : 0);
    return Ok();
}

DWORD BASS_GetDevice() {
    // Without output the device is (DWORD)-1, with BASS_ERROR_INIT set.
    if (!OutputRunning()) { Fail(BASS_ERROR_INIT); return (DWORD)-1; }
    Ok();
    return OutputDevice();
}
