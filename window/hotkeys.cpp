// Global hotkey list, its [Hotkeys] section, registration on the main window with
// the media keys, and key-combination names.
#include "window/hotkeys.h"
#include "platform/key_names.h"
#include "base/window_link.h"
#include "base/ini_text.h"
#include "base/settings.h"
#include "resources/resource.h"
#include <algorithm>
#include <cstdio>

// The row index of this table is what GlobalHotkey::action and the saved "action" field store, so
// moving a row changes what every saved hotkey pointing at it runs; its size must stay
// kHotkeyActionCount.
const HotkeyAction g_hotkeyActions[kHotkeyActionCount] = {
    {IDM_PLAY_PAUSE, TEXT("Play/Pause")},
    {IDM_PLAY, TEXT("Play")},
    {IDM_PAUSE, TEXT("Pause")},
    {IDM_STOP, TEXT("Stop")},
    {IDM_PREV_TRACK, TEXT("Previous Track")},
    {IDM_NEXT_TRACK, TEXT("Next Track")},
    {IDM_SEEK_BACK, TEXT("Seek Backward")},
    {IDM_SEEK_FORWARD, TEXT("Seek Forward")},
    {IDM_SEEK_STEP_DOWN, TEXT("Previous Seek Unit")},
    {IDM_SEEK_STEP_UP, TEXT("Next Seek Unit")},
    {IDM_SPEAK_SEEK_STEP, TEXT("Speak Seek Unit")},
    {IDM_VOLUME_UP, TEXT("Volume Up")},
    {IDM_VOLUME_DOWN, TEXT("Volume Down")},
    {IDM_SPEAK_ELAPSED, TEXT("Speak Elapsed")},
    {IDM_SPEAK_REMAINING, TEXT("Speak Remaining")},
    {IDM_SPEAK_TOTAL, TEXT("Speak Total")},
    {IDM_SPEAK_NOW_PLAYING, TEXT("Speak Now Playing")},
    {IDM_EFFECT_PREV, TEXT("Previous Effect")},
    {IDM_EFFECT_NEXT, TEXT("Next Effect")},
    {IDM_EFFECT_UP, TEXT("Increase Effect")},
    {IDM_EFFECT_DOWN, TEXT("Decrease Effect")},
    {IDM_TOGGLE_VOLUME, TEXT("Toggle Volume")},
    {IDM_TOGGLE_PITCH, TEXT("Toggle Pitch")},
    {IDM_TOGGLE_TEMPO, TEXT("Toggle Tempo")},
    {IDM_TOGGLE_RATE, TEXT("Toggle Rate")},
    {IDM_TOGGLE_REVERB, TEXT("Toggle Reverb")},
    {IDM_TOGGLE_ECHO, TEXT("Toggle Echo")},
    {IDM_TOGGLE_EQ, TEXT("Toggle EQ")},
    {IDM_TOGGLE_COMPRESSOR, TEXT("Toggle Compressor")},
    {IDM_TOGGLE_STEREO_WIDTH, TEXT("Toggle Stereo Width")},
    {IDM_TOGGLE_CENTER_CANCEL, TEXT("Toggle Center Cancel")},
    {IDM_TOGGLE_CONVOLUTION, TEXT("Toggle Convolution Reverb")},
    {IDM_TOGGLE_SPATIAL, TEXT("Toggle 3D Audio")},
    {IDM_TOGGLE_WINDOW, TEXT("Toggle Window")},
    {IDM_YOUTUBE, TEXT("YouTube Search")},
    {IDM_RECORD, TEXT("Toggle Recording")},
    {IDM_SHUFFLE, TEXT("Toggle Shuffle")},
    {IDM_DEVICE_MENU, TEXT("Audio Device Menu")},
    {IDM_MUTE, TEXT("Toggle Mute")},
};

