// Named effect presets: listing, loading and deleting.
#pragma once
#include "app/text.h"
#include <vector>

std::vector<WString> LoadPresetNames();
bool LoadEffectPreset(const WString& name);
bool DeleteEffectPreset(const WString& name);
