// The effects engine's state: every parameter value, the group flags, the reverb
// algorithm and the current parameter; setting a value with clamping; the
// [DSPParams] keys of the settings file.
#include "playback/effects/effects.h"
#include "playback/effects/effects_chain.h"
#include "playback/effects/effects_state.h"
#include "playback/player.h"
#include "base/settings.h"
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace {
// Read by the DSP callbacks on the mixing thread: one whole aligned word each.
std::atomic<float> g_effectParamValues[kEffectParamCount];
std::atomic<bool> g_effectGroupEnabled[kEffectGroupCount];
int g_currentEffectParam = 0;

const WCHAR kDspParamsSection[] = TEXT("DSPParams");
}

float EffectParamValueForDsp(int id)
{
    return g_effectParamValues[id].load(std::memory_order_relaxed);
}

void ClearEffectGroupFlag(int group)
{
    if (group >= 0 && group < kEffectGroupCount)
        g_effectGroupEnabled[group].store(false, std::memory_order_relaxed);
}

void InitEffectDefaults()
{
    for (const EffectParamInfo& row : g_effectParamTable)
        g_effectParamValues[row.id].store(row.defaultValue, std::memory_order_relaxed);
    g_currentEffectParam = 0;
}

const EffectParamInfo* FindEffectParamInfo(int id)
{
    for (const EffectParamInfo& row : g_effectParamTable)
        if (row.id == id) return &row;
    return nullptr;
}

float EffectParamMax(int id)
{
    const EffectParamInfo* row = FindEffectParamInfo(id);
    if (!row) return 0.0f;
    if (id == EFFECT_VOLUME) return g_settings.allowAmplify ? 4.0f : 1.0f;
    return row->max;
}

void SetEffectParam(int id, float value)
{
    const EffectParamInfo* row = FindEffectParamInfo(id);
    if (!row) return;
    // A value that is not a number (a damaged preset, say) would silence the DSPs for good.
    if (std::isnan(value)) value = row->defaultValue;
    float hi = EffectParamMax(id);
    if (value < row->min) value = row->min;
    if (value > hi) value = hi;
    g_effectParamValues[id].store(value, std::memory_order_relaxed);

    bool stream = g_player.outputStream != 0;
    switch (id) {
    case EFFECT_VOLUME:
        g_settings.volume = value;
        if (stream) ApplyLegacyVolume();
        break;   // otherwise the volume DSP picks the value up by itself
    case EFFECT_PITCH:
        g_settings.pitch = value;
        if (stream) ApplyPitchToStream(value);
        break;
    case EFFECT_TEMPO:
        g_settings.tempo = value;
        if (stream && !g_player.isLive) ApplyTempoToStream(value);
        break;
    case EFFECT_RATE:
        g_settings.rate = value;
        if (stream && !g_player.isLive) ApplyRateToStream(value);
        break;
    case EFFECT_3D_MODE:
        ApplySpatialMode(value >= 0.5f);
        break;
    case EFFECT_3D_REAR_SPEAKER:
        ApplySpatialRearSpeaker(value >= 0.5f);
        break;
    default:
        if (id <= EFFECT_COMP_GAIN && stream) UpdateAttachedEffectParams(id);
        break;   // 26 to 32 and 35 to 37: the DSPs read the stored value on every block
    }
}

float GetEffectParamValue(int id)
{
    switch (id) {
    case EFFECT_VOLUME: return g_settings.volume;
    case EFFECT_PITCH: return g_settings.pitch;
    case EFFECT_TEMPO: return g_settings.tempo;
    case EFFECT_RATE: return g_settings.rate;
    default:
        if (id > EFFECT_RATE && id < kEffectParamCount)
            return g_effectParamValues[id].load(std::memory_order_relaxed);
        return 0.0f;
    }
}

float GetStoredEffectParamValue(int id)
{
    if (id < 0 || id >= kEffectParamCount) return 0.0f;
    return g_effectParamValues[id].load(std::memory_order_relaxed);
}

void SetEffectGroupEnabled(int group, bool enabled)
{
    if (group < 0 || group >= kEffectGroupCount) return;
    bool was = g_effectGroupEnabled[group].exchange(enabled, std::memory_order_relaxed);
    if (g_player.outputStream == 0) return;
    if (!was && enabled) ApplyEffectsToChannel();
    else if (was && !enabled) RemoveGroupEffects(group);
}

bool IsEffectGroupActive(int group)
{
    if (group == EFFECT_GROUP_REVERB) return g_settings.reverbAlgorithm > 0;
    if (group > 0 && group < kEffectGroupCount) return g_effectGroupEnabled[group].load(std::memory_order_relaxed);
    return false;
}

bool GetEffectGroupFlag(int group)
{
    if (group < 0 || group >= kEffectGroupCount) return false;
    return g_effectGroupEnabled[group].load(std::memory_order_relaxed);
}

void SetReverbAlgorithm(int algorithm)
{
    if (algorithm < 0 || algorithm > REVERB_I3DL2) return;
    bool stream = g_player.outputStream != 0;
    if (stream) RemoveGroupEffects(EFFECT_GROUP_REVERB);
    g_settings.reverbAlgorithm = algorithm;
    if (algorithm > 0 && stream) ApplyEffectsToChannel();
}

int GetReverbAlgorithm() { return g_settings.reverbAlgorithm; }

int GetCurrentEffectParam() { return g_currentEffectParam; }
void SetCurrentEffectParam(int id) { g_currentEffectParam = id; }

WString FormatEffectParamSetting(int id)
{
    return WStrPrintf(id == EFFECT_DX8_HF_RATIO ? "%.3f" : "%.2f", static_cast<double>(GetEffectParamValue(id)));
}

float ParseEffectParamSetting(int id, const WString& text)
{
    // An empty value stands for the default; any other is read as a number (0 when it
    // holds none), which SetEffectParam then holds to the parameter's range.
    const EffectParamInfo* row = FindEffectParamInfo(id);
    if (text.empty()) return row ? row->defaultValue : 0.0f;
    return SettingFloat(text);
}

void LoadEffectParamsFromSettings()
{
    for (int id = EFFECT_REVERB_MIX; id < kEffectParamCount; ++id) {
        const EffectParamInfo* row = FindEffectParamInfo(id);
        WString key = Utf8ToWide(row->settingsKey);
        WString text = IniReadString(kDspParamsSection, key.c_str(), TEXT(""), 32);
        SetEffectParam(id, ParseEffectParamSetting(id, text));
    }
}

void SaveEffectParamsToSettings()
{
    std::vector<std::pair<WString, WString>> keys;
    for (int id = EFFECT_REVERB_MIX; id < kEffectParamCount; ++id)
        keys.emplace_back(Utf8ToWide(FindEffectParamInfo(id)->settingsKey), FormatEffectParamSetting(id));
    IniWriteKeys(kDspParamsSection, keys);
}