namespace {

// The user's hotkeys in list order: a row here is the row that Change and Remove take and the N of
// the saved "HotkeyN" key.
std::vector<GlobalHotkey> g_globalHotkeys;
// Never reset by LoadHotkeys, so a reload hands out fresh ids, and ids still held from before stay
// distinct in g_registeredIds until released; the media keys' fixed ids start at 0x7F00, far above
// this count.
int32_t g_hotkeyNextId = 1;   // ids are unique during the run, across loads too

// The system holds exactly the list as it stands now, and the list is saved.
void HoldAndSave()
{
    // The refused ids RegisterAllHotkeys returns are dropped here; a refused hotkey is still
    // saved.
    RegisterAllHotkeys();
    SaveHotkeys();
}

const WCHAR kSection[] = TEXT("Hotkeys");

// A media key is registered under a fixed id with no modifiers, whether or not the user's hotkeys
// are enabled.
struct MediaKey {
    int id;
    UINT virtualKey;
    int command;
};
const MediaKey kMediaKeys[] = {
    {0x7F00, VK_MEDIA_PLAY_PAUSE, IDM_PLAY_PAUSE},
    {0x7F01, VK_MEDIA_STOP, IDM_STOP},
    {0x7F02, VK_MEDIA_PREV_TRACK, IDM_PREV_TRACK},
    {0x7F03, VK_MEDIA_NEXT_TRACK, IDM_NEXT_TRACK},
};

// The ids this program holds now on the main window, media keys included.
std::vector<int32_t> g_registeredIds;

bool Holds(int32_t id)
{
    return std::find(g_registeredIds.begin(), g_registeredIds.end(), id) != g_registeredIds.end();
}

}  // namespace

const std::vector<GlobalHotkey>& GlobalHotkeys() { return g_globalHotkeys; }

// The returned reference lives only until the list next grows or loses a row.
const GlobalHotkey& AddGlobalHotkey(uint32_t modifiers, uint32_t virtualKey, int32_t action)
{
    g_globalHotkeys.push_back({g_hotkeyNextId++, modifiers, virtualKey, action});
    HoldAndSave();
    return g_globalHotkeys.back();
}

// The id stays the same, so the next registration holds the new combination under the old id.
void ChangeGlobalHotkey(size_t row, uint32_t modifiers, uint32_t virtualKey, int32_t action)
{
    if (row >= g_globalHotkeys.size()) return;
    GlobalHotkey& hotkey = g_globalHotkeys[row];
    hotkey.modifiers = modifiers;
    hotkey.virtualKey = virtualKey;
    hotkey.action = action;
    HoldAndSave();
}

void RemoveGlobalHotkey(size_t row)
{
    if (row >= g_globalHotkeys.size()) return;
    // Later rows move up one place but keep their ids, so their registrations still match.
    g_globalHotkeys.erase(g_globalHotkeys.begin() + static_cast<std::ptrdiff_t>(row));
    HoldAndSave();
}

// Nothing is released on the system or saved.
void ResetGlobalHotkeysForTests()
{
    g_globalHotkeys.clear();
    g_hotkeyNextId = 1;
}

void LoadHotkeys()
{
    // A missing Enabled key counts as enabled.
    g_settings.hotkeysEnabled = IniReadInt(kSection, TEXT("Enabled"), 1) != 0;
    g_globalHotkeys.clear();
    int count = IniReadCount(kSection, TEXT("Count"), 1000);
    for (int i = 0; i < count; ++i) {
        WString text = IniReadString(kSection, NumberedKey(TEXT("Hotkey"), static_cast<size_t>(i)).c_str(), TEXT(""), 64);
        unsigned modifiers = 0, key = 0;
        int action = -1;
        // All three numbers must parse, or the entry is skipped: "3,65,4" gives modifiers 3, key
        // 65, action 4. A skipped entry is dropped from the file at the next save.
        if (sscanf(WideToUtf8(text).c_str(), "%u,%u,%d", &modifiers, &key, &action) < 3) continue;
        // Only actions inside the table are kept, so CommandForHotkey can index g_hotkeyActions
        // with a loaded entry.
        if (action < 0 || action >= kHotkeyActionCount) continue;
        // Loading registers nothing; RegisterAllHotkeys must run afterwards for these to take
        // effect.
        g_globalHotkeys.push_back({g_hotkeyNextId++, modifiers, key, action});
    }
}

