// The effect keys: choosing the current parameter among those in reach, stepping
// it, resetting it or setting it to a limit, switching stream effects and effect
// groups, and the spoken words of each.
#include "playback/effects/effect_commands.h"
#include "playback/effects/effects.h"
#include "playback/player.h"
#include "base/l10n.h"
#include "base/settings.h"
#include "base/speech_queue.h"
#include <cstdio>

namespace {

// In the semitone rate mode each step multiplies or divides the rate by this, so twelve steps up
// roughly double it: rate 1.0 becomes 1.0595 after one step.
const float kSemitoneFactor = 1.0594631f;

// The reverb algorithm's own ids, by algorithm 1 to 3.
struct IdRange {
    // Inclusive bounds, since InReach tests first <= id <= last, so each algorithm's ids must lie
    // next to each other in the id order.
    int first, last;
};
// Indexed by algorithm minus 1, so the rows follow the algorithms in the order kReverbNames lists
// them after Off.
const IdRange kReverbIds[] = {{EFFECT_REVERB_MIX, EFFECT_REVERB_DAMP},
                              {EFFECT_DX8_REVERB_TIME, EFFECT_DX8_REVERB_MIX},
                              {EFFECT_I3DL2_ROOM, EFFECT_I3DL2_DENSITY}};

// Indexed by the algorithm value itself, 0 to 3, which ToggleEffectGroup cycles through.
const char* const kReverbNames[] = {"Off", "Freeverb", "DX8 Reverb", "I3DL2 Reverb"};
// Groups 1 to 7, in group order.
const char* const kGroupNames[] = {"Echo", "EQ", "Compressor", "Stereo Width", "Center Cancel", "Convolution", "3D Audio"};
const char* const kStreamEffectNames[kStreamEffectCount] = {"Volume", "Pitch", "Tempo", "Rate"};

// A stream row counts when its effect is switched on, its id doubling as the index into
// streamEffectEnabled. A reverb row counts only inside the selected algorithm's id range, and any
// other row when its group is active.
bool InReach(const EffectParamInfo& row)
{
    if (row.group == EFFECT_GROUP_STREAM) return g_settings.streamEffectEnabled[row.id];
    if (row.group == EFFECT_GROUP_REVERB) {
        int algorithm = GetReverbAlgorithm();
        // Off, or any value outside 1 to 3, leaves no reverb row in reach and keeps kReverbIds
        // from being read past its ends.
        if (algorithm < REVERB_FREEVERB || algorithm > REVERB_I3DL2) return false;
        const IdRange& ids = kReverbIds[algorithm - 1];
        return row.id >= ids.first && row.id <= ids.last;
    }
    return IsEffectGroupActive(row.group);
}

// Index of the current id in `ids`, or -1.
int IndexOfCurrent(const std::vector<int>& ids)
{
    int current = GetCurrentEffectParam();
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == current) return static_cast<int>(i);
    return -1;
}

// The id the step, reset and limit commands act on: the current one when it is in
// reach, else the first in reach (which becomes current); -1 when none is.
int ResolveCurrentParam()
{
    std::vector<int> ids = BuildActiveEffectParamList();
    if (ids.empty()) return -1;
    // A current id that has left reach, say because its group was switched off, is replaced by the
    // first one in reach, so step, reset and limit never act on a hidden parameter.
    if (IndexOfCurrent(ids) < 0) SetCurrentEffectParam(ids[0]);
    return GetCurrentEffectParam();
}

bool RefusedOnLiveStream(int id)
{
    // Tempo and rate are refused on a live stream with a spoken reason; true tells the caller to
    // stop.
    if ((id == EFFECT_TEMPO || id == EFFECT_RATE) && g_player.isLive) {
        Speak(TranslateUtf8("Not available for live streams"), true);
        return true;
    }
    return false;
}

void SetAndAnnounce(int id, float value)
{
    SetEffectParam(id, value);
    // Speaks the current parameter, which ResolveCurrentParam has just made equal to id.
    AnnounceCurrentEffectParam();
}

enum class Limit { Default, Min, Max };

void SetCurrentToLimit(Limit limit)
{
    int id = ResolveCurrentParam();
    if (id < 0 || RefusedOnLiveStream(id)) return;
    const EffectParamInfo* row = FindEffectParamInfo(id);
    // The maximum comes from EffectParamMax rather than row->max, matching the clamp in
    // SteppedEffectValue; default and minimum come straight from the table row.
    float value = limit == Limit::Default ? row->defaultValue : limit == Limit::Min ? row->min : EffectParamMax(id);
    SetAndAnnounce(id, value);
}

}  // namespace

std::vector<int> BuildActiveEffectParamList()
{
    std::vector<int> ids;
    for (const EffectParamInfo& row : g_effectParamTable)
        if (InReach(row)) ids.push_back(row.id);
    return ids;
}

