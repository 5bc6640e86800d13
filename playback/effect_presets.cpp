// Named effect presets in the settings file: the name list in [Presets] and one
// [Preset_<name>] section each, saved, loaded and deleted with the profile functions.
#include "playback/effect_presets.h"
#include "playback/effects.h"
#include "app/portable.h"
#include "app/settings.h"
#include <cstdio>

namespace {

// Holds Count and the keys Name0 to Name(Count-1), one preset name each.
const WCHAR kPresetsSection[] = TEXT("Presets");
// Passed as the fallback so that a Pitch key that is absent can be told apart from any value the
// key really holds.
const WCHAR kMissing[] = TEXT("__MISSING__");
// A damaged Count cannot make the list reader walk the file for minutes.
const int kMaxPresetNames = 1000;

const WCHAR* IniPath() { return g_settings.iniPath.c_str(); }

WString ReadString(const WString& section, const WString& key, const WCHAR* fallback, DWORD bufferChars)
{
    std::vector<WCHAR> buf(bufferChars);
    DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), fallback, buf.data(), bufferChars, IniPath());
    // The API truncates a value that does not fit, and the count it returns leaves out the
    // terminating null; clamping keeps n inside the buffer. With bufferChars 32, a longer value
    // comes back as at most 31 characters.
    if (n >= bufferChars) n = bufferChars - 1;
    return WString(buf.data(), n);
}

int ReadInt(const WString& section, const WString& key, int fallback)
{
    return static_cast<int>(GetPrivateProfileIntW(section.c_str(), key.c_str(), fallback, IniPath()));
}

// Writes go to a UTF-16 file, so names outside the ANSI code page survive.
void WriteString(const WString& section, const WString& key, const WString& value)
{
    EnsureUnicodeIniFile();
    WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), IniPath());
}

void DeleteKey(const WString& section, const WString& key)
{
    // A null value makes the API remove the key itself.
    WritePrivateProfileStringW(section.c_str(), key.c_str(), nullptr, IniPath());
}

double ParseNumber(const WString& text)
{
    std::string utf8 = WideToUtf8(text);
    return StrtodC(utf8.c_str(), nullptr);   // as atof: 0 for text that is no number
}

// Key("Name%d", 3) gives Name3.
WString Key(const char* format, int n) { return WStrPrintf(format, n); }

}  // namespace

// ']' would end the [Preset_<name>] header early, and a line break or null would split or cut the
// line, so such names are refused.
bool IsUsablePresetName(const WString& name)
{
    if (name.empty()) return false;
    for (WCHAR c : name)
        if (c == ']' || c == '\r' || c == '\n' || c == 0) return false;
    return true;
}

