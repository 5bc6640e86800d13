// Named effect presets in the settings file: the name list in [Presets] and one
// [Preset_<name>] section each, saved and deleted as one write of the whole file,
// loaded by the settings file's readers.
#include "playback/effects/effect_presets.h"
#include "playback/effects/effects.h"
#include "base/ini_text.h"
#include "base/portable.h"
#include "base/settings.h"
#include <cstdio>

namespace {

const WCHAR kPresetsSection[] = TEXT("Presets");
const WCHAR kMissing[] = TEXT("__MISSING__");
// A damaged Count cannot make the list reader walk the file for minutes.
const int kMaxPresetNames = 1000;

// A save or a delete changes the file in memory and writes it once, as a new UTF-16
// file put in place: a save cut short (the program killed, the disk full) leaves the
// file as it was, where one profile write per key would leave it half rewritten.
bool ReadForChange(IniText& ini) { return ini.Read(g_settings.iniPath) != IniFileState::Unreadable; }

std::vector<WString> PresetNamesIn(const IniText& ini)
{
    std::vector<WString> names;
    int count = ini.Int(kPresetsSection, TEXT("Count"), 0);
    if (count > kMaxPresetNames) count = kMaxPresetNames;
    for (int i = 0; i < count; ++i) {
        WString name = ini.String(kPresetsSection, WStrPrintf("Name%d", i).c_str(), TEXT(""), 128);
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

void SetPresetNames(IniText& ini, const std::vector<WString>& names)
{
    int old = ini.Int(kPresetsSection, TEXT("Count"), 0);
    if (old > kMaxPresetNames) old = kMaxPresetNames;
    for (int i = 0; i < old; ++i) ini.Remove(kPresetsSection, WStrPrintf("Name%d", i).c_str());
    ini.Set(kPresetsSection, TEXT("Count"), WStrPrintf("%d", static_cast<int>(names.size())));
    for (size_t i = 0; i < names.size(); ++i) ini.Set(kPresetsSection, WStrPrintf("Name%zu", i).c_str(), names[i]);
}

double ParseNumber(const WString& text)
{
    std::string utf8 = WideToUtf8(text);
    return StrtodC(utf8.c_str(), nullptr);   // as atof: 0 for text that is no number
}

WString Key(const char* format, int n) { return WStrPrintf(format, n); }

}  // namespace

bool IsUsablePresetName(const WString& name)
{
    if (name.empty()) return false;
    for (WCHAR c : name)
        if (c == '\r' || c == '\n' || c == 0) return false;
    return true;
}

std::vector<WString> LoadPresetNames()
{
    IniText ini;
    ini.Read(g_settings.iniPath);
    return PresetNamesIn(ini);
}

namespace {

bool IsHexDigit(WCHAR c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

WString MakePresetSectionName(const WString& name)
{
    // A name without these characters keeps the section it always had.
    WString section = TEXT("Preset_");
    for (size_t i = 0; i < name.size(); ++i) {
        WCHAR c = name[i];
        bool escapesItself = c == '%' && i + 2 < name.size() && IsHexDigit(name[i + 1]) && IsHexDigit(name[i + 2]);
        if (c == '[' || c == ']' || c == '=' || escapesItself) section += WStrPrintf("%%%02X", static_cast<unsigned>(c));
        else section += c;
    }
    return section;
}

bool SaveEffectPreset(const WString& name, WString* listedAs)
{
    if (!IsUsablePresetName(name)) return false;
    IniFileLock locked;
    IniText ini;
    if (!ReadForChange(ini)) return false;
    WString sectionName = MakePresetSectionName(name);
    const WCHAR* section = sectionName.c_str();
    for (int i = 0; i < kStreamEffectCount; ++i)
        ini.Set(section, Key("StreamEnabled%d", i).c_str(), g_settings.streamEffectEnabled[i] ? TEXT("1") : TEXT("0"));
    ini.Set(section, TEXT("Pitch"), WStrPrintf("%.4f", static_cast<double>(g_settings.pitch)));
    ini.Set(section, TEXT("Tempo"), WStrPrintf("%.4f", static_cast<double>(g_settings.tempo)));
    ini.Set(section, TEXT("Rate"), WStrPrintf("%.4f", static_cast<double>(g_settings.rate)));
    ini.Set(section, TEXT("ReverbAlgorithm"), WStrPrintf("%d", GetReverbAlgorithm()));
    for (int g = 0; g < kEffectGroupCount; ++g)
        ini.Set(section, Key("DSPEnabled%d", g).c_str(), GetEffectGroupFlag(g) ? TEXT("1") : TEXT("0"));
    for (int id = EFFECT_PITCH; id < kEffectParamCount; ++id)
        ini.Set(section, Key("Param%d", id).c_str(),
                WStrPrintf("%.6f", static_cast<double>(GetStoredEffectParamValue(id))));

    std::vector<WString> names = PresetNamesIn(ini);
    const WString* listed = nullptr;
    for (const WString& known : names)
        if (!listed && SameIniName(known, name)) listed = &known;
    if (listedAs) *listedAs = listed ? *listed : name;
    if (!listed) {
        names.push_back(name);
        SetPresetNames(ini, names);
    }
    return WriteSettingsFile(ini);
}

bool LoadEffectPreset(const WString& name)
{
    if (!IsUsablePresetName(name)) return false;
    WString section = MakePresetSectionName(name);
    if (IniReadString(section.c_str(), TEXT("Pitch"), kMissing, 32) == kMissing) return false;

    // Set straight into the settings; Param1 to Param3 below decide what is applied.
    g_settings.pitch = static_cast<float>(ParseNumber(IniReadString(section.c_str(), TEXT("Pitch"), TEXT("0"), 32)));
    g_settings.tempo = static_cast<float>(ParseNumber(IniReadString(section.c_str(), TEXT("Tempo"), TEXT("0"), 32)));
    g_settings.rate = static_cast<float>(ParseNumber(IniReadString(section.c_str(), TEXT("Rate"), TEXT("1"), 32)));

    for (int i = 0; i < kStreamEffectCount; ++i)
        g_settings.streamEffectEnabled[i] =
            IniReadInt(section.c_str(), Key("StreamEnabled%d", i).c_str(), g_settings.streamEffectEnabled[i] ? 1 : 0) !=
            0;

    int algorithm = IniReadInt(section.c_str(), TEXT("ReverbAlgorithm"), GetReverbAlgorithm());
    SetReverbAlgorithm(algorithm < REVERB_OFF ? REVERB_OFF : algorithm > REVERB_I3DL2 ? REVERB_I3DL2 : algorithm);

    for (int g = EFFECT_GROUP_ECHO; g < kEffectGroupCount; ++g)
        SetEffectGroupEnabled(
            g, IniReadInt(section.c_str(), Key("DSPEnabled%d", g).c_str(), GetEffectGroupFlag(g) ? 1 : 0) != 0);

    for (const EffectParamInfo& row : g_effectParamTable) {
        if (row.id == EFFECT_VOLUME) continue;   // the volume is no part of a preset
        WString text = IniReadString(section.c_str(), Key("Param%d", row.id).c_str(), TEXT(""), 64);
        float value = text.empty() ? GetStoredEffectParamValue(row.id) : static_cast<float>(ParseNumber(text));
        SetEffectParam(row.id, value);
    }
    return true;
}

bool DeleteEffectPreset(const WString& name)
{
    if (name.empty()) return false;
    // A name that cannot be a section name (one written into the list by hand) has no
    // section to delete; it only leaves the list.
    IniFileLock locked;
    IniText ini;
    if (!ReadForChange(ini)) return false;
    if (IsUsablePresetName(name)) ini.Remove(MakePresetSectionName(name).c_str(), nullptr);
    std::vector<WString> names = PresetNamesIn(ini);
    std::vector<WString> kept;
    for (const WString& known : names)
        if (!SameIniName(known, name)) kept.push_back(known);
    if (kept.size() == names.size()) {
        WriteSettingsFile(ini);   // the section alone goes
        return false;
    }
    SetPresetNames(ini, kept);
    return WriteSettingsFile(ini);
}
