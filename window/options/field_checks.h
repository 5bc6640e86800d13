// The Options dialog's checks of what the user typed or chose, as plain functions:
// number fields with their ranges, and the list item a stored value selects.
#pragma once
#include <optional>
#include <string>

// What an empty number field means.
enum class EmptyField { KeepsOld, IsZero };

struct NumberFieldRule {
    double min;
    double max;          // both bounds included
    EmptyField empty;
    bool fractions;      // "12.5" is a number (else only whole numbers are)
};

extern const NumberFieldRule kEqBassRule;       // 20 .. 500 Hz
extern const NumberFieldRule kEqMidRule;        // 200 .. 5000 Hz
extern const NumberFieldRule kEqTrebleRule;     // 2000 .. 20000 Hz
extern const NumberFieldRule kSequenceRule;     // 0 .. 200 ms, empty is 0
extern const NumberFieldRule kSeekWindowRule;   // 0 .. 100 ms, empty is 0
extern const NumberFieldRule kOverlapRule;      // 0 .. 50 ms, empty is 0
extern const NumberFieldRule kTonalityRule;     // 0 .. 20000 Hz, empty is 0
extern const NumberFieldRule kMaxVoicesRule;    // 1 .. 1000
extern const NumberFieldRule kFilterLengthRule; // 8 .. 128

// The value to store for a field's text (UTF-8; blanks around it ignored), or
// nothing when the old value stays: outside the range, not a number, or empty
// when the rule says so.
std::optional<double> CheckNumberField(const std::string& text, const NumberFieldRule& rule);

// The rewind-on-pause field: an unsigned whole number of milliseconds; one that does
// not fit a signed 32-bit integer gives 0, an empty field 0; nothing when it is
// not a number (the old value stays).
std::optional<int> CheckRewindField(const std::string& text);

// The index of `value` among `values`, else `fallback`.
int IndexOfValue(const int* values, int count, int value, int fallback);

// The volume-step list's item for a stored step (a fraction): the item of its
// whole percentage, else the "2%" item.
int VolumeStepIndex(float step);
extern const int kVolumeStepPercents[7];

// The seek step or stream effect that is current after the enabled set changed:
// `current` when it is still enabled, else the first enabled one, else `current`.
int KeepOrFirstEnabled(int current, const bool* enabled, int count);