void SaveHotkeys()
{
    // The whole section is written in one call, with Enabled, Count and one line per hotkey in
    // list order.
    std::vector<std::pair<WString, WString>> keys;
    keys.emplace_back(TEXT("Enabled"), g_settings.hotkeysEnabled ? TEXT("1") : TEXT("0"));
    keys.emplace_back(TEXT("Count"), WStrPrintf("%d", static_cast<int>(g_globalHotkeys.size())));
    for (size_t i = 0; i < g_globalHotkeys.size(); ++i) {
        const GlobalHotkey& h = g_globalHotkeys[i];
        // The same "modifiers,key,action" form that LoadHotkeys parses.
        keys.emplace_back(NumberedKey(TEXT("Hotkey"), i), WStrPrintf("%u,%u,%d", h.modifiers, h.virtualKey, h.action));
    }
    IniWriteKeys(kSection, keys);
}

std::vector<int32_t> RegisterAllHotkeys()
{
    std::vector<int32_t> refused;
    // Without a main window nothing is released or held, and no hotkey is reported refused.
    HWND window = GetMainWindow();
    if (!window) return refused;
    UnregisterAllHotkeys();
    for (const MediaKey& m : kMediaKeys)
        if (RegisterHotKey(window, m.id, 0, m.virtualKey)) g_registeredIds.push_back(m.id);
    if (!g_settings.hotkeysEnabled) return refused;
    // Each as it stands, bare keys too; one the system refuses (held by another
    // program, or twice in the list) stays in the list and does nothing.
    for (const GlobalHotkey& h : g_globalHotkeys) {
        // Only successful registrations are recorded, so Holds and CommandForHotkey answer for
        // live ones alone.
        if (RegisterHotKey(window, h.id, h.modifiers, h.virtualKey)) g_registeredIds.push_back(h.id);
        else refused.push_back(h.id);
    }
    return refused;
}

// The setting is not saved here; SaveHotkeys writes it.
void SetHotkeysEnabled(bool on)
{
    g_settings.hotkeysEnabled = on;
    RegisterAllHotkeys();
}

void UnregisterAllHotkeys()
{
    HWND window = GetMainWindow();
    if (!window) return;
    for (const MediaKey& m : kMediaKeys) UnregisterHotKey(window, m.id);
    for (const GlobalHotkey& h : g_globalHotkeys) UnregisterHotKey(window, h.id);
    // Ids that left the list while registered are released too.
    for (int32_t id : g_registeredIds) UnregisterHotKey(window, id);
    g_registeredIds.clear();
}

bool IsHotkeyRegistered(int32_t id)
{
    return Holds(id);
}

int CommandForHotkey(int hotkeyId)
{
    // A WM_HOTKEY whose id is not held now, for example one that arrives after its release, maps
    // to no command.
    if (!Holds(hotkeyId)) return 0;
    for (const MediaKey& m : kMediaKeys)
        if (m.id == hotkeyId) return m.command;
    for (const GlobalHotkey& h : g_globalHotkeys)
        if (h.id == hotkeyId) return static_cast<int>(g_hotkeyActions[h.action].commandId);
    return 0;
}

WString FormatHotkeyName(uint32_t modifiers, uint32_t virtualKey)
{
    WString name;
    // The modifier order is fixed (Ctrl, Alt, Shift, Win) whatever the bit order.
    if (modifiers & MOD_CONTROL) name += TEXT("Ctrl+");
    if (modifiers & MOD_ALT) name += TEXT("Alt+");
    if (modifiers & MOD_SHIFT) name += TEXT("Shift+");
    if (modifiers & MOD_WIN) name += TEXT("Win+");
    // The key as its key cap says it; one the table does not know by its system name.
    WString cap = KeyCapName(virtualKey);
    if (!cap.empty()) return name + cap;
    WCHAR key[64] = {0};
    // GetKeyNameTextW wants the scan code in bits 16 to 23; a key with no scan code falls back to
    // its hex value, so Ctrl+Shift with unknown key 0xE8 reads "Ctrl+Shift+0xE8".
    LONG scan = static_cast<LONG>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC) << 16);
    int n = scan ? GetKeyNameTextW(scan, key, 64) : 0;
    if (n > 0) name.append(key, static_cast<size_t>(n));
    else name += WStrPrintf("0x%02X", virtualKey & 0xFFu);
    return name;
}
