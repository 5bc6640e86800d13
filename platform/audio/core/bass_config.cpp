// The audio library's configuration: buffer and update period, the volume curve,
// the network options and the MIDI voices, read by the other parts through ConfigValue.
#include "platform/audio/core/core_state.h"
#include <algorithm>
#include <string>

namespace bass {

// This one mutex guards the option table, the MIDI voice count and the net agent string.
static std::mutex g_configLock;
// Indexed directly by option number; ConfigValue returns 0 for numbers 16 and up.
static DWORD g_config[16] = {500, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5000, 5000, 0, 0, 75};
static DWORD g_midiVoices = 128;
static std::string g_netAgent;

DWORD ConfigValue(DWORD option) {
    std::lock_guard<std::mutex> hold(g_configLock);
    // The MIDI voice count lives outside the table, so it is checked before the range test.
    if (option == BASS_CONFIG_MIDI_VOICES) return g_midiVoices;
    return option < 16 ? g_config[option] : 0;
}

std::string NetAgent() {
    std::lock_guard<std::mutex> hold(g_configLock);
    return g_netAgent;
}

}  // namespace bass

using namespace bass;

BOOL BASS_SetConfig(DWORD option, DWORD value) {
    std::lock_guard<std::mutex> hold(g_configLock);
    switch (option) {
    // Clamped rather than rejected: 3 becomes 10, and 9000 becomes 5000.
    case BASS_CONFIG_BUFFER: value = std::max<DWORD>(10, std::min<DWORD>(value, 5000)); break;
    case BASS_CONFIG_UPDATEPERIOD: value = std::max<DWORD>(5, std::min<DWORD>(value, 500)); break;
    // Any nonzero value is stored as 1.
    case BASS_CONFIG_CURVE_VOL: value = value ? 1 : 0; break;
    case BASS_CONFIG_NET_TIMEOUT: case BASS_CONFIG_NET_BUFFER: break;
    case BASS_CONFIG_NET_PREBUF: value = std::min<DWORD>(value, 100); break;
    case BASS_CONFIG_MIDI_VOICES:
        // Unlike the clamped options, an out-of-range count fails and the previous value stays.
        if (value < 1 || value > 1000) return Fail(BASS_ERROR_ILLPARAM);
        g_midiVoices = value;
        return Ok();
    case BASS_CONFIG_DEVICE_WORK_HERE:   // the calling thread's own choice, not kept
        // Zero does nothing but still reports success.
        if (value) BassDoDeviceWorkOnThisThread();
        return Ok();
    default: return Fail(BASS_ERROR_ILLTYPE);
    }
    // Only the cases that break out of the switch reach this store.
    g_config[option] = value;
    return Ok();
}

DWORD BASS_GetConfig(DWORD option) {
    switch (option) {
    case BASS_CONFIG_BUFFER: case BASS_CONFIG_UPDATEPERIOD: case BASS_CONFIG_CURVE_VOL:
    case BASS_CONFIG_NET_TIMEOUT: case BASS_CONFIG_NET_BUFFER: case BASS_CONFIG_NET_PREBUF:
    case BASS_CONFIG_MIDI_VOICES:
        Ok();
        // ConfigValue takes the lock itself, so none is held here.
        return ConfigValue(option);
    }
    Fail(BASS_ERROR_ILLTYPE);
    return (DWORD)-1;
}

BOOL BASS_SetConfigPtr(DWORD option, const void* value) {
    if (option != BASS_CONFIG_NET_AGENT) return Fail(BASS_ERROR_ILLTYPE);
    std::lock_guard<std::mutex> hold(g_configLock);
    // Null stores an empty string, which BASS_GetConfigPtr then reports back as null.
    g_netAgent = value ? static_cast<const char*>(value) : "";
    return Ok();
}

const void* BASS_GetConfigPtr(DWORD option) {
    if (option != BASS_CONFIG_NET_AGENT) { Fail(BASS_ERROR_ILLTYPE); return nullptr; }
    Ok();
    std::lock_guard<std::mutex> hold(g_configLock);
    // The pointer refers to the stored string, and the next BASS_SetConfigPtr call replaces it.
    return g_netAgent.empty() ? nullptr : g_netAgent.c_str();
}
