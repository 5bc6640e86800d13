// The effect keys: choosing, adjusting and toggling effects, with their announcements. Stand-ins for now: they do nothing and give empty results.
#include "playback/effect_commands.h"

void SelectEffectParam(int) {}
void AdjustCurrentEffectParam(int) {}
void ResetCurrentEffectParam() {}
void SetCurrentEffectParamToMin() {}
void SetCurrentEffectParamToMax() {}
void ToggleStreamEffect(int) {}
void ToggleEffectGroup(int) {}
