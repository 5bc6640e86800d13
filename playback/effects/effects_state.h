// What the effects engine's chain and DSP files read of its state: single values
// and flags, safe to read from the mixing thread.
#pragma once

float EffectParamValueForDsp(int id);   // the stored value of ids 4 to 37
void ClearEffectGroupFlag(int group);   // the 3D engine failing to start or crashing