std::string FormatEffectAnnouncement(int id, float value)
{
    const EffectParamInfo* row = FindEffectParamInfo(id);
    if (!row) return std::string();
    char text[64];
    double v = static_cast<double>(value);
    switch (id) {
    case EFFECT_VOLUME:
        // The volume is spoken as a whole percent, rounded to nearest: 0.755 gives 75.5 + 0.5 =
        // 76.
        snprintf(text, sizeof text, "%s %d%s", row->name, static_cast<int>(v * 100.0 + 0.5), row->unit);
        break;
    case EFFECT_PITCH:
    case EFFECT_EQ_BASS:
    case EFFECT_EQ_MID:
    case EFFECT_EQ_TREBLE:
        // The sign is always printed, so pitch 3 reads "+3" and 0 reads "+0".
        snprintf(text, sizeof text, "%s %+.0f%s", row->name, v, row->unit);
        break;
    case EFFECT_RATE:
        snprintf(text, sizeof text, "%s %.2f%s", row->name, v, row->unit);
        break;
    case EFFECT_3D_MODE:
        // These two-state switches are stored as floats; 0.5 or more counts as the second state.
        snprintf(text, sizeof text, "3D Mode: %s", value >= 0.5f ? "5.1 Surround" : "Binaural");
        break;
    case EFFECT_3D_REAR_SPEAKER:
        snprintf(text, sizeof text, "3D Rear Speaker: %s", value >= 0.5f ? "On" : "Off");
        break;
    default:
        snprintf(text, sizeof text, "%s %.0f%s", row->name, v, row->unit);
        break;
    }
    // snprintf cuts longer text at 63 characters, so the buffer always ends in a terminator.
    return text;
}

float SteppedEffectValue(int id, float value, int direction)
{
    const EffectParamInfo* row = FindEffectParamInfo(id);
    if (!row) return value;
    float hi = EffectParamMax(id);
    // In the multiplicative rate mode the result is clamped to row->max, not EffectParamMax.
    if (id == EFFECT_RATE && g_settings.rateStepMode == 1) {
        float v = direction > 0 ? value * kSemitoneFactor : value / kSemitoneFactor;
        return v < row->min ? row->min : v > row->max ? row->max : v;
    }
    // Only the volume takes its step from the settings; every other id uses the table's step.
    float step = id == EFFECT_VOLUME ? g_settings.volumeStep : row->step;
    float v = value + static_cast<float>(direction) * step;
    // The rotation wraps by its full span instead of stopping, so with a range of 0 to 360,
    // stepping to 370 gives 10.
    if (id == EFFECT_3D_ROTATION) {
        float turn = row->max - row->min;
        while (v > row->max) v -= turn;
        while (v < row->min) v += turn;
        return v;
    }
    // The cycle is the span plus one step, so stepping past the last state lands on the first:
    // with min 0, max 1 and step 1, 2 becomes 0 and -1 becomes 1.
    if (id == EFFECT_3D_MODE || id == EFFECT_3D_REAR_SPEAKER) {
        float cycle = row->max - row->min + row->step;
        while (v > row->max) v -= cycle;
        while (v < row->min) v += cycle;
        return v;
    }
    return v < row->min ? row->min : v > hi ? hi : v;
}

void AnnounceCurrentEffectParam()
{
    // With speakEffect off, selecting or stepping a parameter is silent.
    if (!g_settings.speakEffect) return;
    int id = GetCurrentEffectParam();
    if (!FindEffectParamInfo(id)) return;
    Speak(FormatEffectAnnouncement(id, GetEffectParamValue(id)), true);
}

void SelectEffectParam(int direction)
{
    std::vector<int> ids = BuildActiveEffectParamList();
    if (ids.empty()) {
        Speak(TranslateUtf8("No parameters available"), true);
        return;
    }
    // A current id out of reach makes the selection land on the first id without stepping.
    // Otherwise it moves by direction and stops at either end rather than wrapping.
    int at = IndexOfCurrent(ids);
    if (at < 0) {
        at = 0;
    } else {
        at += direction;
        if (at < 0) at = 0;
        if (at >= static_cast<int>(ids.size())) at = static_cast<int>(ids.size()) - 1;
    }
    SetCurrentEffectParam(ids[static_cast<size_t>(at)]);
    AnnounceCurrentEffectParam();
}

void AdjustCurrentEffectParam(int direction)
{
    int id = ResolveCurrentParam();
    if (id < 0 || RefusedOnLiveStream(id)) return;
    SetAndAnnounce(id, SteppedEffectValue(id, GetEffectParamValue(id), direction));
}

void ResetCurrentEffectParam() { SetCurrentToLimit(Limit::Default); }
void SetCurrentEffectParamToMin() { SetCurrentToLimit(Limit::Min); }
void SetCurrentEffectParamToMax() { SetCurrentToLimit(Limit::Max); }

void ToggleStreamEffect(int index)
{
    if (index < 0 || index >= kStreamEffectCount) return;
    bool on = !g_settings.streamEffectEnabled[index];
    g_settings.streamEffectEnabled[index] = on;
    Speak(std::string(kStreamEffectNames[index]) + (on ? " enabled" : " disabled"), true);
}

void ToggleEffectGroup(int group)
{
    if (group < 0 || group >= kEffectGroupCount) return;
    if (group == EFFECT_GROUP_REVERB) {
        // Off, then the three algorithms, then back to off.
        int next = (GetReverbAlgorithm() + 1) % 4;
        SetReverbAlgorithm(next);
        Speak(std::string("Reverb: ") + kReverbNames[next], true);
        return;
    }
    // The state asked for is the one spoken, even when the 3D engine then fails to start.
    bool on = !GetEffectGroupFlag(group);
    SetEffectGroupEnabled(group, on);
    // kGroupNames starts at group 1, hence group - 1; group 0, the reverb, returned above.
    Speak(std::string(kGroupNames[group - 1]) + (on ? " enabled" : " disabled"), true);
}
