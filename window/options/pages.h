// The Options dialog's pages as data: the tab names, which controls each page holds,
// and the controls bound one to one to a setting (check boxes, lists, number and
// text edits).
#pragma once
#include "window/options/field_checks.h"
#include "base/settings.h"

constexpr int kOptionsPageCount = 13;
extern const char* const kOptionsTabNames[kOptionsPageCount];   // English, translated when shown

struct OptionsPageControls {
    const int* ids;
    int count;
};
extern const OptionsPageControls kOptionsPages[kOptionsPageCount];

// A check box shown from, and stored into, one flag of the settings.
struct CheckBinding {
    int id;
    bool& (*flag)(AppSettings&);
};
extern const CheckBinding kCheckBindings[];
extern const int kCheckBindingCount;

// A drop-down list of fixed items, each standing for one value of a whole-number
// setting. Items are literal texts, or `format` applied to each value.
struct ListBinding {
    int id;
    const char* const* texts;   // null: `format` of each value
    const char* format;
    const int* values;
    int count;
    int fallback;               // the item selected for a stored value not in the list
    int& (*setting)(AppSettings&);
};
extern const ListBinding kListBindings[];
extern const int kListBindingCount;

// A number edit: shown with "%d" (whole numbers) or "%.0f", stored when its check passes.
struct NumberBinding {
    int id;
    const NumberFieldRule* rule;
    int AppSettings::*wholeField;     // one of the two is set
    float AppSettings::*floatField;
};
extern const NumberBinding kNumberBindings[];
extern const int kNumberBindingCount;

// A text edit stored as typed, up to `maxChars` characters.
struct TextBinding {
    int id;
    WString AppSettings::*field;
    int maxChars;
};
extern const TextBinding kTextBindings[];
extern const int kTextBindingCount;

// The DSP check boxes and the effect group each one switches.
struct GroupCheck {
    int id;
    int group;
};
extern const GroupCheck kGroupChecks[7];

// The remember-position list's minutes and the volume step list's texts.
extern const int kRememberMinutes[7];
extern const char* const kVolumeStepTexts[7];
