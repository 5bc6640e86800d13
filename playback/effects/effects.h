// The effects engine: the 38-parameter table, the parameter state, and the
// library effects and DSPs kept attached to the played stream.
#pragma once
#include "base/text.h"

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

// Parameter ids (rows of g_effectParamTable).
enum EffectParamId {
    EFFECT_VOLUME = 0, EFFECT_PITCH, EFFECT_TEMPO, EFFECT_RATE,
    EFFECT_REVERB_MIX, EFFECT_REVERB_ROOM, EFFECT_REVERB_DAMP,
    EFFECT_DX8_REVERB_TIME, EFFECT_DX8_HF_RATIO, EFFECT_DX8_REVERB_MIX,
    EFFECT_I3DL2_ROOM, EFFECT_I3DL2_DECAY, EFFECT_I3DL2_DIFFUSION, EFFECT_I3DL2_DENSITY,
    EFFECT_ECHO_DELAY, EFFECT_ECHO_FEEDBACK, EFFECT_ECHO_MIX,
    EFFECT_EQ_PREAMP, EFFECT_EQ_BASS, EFFECT_EQ_MID, EFFECT_EQ_TREBLE,
    EFFECT_COMP_THRESHOLD, EFFECT_COMP_RATIO, EFFECT_COMP_ATTACK, EFFECT_COMP_RELEASE, EFFECT_COMP_GAIN,
    EFFECT_STEREO_WIDTH, EFFECT_CENTER_CANCEL, EFFECT_CONV_MIX, EFFECT_CONV_GAIN,
    EFFECT_3D_BLEND, EFFECT_3D_WIDTH, EFFECT_3D_ROTATION, EFFECT_3D_MODE, EFFECT_3D_REAR_SPEAKER,
    EFFECT_3D_LISTENER_X, EFFECT_3D_LISTENER_Y, EFFECT_3D_LISTENER_Z,
};

// Reverb algorithms ([Effects] ReverbAlgorithm).
enum ReverbAlgorithm { REVERB_OFF = 0, REVERB_FREEVERB = 1, REVERB_DX8 = 2, REVERB_I3DL2 = 3 };

struct EffectParamInfo {
    int id;
    const char* name;
    const char* unit;
    float min, max, step, defaultValue;
    int group;
    const char* settingsKey;   // key in [DSPParams]; null for the stream effects (kept in [Playback])
};

extern const EffectParamInfo g_effectParamTable[kEffectParamCount];

// Keys of the group flags in [DSPEffects], groups 0 to 7.
extern const char* const g_effectGroupSettingsKeys[kEffectGroupCount];

// Every value and flag to its default; the reverb algorithm is left as the settings hold it.
void InitEffectDefaults();
const EffectParamInfo* FindEffectParamInfo(int id);
// The upper bound of a row as it applies now (volume: 4 with AllowAmplify, else 1).
float EffectParamMax(int id);
void SetEffectParam(int id, float value);   // clamps to the row's range, stores and applies
float GetEffectParamValue(int id);
// The value last stored for an id (for ids 0 to 3 the value last set through
// SetEffectParam, the table default after start-up); 0 for other ids.
float GetStoredEffectParamValue(int id);
void SetEffectGroupEnabled(int group, bool enabled);
bool IsEffectGroupActive(int group);        // group 0: the reverb algorithm is above 0
bool GetEffectGroupFlag(int group);         // the stored flag itself (group 0's is kept, never used)
void SetReverbAlgorithm(int algorithm);
int GetReverbAlgorithm();
// The id the step, reset, minimum and maximum commands act on.
int GetCurrentEffectParam();
void SetCurrentEffectParam(int id);

// [DSPParams] in the settings file: the value text as saved ("%.2f", the HF ratio "%.3f"),
// and a stored text read back (empty text gives the default; text without a finite
// number gives 0, before the parameter's range is applied).
WString FormatEffectParamSetting(int id);
float ParseEffectParamSetting(int id, const WString& text);
// Ids 4 to 37 read from / written to [DSPParams] in id order, each through SetEffectParam.
void LoadEffectParamsFromSettings();
void SaveEffectParamsToSettings();

// The volume curve: the gain for a volume factor (1.0 = 100 %), 0 while muted.
inline float VolumeGain(float volume, bool muted) { return muted ? 0.0f : volume * volume; }
// With [Advanced] LegacyVolume on and an output stream, the output's VOL attribute takes
// the gain; with it off the volume DSP applies the gain by itself.
void ApplyLegacyVolume();
// After [Advanced] LegacyVolume changed from `wasOn`: the output stream moves from one
// way of applying the volume to the other (VOL back to 1 and the DSP attached, or the VOL gain).
void ApplyLegacyVolumeSwitch(bool wasOn);

// The chain on PlayerState.outputStream.
void ApplyEffectsToChannel();   // attaches every effect that is on and not yet attached
void RemoveAllEffects();        // detaches everything (before the output stream is freed)
