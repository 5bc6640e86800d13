// Named effect presets: listing, loading and deleting. Stand-ins for now: they do nothing and give empty results.
#include "playback/effect_presets.h"

std::vector<WString> LoadPresetNames() { return {}; }
bool LoadEffectPreset(const WString&) { return false; }
bool DeleteEffectPreset(const WString&) { return false; }
