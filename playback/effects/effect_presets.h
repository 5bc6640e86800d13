// Named effect presets: listing, saving, loading and deleting.
#pragma once
#include "app/text.h"
#include <vector>

std::vector<WString> LoadPresetNames();
void SavePresetNames(const std::vector<WString>& names);
WString MakePresetSectionName(const WString& name);   // "Preset_" + name
// False for an empty name and for one holding ']' or a line break, which would
// make a section the settings file cannot read back.
bool IsUsablePresetName(const WString& name);
bool SaveEffectPreset(const WString& name);
bool LoadEffectPreset(const WString& name);
bool DeleteEffectPreset(const WString& name);
