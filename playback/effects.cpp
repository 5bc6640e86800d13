// Effects engine.
#include "playback/effects.h"

// Every row is value-initialised: each id, range and step is zero and each pointer is null.
const EffectParamInfo g_effectParamTable[kEffectParamCount] = {};

void InitEffectDefaults() {}
void SetEffectParam(int, float) {}
float GetEffectParamValue(int) { return 0.0f; }
void SetEffectGroupEnabled(int, bool) {}
bool IsEffectGroupActive(int) { return false; }
