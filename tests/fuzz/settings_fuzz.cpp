// Fuzzes the settings values: the input is a settings file, loaded through every row into
// the settings and the effects engine. Each number is finite and within its row's range,
// and what is saved, loaded and saved again stays the same.
// sources: base/settings_rows.cpp base/settings.cpp base/ini_text.cpp base/whole_file.cpp base/portable.cpp base/text.cpp platform/paths.cpp playback/effects/effects.cpp playback/effects/effects_table.cpp tests/fuzz/shim/win32_native.cpp tests/fuzz/shim/profile_native.cpp
// flags: -Itests/fuzz/shim
#include "base/settings_rows.h"
#include "base/l10n.h"
#include "base/paths.h"
#include "base/speech_queue.h"
#include "base/system_error.h"
#include "playback/playback_state.h"
#include "online/youtube/youtube.h"
#include "playback/effects/convolution.h"
#include "playback/effects/effects.h"
#include "playback/effects/effects_chain.h"
#include "playback/player.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/shim/shim_files.h"
#include <cmath>

// What the rows reach outside the settings: kept here, with nothing playing.
PlayerState g_player;
namespace {
std::vector<WString> g_recent;
bool g_videoMode = false;
}
std::vector<WString>& RecentFiles() { return g_recent; }
void SetLanguage(const char*) {}
// A save that fails is said; nothing is said here.
const char* TranslateUtf8(const char* english) { return english; }
WString SystemErrorText(DWORD) { return WString(); }
void SpeakWide(const WString&, bool) {}
const char* DetectUiLanguage() { return "en"; }
void SetYouTubeVideoMode(bool video) { g_videoMode = video; }
bool GetYouTubeVideoMode() { return g_videoMode; }
bool LoadImpulseResponse(const WString&) { return false; }
WString GetExeDirectory() { return TEXT("C:\\Program"); }
WString JoinPath(const WString& folder, const WString& name) { return folder + TEXT("\\") + name; }
bool PathExists(const WString& path) { return ShimGetFile(path, nullptr); }
WString GetFullPath(const WString& path) { return path; }
void ApplyEffectsToChannel() {}
void ApplyLegacyVolume() {}
void ApplyPitchToStream(float) {}
void ApplyTempoToStream(float) {}
void ApplyRateToStream(float) {}
void UpdateAttachedEffectParams(int) {}
void RemoveGroupEffects(int) {}
void ApplySpatialMode(bool) {}
void ApplySpatialRearSpeaker(bool) {}

namespace {

const WCHAR kPath[] = TEXT("C:\\Program\\Quorvelline.ini");

// The settings and the effects as a fresh start has them, then the file loaded.
void LoadFrom(const std::string& bytes, IniText& ini)
{
    g_settings = AppSettings();
    g_recent.clear();
    g_videoMode = false;
    InitEffectDefaults();
    ShimPutFile(kPath, bytes);
    ini.Read(kPath);
    LoadSettingRows(ini, false);
    LoadSettingRows(ini, true);
}

void CheckRanges()
{
    for (const SettingRow& row : SettingRows()) {
        if (!row.number.get) continue;
        double v = row.number.get(g_settings);
        FUZZ_CHECK(std::isfinite(v));
        if (row.check == SettingCheck::Clamp || row.check == SettingCheck::ResetOutside)
            FUZZ_CHECK(v >= row.min && v <= row.max);
        if (row.check == SettingCheck::VolumeRange) FUZZ_CHECK(v >= 0 && v <= 4);
    }
    for (int id = EFFECT_REVERB_MIX; id < kEffectParamCount; ++id) FUZZ_CHECK(std::isfinite(GetStoredEffectParamValue(id)));
}

// A float just past 3e38 (what "3e38" in the file becomes) is refused when read back;
// such a value is left out of the round trip.
bool OnTheFloatLimit()
{
    for (const SettingRow& row : SettingRows())
        if (row.kind == SettingKind::Float && std::fabs(row.number.get(g_settings)) > 3.0e38) return true;
    return false;
}

// Saved as the program saves: into the text that was read.
std::string Saved(IniText& ini)
{
    SaveSettingRows(ini);
    return ini.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ShimClearFiles();
    IniText ini;
    LoadFrom(std::string(reinterpret_cast<const char*>(data), size), ini);
    CheckRanges();
    if (OnTheFloatLimit()) return 0;
    // The first save may still change on loading (a value set with a blank at its end loses
    // it when read, as with the profile functions); from the second on, nothing changes.
    std::string first = Saved(ini);
    IniText again;
    LoadFrom(first, again);
    CheckRanges();
    if (OnTheFloatLimit()) return 0;
    std::string second = Saved(again);
    IniText third;
    LoadFrom(second, third);
    FUZZ_CHECK(Saved(third) == second);
    return 0;
}