std::vector<WString> LoadPresetNames()
{
    std::vector<WString> names;
    // An absent or non-numeric Count reads as 0, and a negative one runs no iterations.
    int count = ReadInt(kPresetsSection, TEXT("Count"), 0);
    if (count > kMaxPresetNames) count = kMaxPresetNames;
    for (int i = 0; i < count; ++i) {
        WString name = ReadString(kPresetsSection, Key("Name%d", i), TEXT(""), 128);
        // Empty entries are skipped, so the list closes up. The next SavePresetNames renumbers it
        // from Name0.
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

void SavePresetNames(const std::vector<WString>& names)
{
    // The old keys are removed by the old Count before the new ones are written. With 5 stored
    // names and 4 new ones, Name4 would otherwise stay behind.
    int old = ReadInt(kPresetsSection, TEXT("Count"), 0);
    if (old > kMaxPresetNames) old = kMaxPresetNames;
    for (int i = 0; i < old; ++i) DeleteKey(kPresetsSection, Key("Name%d", i));
    WriteString(kPresetsSection, TEXT("Count"), WStrPrintf("%d", static_cast<int>(names.size())));
    for (size_t i = 0; i < names.size(); ++i) WriteString(kPresetsSection, WStrPrintf("Name%zu", i), names[i]);
}

WString MakePresetSectionName(const WString& name) { return TEXT("Preset_") + name; }

bool SaveEffectPreset(const WString& name)
{
    // The settings are written even when the name is already listed, which overwrites that preset.
    // The list is rewritten only for a new name.
    if (!IsUsablePresetName(name)) return false;
    WString section = MakePresetSectionName(name);
    for (int i = 0; i < kStreamEffectCount; ++i)
        WriteString(section, Key("StreamEnabled%d", i), g_settings.streamEffectEnabled[i] ? TEXT("1") : TEXT("0"));
    WriteString(section, TEXT("Pitch"), WStrPrintf("%.4f", static_cast<double>(g_settings.pitch)));
    WriteString(section, TEXT("Tempo"), WStrPrintf("%.4f", static_cast<double>(g_settings.tempo)));
    WriteString(section, TEXT("Rate"), WStrPrintf("%.4f", static_cast<double>(g_settings.rate)));
    WriteString(section, TEXT("ReverbAlgorithm"), WStrPrintf("%d", GetReverbAlgorithm()));
    for (int g = 0; g < kEffectGroupCount; ++g)
        WriteString(section, Key("DSPEnabled%d", g), GetEffectGroupFlag(g) ? TEXT("1") : TEXT("0"));
    for (int id = EFFECT_PITCH; id < kEffectParamCount; ++id)
        WriteString(section, Key("Param%d", id), WStrPrintf("%.6f", static_cast<double>(GetStoredEffectParamValue(id))));

    std::vector<WString> names = LoadPresetNames();
    for (const WString& known : names)
        if (known == name) return true;
    names.push_back(name);
    SavePresetNames(names);
    return true;
}

bool LoadEffectPreset(const WString& name)
{
    if (!IsUsablePresetName(name)) return false;
    WString section = MakePresetSectionName(name);
    // Only the Pitch key decides whether the preset exists. When it is missing, false is returned
    // and no setting has been touched.
    if (ReadString(section, TEXT("Pitch"), kMissing, 32) == kMissing) return false;

    // Set straight into the settings; Param1 to Param3 below decide what is applied.
    g_settings.pitch = static_cast<float>(ParseNumber(ReadString(section, TEXT("Pitch"), TEXT("0"), 32)));
    g_settings.tempo = static_cast<float>(ParseNumber(ReadString(section, TEXT("Tempo"), TEXT("0"), 32)));
    // A missing Rate falls back to 1, while a missing Pitch or Tempo falls back to 0.
    g_settings.rate = static_cast<float>(ParseNumber(ReadString(section, TEXT("Rate"), TEXT("1"), 32)));

    for (int i = 0; i < kStreamEffectCount; ++i)
        g_settings.streamEffectEnabled[i] =
            ReadInt(section, Key("StreamEnabled%d", i), g_settings.streamEffectEnabled[i] ? 1 : 0) != 0;

    int algorithm = ReadInt(section, TEXT("ReverbAlgorithm"), GetReverbAlgorithm());
    // The stored number is clamped into REVERB_OFF to REVERB_I3DL2. A value above REVERB_I3DL2
    // becomes REVERB_I3DL2.
    SetReverbAlgorithm(algorithm < REVERB_OFF ? REVERB_OFF : algorithm > REVERB_I3DL2 ? REVERB_I3DL2 : algorithm);

    // The loop starts at EFFECT_GROUP_ECHO, so the DSPEnabled0 key that SaveEffectPreset writes
    // for EFFECT_GROUP_REVERB is not read back here.
    for (int g = EFFECT_GROUP_ECHO; g < kEffectGroupCount; ++g)
        SetEffectGroupEnabled(g, ReadInt(section, Key("DSPEnabled%d", g), GetEffectGroupFlag(g) ? 1 : 0) != 0);

    for (const EffectParamInfo& row : g_effectParamTable) {
        if (row.id == EFFECT_VOLUME) continue;   // the volume is no part of a preset
        WString text = ReadString(section, Key("Param%d", row.id), TEXT(""), 64);
        // A missing key re-applies the stored value. Text that is no number parses to 0.
        float value = text.empty() ? GetStoredEffectParamValue(row.id) : static_cast<float>(ParseNumber(text));
        SetEffectParam(row.id, value);
    }
    return true;
}

bool DeleteEffectPreset(const WString& name)
{
    // An empty name changes nothing.
    if (name.empty()) return false;
    // A name that cannot be a section name (one written into the list by hand) has no
    // section to delete; it only leaves the list.
    if (IsUsablePresetName(name))
        WritePrivateProfileStringW(MakePresetSectionName(name).c_str(), nullptr, nullptr, IniPath());
    std::vector<WString> names = LoadPresetNames();
    std::vector<WString> kept;
    for (const WString& known : names)
        if (known != name) kept.push_back(known);
    // Every copy of the name leaves the list. The result is false when the name was not listed,
    // even though its section may already have been deleted.
    if (kept.size() == names.size()) return false;
    SavePresetNames(kept);
    return true;
}
