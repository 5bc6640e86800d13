// The effects engine: parameter table, state and the DSP chain.
#pragma once
void InitEffectDefaults();
