// Audio engine set-up: starting the audio library on the chosen output device, its
// add-ons, SoundFont and network options; the device menu and switching devices
// without losing the place; the loaded add-ons text; freeing the library at exit.
#include "playback/audio_engine.h"
#include "playback/audio_startup.h"
#include "base/l10n.h"
#include "base/paths.h"
#include "base/settings.h"
#include "base/speech_queue.h"
#include "base/window_link.h"
#include "playback/effects/effects.h"
#include "base/seams.h"
#include "playback/player.h"
#include "playback/transport.h"
#include "playback/tempo/tempo_processor.h"
#include "platform/audio/core/bass.h"
#if __has_include("platform/audio/midi/bassmidi.h")
#include "platform/audio/midi/bassmidi.h"
// Defined only when the MIDI add-on header is present; the SoundFont code in InitAudio is compiled
// only then.
#define QUORVELLINE_HAVE_MIDI 1
#endif

// LoadBassPlugins tries these names in this order, and the loaded and failed lists keep the same
// order.
const WCHAR* const kBassPluginNames[12] = {
    TEXT("bassflac.dll"), TEXT("bassopus.dll"), TEXT("basswma.dll"), TEXT("basswv.dll"),
    TEXT("bassape.dll"),  TEXT("bassalac.dll"), TEXT("bassmidi.dll"), TEXT("basscd.dll"),
    TEXT("bassdsd.dll"),  TEXT("basshls.dll"),  TEXT("bassmix.dll"),  TEXT("bass_aac.dll"),
};

namespace {

// The window passed to every BASS_Init in this file. InitAudio sets it, and ReinitOutputDevice
// reuses it later.
HWND g_audioWindow = nullptr;

void ShowInitFailure()
{
    ShowMessageBox(GetMessageBoxOwner(), Translate("Failed to initialize BASS audio library."), TEXT("Quorvelline"),
                MB_OK | MB_ICONERROR);
}

// Device -1 is the library's default output and 1 upward are real devices. The output is opened at
// 44100 Hz with no flags.
bool InitDevice(int device)
{
    return BASS_Init(device, 44100, 0, g_audioWindow, nullptr) != FALSE;
}

// The output stream is freed before the source stream. Each handle is zeroed so that a second
// call, or a later check of the player, sees no stream.
void FreeStreams()
{
    if (g_player.outputStream) {
        BASS_StreamFree(g_player.outputStream);
        g_player.outputStream = 0;
    }
    if (g_player.sourceStream) {
        BASS_StreamFree(g_player.sourceStream);
        g_player.sourceStream = 0;
    }
}

// For example, two names give "bassflac.dll, bassopus.dll". An empty list gives the translated
// "(none)".
WString JoinNames(const std::vector<WString>& names)
{
    if (names.empty()) return WString(Translate("(none)"));
    WString out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += TEXT(", ");
        out += names[i];
    }
    return out;
}

}  // namespace

bool InitAudio(HWND mainWindow)
{
    // The library is used from one thread at a time: the early start ends first.
    EarlyAudioStart early = FinishEarlyAudioStart();
    g_audioWindow = mainWindow;
    // done is set only when the worker was asked to start. Its device and result then replace the
    // library start below.
    if (early.done) {
        g_player.deviceIndex = early.device;
        if (!early.started) {
            ShowInitFailure();
            return false;
        }
        // The named device failed, so the saved name is dropped and the next start goes straight
        // to the default device.
        if (early.fellBack) g_settings.deviceName.clear();
    } else {
        // The same settings the early worker applies, set here before BASS_Init.
        ApplyOutputBufferSettings();
        BASS_SetConfig(BASS_CONFIG_CURVE_VOL, 1);
        int device = FindOutputDeviceByName();
        g_player.deviceIndex = device;
        if (!InitDevice(device)) {
            // A named device that fails gets one retry on the default. For example, device 3
            // fails, -1 starts, and the index becomes -1 with the name cleared. When the device
            // was already -1 there is no retry.
            if (device == -1 || !InitDevice(-1)) {
                ShowInitFailure();
                return false;
            }
            g_player.deviceIndex = -1;
            g_settings.deviceName.clear();
        }
    }

    // Runs after either start path, so add-ons load only once the library is running.
    LoadBassPlugins();

#ifdef QUORVELLINE_HAVE_MIDI
    // A font from an earlier call is freed first, so at most one font is held.
    if (g_player.soundFont) {
        BASS_MIDI_FontFree(g_player.soundFont);
        g_player.soundFont = 0;
    }
#endif
    // The voice limit is set whether or not a SoundFont loads.
    BASS_SetConfig(BASS_CONFIG_MIDI_VOICES, (DWORD)g_settings.midiMaxVoices);
#ifdef QUORVELLINE_HAVE_MIDI
    if (!g_settings.soundFontPath.empty()) {
        HSOUNDFONT font = BASS_MIDI_FontInit(g_settings.soundFontPath.c_str(), BASS_UNICODE);
        if (font) {
            g_player.soundFont = font;
            BASS_MIDI_FONT entry = {};
            entry.font = font;
            // Preset -1 with bank 0 maps every preset of the font. Stream handle 0 sets the
            // default font list that MIDI streams use. A font that fails to load leaves soundFont
            // at 0.
            entry.preset = -1;
            entry.bank = 0;
            BASS_MIDI_StreamSetFonts(0, &entry, 1);
        }
    }
#endif

    BASS_SetConfigPtr(BASS_CONFIG_NET_AGENT, "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36");
    // Timeout 30000 ms, network buffer 10000 ms, and a prebuffer of 50 percent of that buffer
    // before playback starts.
    BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 30000);
    BASS_SetConfig(BASS_CONFIG_NET_BUFFER, 10000);
    BASS_SetConfig(BASS_CONFIG_NET_PREBUF, 50);
    return true;
}

