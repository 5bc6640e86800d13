// The Options dialog's field checks and list-item lookups.
#include "window/options/field_checks.h"
#include "base/portable.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

// Checks the Options dialog's text fields and maps stored settings to list positions. Each number
// field has a rule giving its range, whether an empty field reads as zero or as "keep the old
// value" (nullopt), and whether a fraction is allowed. CheckNumberField trims spaces and tabs and
// accepts only a plain number before converting and range-checking it. The rewind field has its
// own whole-number check. The index helpers look a value up in a fixed table and fall back to a
// given index.
const NumberFieldRule kEqBassRule{20, 500, EmptyField::KeepsOld, true};
const NumberFieldRule kEqMidRule{200, 5000, EmptyField::KeepsOld, true};
const NumberFieldRule kEqTrebleRule{2000, 20000, EmptyField::KeepsOld, true};
const NumberFieldRule kSequenceRule{0, 200, EmptyField::IsZero, false};
const NumberFieldRule kSeekWindowRule{0, 100, EmptyField::IsZero, false};
const NumberFieldRule kOverlapRule{0, 50, EmptyField::IsZero, false};
const NumberFieldRule kTonalityRule{0, 20000, EmptyField::IsZero, false};
const NumberFieldRule kMaxVoicesRule{1, 1000, EmptyField::KeepsOld, false};
const NumberFieldRule kFilterLengthRule{8, 128, EmptyField::KeepsOld, false};

const int kVolumeStepPercents[7] = {1, 2, 5, 10, 15, 20, 25};

namespace {

std::string Trimmed(const std::string& text)
{
    size_t from = text.find_first_not_of(" \t");
    if (from == std::string::npos) return std::string();
    size_t to = text.find_last_not_of(" \t");
    return text.substr(from, to - from + 1);
}

// An optional minus, digits, and with `fractions` one '.' followed by digits:
// nothing else (no exponents, hexadecimal, "inf" or "nan").
bool IsPlainNumber(const std::string& text, bool fractions)
{
    // Callers pass trimmed, non-empty text, so text[0] exists; a lone "-" has no digits and fails.
    size_t i = text[0] == '-' ? 1 : 0;
    size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && fractions && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // ".5" passes, while "5." and "-" fail.
    return digits > 0 && text.back() != '.';
}

}  // namespace

std::optional<double> CheckNumberField(const std::string& text, const NumberFieldRule& rule)
{
    std::string t = Trimmed(text);
    if (t.empty()) return rule.empty == EmptyField::IsZero ? std::optional<double>(0.0) : std::nullopt;
    if (!IsPlainNumber(t, rule.fractions)) return std::nullopt;
    double value = StrtodC(t.c_str(), nullptr);
    // Range example: "600" in the bass field exceeds 500 and is refused.
    if (!std::isfinite(value) || value < rule.min || value > rule.max) return std::nullopt;
    return value;
}

std::optional<int> CheckRewindField(const std::string& text)
{
    std::string t = Trimmed(text);
    if (t.empty()) return 0;
    if (t.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    // More digits than INT_MAX has is too large; no overflow on the way.
    t.erase(0, std::min(t.find_first_not_of('0'), t.size() - 1));
    // A value too large reads as 0, not as an error: "99999999999" has 11 digits, and "4294967295"
    // fits in 10 but exceeds INT_MAX.
    if (t.size() > 10) return 0;
    long long value = std::strtoll(t.c_str(), nullptr, 10);
    return value > INT_MAX ? 0 : static_cast<int>(value);
}

int IndexOfValue(const int* values, int count, int value, int fallback)
{
    for (int i = 0; i < count; ++i)
        if (values[i] == value) return i;
    return fallback;
}

int VolumeStepIndex(float step)
{
    // A step of 0.05 rounds to 5 and gives index 2; a step missing from the table selects index 1,
    // which is 2%.
    int percent = static_cast<int>(std::lround(step * 100.0f));
    return IndexOfValue(kVolumeStepPercents, 7, percent, 1);
}

int KeepOrFirstEnabled(int current, const bool* enabled, int count)
{
    // If no entry is enabled, current comes back unchanged, even when it is out of range.
    if (current >= 0 && current < count && enabled[current]) return current;
    for (int i = 0; i < count; ++i)
        if (enabled[i]) return i;
    return current;
}
