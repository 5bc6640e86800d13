// The effects engine: the 38-parameter table, the parameter state, and the
// library effects and DSPs kept attached to the played stream.
#pragma once

enum EffectGroup {
    EFFECT_GROUP_STREAM = -1,
    EFFECT_GROUP_REVERB = 0,
    EFFECT_GROUP_ECHO = 1,
    EFFECT_GROUP_EQ = 2,
    EFFECT_GROUP_COMPRESSOR = 3,
    EFFECT_GROUP_STEREO_WIDTH = 4,
    EFFECT_GROUP_CENTER_CANCEL = 5,
    EFFECT_GROUP_CONVOLUTION = 6,
    EFFECT_GROUP_SPATIAL = 7,
};
const int kEffectGroupCount = 8;
const int kEffectParamCount = 38;

struct EffectParamInfo {
    int id;
    const char* name;
    const char* unit;
    float min, max, step, defaultValue;
    int group;
    const char* settingsKey;   // key in [DSPParams]; null for the stream effects (kept in [Playback])
};

extern const EffectParamInfo g_effectParamTable[kEffectParamCount];

void InitEffectDefaults();
void SetEffectParam(int id, float value);   // clamps to the row's range and applies
float GetEffectParamValue(int id);
void SetEffectGroupEnabled(int group, bool enabled);
bool IsEffectGroupActive(int group);