void LoadBassPlugins()
{
    // Each name is tried first in the lib folder beside the executable, then beside the executable
    // itself. The first load that succeeds wins.
    WString folder = GetExeDirectory() + TEXT("\\");
    // Cleared so that a repeated call rebuilds both lists rather than appending to them.
    g_player.loadedPlugins.clear();
    g_player.failedPlugins.clear();
    for (const WCHAR* name : kBassPluginNames) {
        WString inLib = folder + TEXT("lib\\") + name;
        WString beside = folder + name;
        bool loaded = BASS_PluginLoad(inLib.c_str(), BASS_UNICODE) != 0 ||
                      BASS_PluginLoad(beside.c_str(), BASS_UNICODE) != 0;
        (loaded ? g_player.loadedPlugins : g_player.failedPlugins).push_back(name);
    }
}

WString GetOutputDeviceName(int device)
{
    // The default (-1) and no-sound (0) devices have no name here, so they give an empty string.
    if (device <= 0) return WString();
    BASS_DEVICEINFO info;
    if (!BASS_GetDeviceInfo((DWORD)device, &info) || !info.name) return WString();
    // The name arrives in the ANSI code page. n counts the terminating NUL, so n <= 1 means an
    // empty name.
    int n = MultiByteToWideChar(CP_ACP, 0, info.name, -1, nullptr, 0);
    if (n <= 1) return WString();
    WString name(n, 0);
    MultiByteToWideChar(CP_ACP, 0, info.name, -1, &name[0], n);
    name.resize(n - 1);   // the trailing NUL
    return name;
}

int FindOutputDeviceNamed(const WString& name)
{
    if (name.empty()) return -1;
    BASS_DEVICEINFO info;
    // The loop ends at the first index the library has no information for. Disabled devices are
    // skipped, and with duplicate names the lowest index wins.
    for (int device = 1; BASS_GetDeviceInfo((DWORD)device, &info); ++device) {
        if (!(info.flags & BASS_DEVICE_ENABLED)) continue;
        if (GetOutputDeviceName(device) == name) return device;
    }
    return -1;
}

int FindOutputDeviceByName() { return FindOutputDeviceNamed(g_settings.deviceName); }

bool ReinitOutputDevice(int device)
{
    // Captured before anything is freed, because the streams are gone by the time the device is
    // started again.
    bool wasPlaying = g_player.outputStream && BASS_ChannelIsActive(g_player.outputStream) == BASS_ACTIVE_PLAYING;
    double position = 0;
    WString path;
    if (g_player.outputStream) {
        position = GetPlaybackPosition();
        path = PlayingItem();
        // Effects and the tempo processor are removed before the streams they are attached to are
        // freed.
        RemoveAllEffects();
        // The processor goes too: one left behind would still report the freed
        // output as active when the item cannot be opened again.
        DestroyTempoProcessor();
        FreeStreams();
    }

    // Releases the whole library, so every stream and plugin handle from before is invalid after
    // this point.
    BASS_Free();
    if (InitDevice(device)) {
        g_player.deviceIndex = device;
        g_settings.deviceName = GetOutputDeviceName(device);
        if (!path.empty()) {
            // Opened at the kept place, and paused from the start when it was paused:
            // opening, then seeking and pausing, sounded the item's beginning first.
            ReopenFileAt(path, position, !wasPlaying);
            if (g_player.outputStream) {
                UpdateWindowTitle();
                UpdateStatusBar();
            }
        }
        return true;
    }
    // Returns false even when the default device is started instead. The index and name then
    // follow the default device.
    if (device != -1 && InitDevice(-1)) {
        g_player.deviceIndex = -1;
        g_settings.deviceName.clear();
    }
    return false;
}

