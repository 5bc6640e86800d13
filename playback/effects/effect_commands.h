// The effect keys: choosing, adjusting and toggling effects, with their announcements.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

void SelectEffectParam(int direction);
void AdjustCurrentEffectParam(int direction);
void ResetCurrentEffectParam();
void SetCurrentEffectParamToMin();
void SetCurrentEffectParamToMax();
void ToggleStreamEffect(int index);   // 0 volume, 1 pitch, 2 tempo, 3 rate
void ToggleEffectGroup(int group);    // 0 cycles the reverb algorithm
void AnnounceCurrentEffectParam();

// The ids the keyboard can reach now, in table order.
std::vector<int> BuildActiveEffectParamList();
// The spoken text of a parameter at a value (at most 63 characters).
std::string FormatEffectAnnouncement(int id, float value);
// The value one step up (+1) or down (-1) from `value`: clamped, or wrapped for the
// 3D rotation, or cycled for the 3D mode and rear speaker.
float SteppedEffectValue(int id, float value, int direction);
