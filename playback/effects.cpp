// Effects engine.
#include "playback/effects.h"
void InitEffectDefaults() {}
