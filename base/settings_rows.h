// The keys of the settings file as data: one row per key (section, key, field of
// AppSettings, kind, default, range or correction, save format). The rows give
// AppSettings its defaults and drive LoadSettings, LoadDspEffectsAndRecentFiles
// and SaveSettings, in their order.
#pragma once
#include "base/ini_text.h"
#include "base/settings.h"
#include <vector>

enum class SettingKind {
    Bool,             // read as an integer, anything but 0 is true; saved "1"/"0"
    Int,              // saved "%d"
    Percent,          // a fraction held, a whole percentage stored (x 100 + 0.5, truncated)
    Float,            // read as text, the number it starts with; saved with `format`
    String,           // at most chars - 1 characters, saved as it is
    ImpulseResponse,  // a String, the convolution reverb's impulse file, opened once read
    YtdlpPath,        // looked for anew at every start; saved as the path in use
    ApiKey,           // stored protected for the user; plain text typed in is taken and protected
    VideoMode,        // the YouTube component's video mode
    Language,         // narrow text; empty gives the detected interface language
    EffectGroup,      // [DSPEffects] flag of effect group `index`; group 0 saves whether a reverb is chosen
    EffectParam,      // [DSPParams] value of effect parameter `index`, through the effects engine
    RecentFiles,      // the whole [RecentFiles] section, "File0" .. "File9"
};

enum class SettingCheck {
    None,
    Clamp,                 // held to min .. max
    ResetOutside,          // outside min .. max gives the default
    VolumeRange,           // held to 0 .. 4 with AllowAmplify on, else 0 .. 1
    EnabledSeekStep,       // an unknown or disabled row becomes the first enabled [Movement] row
    EnabledStreamEffect,   // an unknown or disabled entry becomes the first enabled stream effect
};

// A number field of AppSettings read and written as a double (bools as 0 and 1).
struct NumberField {
    double (*get)(const AppSettings&);
    void (*set)(AppSettings&, double);
};
// A text field of AppSettings.
using TextField = WString& (*)(AppSettings&);

struct SettingRow {
    WString section;
    WString key;
    SettingKind kind;
    NumberField number;          // Bool, Int, Percent, Float
    TextField text;              // String, ImpulseResponse
    double defaultNumber;        // as held in memory (a fraction for Percent)
    const WCHAR* defaultText;    // String
    SettingCheck check;
    double min, max;             // of the value as held in memory
    const char* format;          // Float
    size_t chars;                // String, Float, Language: the read buffer
    int index;                   // EffectGroup, EffectParam
    bool atWindow;               // read by LoadDspEffectsAndRecentFiles, once the effects engine exists
};

// Every row, in the order the keys are read and saved.
const std::vector<SettingRow>& SettingRows();

// The defaults of every field that has a row.
void ApplySettingDefaults(AppSettings& settings);
// Reads the rows loaded at start-up (atWindow false) or in the window's creation
// (atWindow true) from the text into g_settings and the components. A plain API key
// is stored protected in the text at once.
void LoadSettingRows(IniText& ini, bool atWindow);
// Writes every row's value into the text.
void SaveSettingRows(IniText& ini);