void SwitchOutputDevice(int device)
{
    // Only real devices are switched to, so the default device cannot be chosen through this path.
    if (device <= 0) return;
    // Read before the switch. After a success it is stored and saved again, and it is also the
    // spoken name.
    WString name = GetOutputDeviceName(device);
    if (ReinitOutputDevice(device)) {
        g_player.deviceIndex = device;
        g_settings.deviceName = name;
        SaveSettings();
        WString text = Translate("Switched to ");
        SpeakWide(text + name, true);
    } else {
        Speak(TranslateUtf8("Failed to switch audio device"), true);
    }
}

void ApplyOutputBufferSettings()
{
    BASS_SetConfig(BASS_CONFIG_BUFFER, static_cast<DWORD>(g_settings.bufferSizeMs));
    BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, static_cast<DWORD>(g_settings.updatePeriodMs));
}

std::vector<OutputDeviceMenuItem> BuildOutputDeviceMenuItems()
{
    std::vector<OutputDeviceMenuItem> items;
    BASS_DEVICEINFO info;
    for (int device = 1; BASS_GetDeviceInfo((DWORD)device, &info); ++device) {
        if (!(info.flags & BASS_DEVICE_ENABLED)) continue;
        // With no device chosen (-1), the device the library flags as default is the checked one.
        bool checked = device == g_player.deviceIndex ||
                       (g_player.deviceIndex == -1 && (info.flags & BASS_DEVICE_DEFAULT));
        // Ids are 5000 plus the device index. For example, device 2 becomes 5002.
        items.push_back({5000 + device, GetOutputDeviceName(device), checked});
    }
    return items;
}

void ShowOutputDeviceMenu(HWND owner)
{
    HMENU menu = CreatePopupMenu();
    std::vector<OutputDeviceMenuItem> items = BuildOutputDeviceMenuItems();
    for (const OutputDeviceMenuItem& item : items)
        AppendMenuW(menu, MF_STRING | (item.checked ? MF_CHECKED : 0), (UINT_PTR)item.id,
                    MenuItemText(item.name).c_str());
    if (items.empty()) {
        DestroyMenu(menu);
        Speak(TranslateUtf8("No audio devices found"), true);
        return;
    }
    // A hidden owner is shown for the duration of the menu and hidden again afterwards.
    bool wasHidden = !IsWindowVisible(owner);
    if (wasHidden) ShowWindow(owner, SW_SHOW);
    POINT cursor;
    GetCursorPos(&cursor);
    // The owner must be in the foreground, or the menu does not close when the user clicks
    // elsewhere.
    SetForegroundWindow(owner);
    int id = (int)TrackPopupMenuChoice(menu, TPM_RETURNCMD, cursor.x, cursor.y, owner);
    DestroyMenu(menu);
    // A dismissed menu returns 0, which falls outside this range, so nothing is switched.
    if (id >= 5000 && id <= 5099) SwitchOutputDevice(id - 5000);
    if (wasHidden) ShowWindow(owner, SW_HIDE);
}

WString BuildLoadedPluginsText()
{
    // Each translated text is copied at once: the next lookup reuses its buffer.
    WString text = Translate("Loaded: ");
    text += JoinNames(g_player.loadedPlugins);
    text += TEXT("\n");
    text += Translate("Failed: ");
    text += JoinNames(g_player.failedPlugins);
    return text;
}

void ShowLoadedPlugins(HWND owner)
{
    ShowMessageBox(owner, BuildLoadedPluginsText().c_str(), Translate("Loaded Plugins"), MB_OK | MB_ICONINFORMATION);
}

void ShutdownAudio()
{
    FreeStreams();
    // Cleared together with the streams so that no stale handle or bitrate remains after the
    // library is freed.
    g_player.infoChannel = 0;
    g_player.sourceBitrate = 0;
    BASS_Free();
}
