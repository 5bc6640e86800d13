// Named effect presets: listing, saving, loading and deleting.
#pragma once
#include "base/text.h"
#include <vector>

std::vector<WString> LoadPresetNames();
// "Preset_" + the name, its '[', ']' and '=' (and a '%' before two hex digits)
// written as %XX: every name has a section of its own that reads back, and names
// that differ only in letter case, which are one name, share one.
WString MakePresetSectionName(const WString& name);
// False for an empty name and for one holding a line break, which no settings line holds.
bool IsUsablePresetName(const WString& name);
// Names equal but for letter case are one preset: saving over one rewrites its
// section and keeps its entry as it was first written, which `listedAs` receives.
bool SaveEffectPreset(const WString& name, WString* listedAs = nullptr);
bool LoadEffectPreset(const WString& name);
bool DeleteEffectPreset(const WString& name);
