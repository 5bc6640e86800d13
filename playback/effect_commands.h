// The effect keys: choosing, adjusting and toggling effects, with their announcements.
#pragma once
#include <windows.h>

void SelectEffectParam(int direction);
void AdjustCurrentEffectParam(int direction);
void ResetCurrentEffectParam();
void SetCurrentEffectParamToMin();
void SetCurrentEffectParamToMax();
void ToggleStreamEffect(int index);   // 0 volume, 1 pitch, 2 tempo, 3 rate
void ToggleEffectGroup(int group);
