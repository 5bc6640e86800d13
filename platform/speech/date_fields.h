// The fields of a date and time picker (month, day and year; hour, minute, second and
// AM/PM) as its format lays them out, for reading the field Left and Right reach and
// the new value Up and Down give it.
#pragma once
#include "platform/paths.h"
#include "platform/speech/reader_words.h"
#include <vector>

struct DateField {
    ReaderWord word;
    WString picture;   // its part of the format ("M", "dd", "yyyy", "h", "tt"...)
    bool time;         // formatted as a time (else as a date)
};

// The picker's format, from its style as the picker itself chooses it.
WString DatePickerFormat(HWND picker);
// The fields of a format, in order, its literal text left out.
std::vector<DateField> DateFieldsOf(const WString& format);
// The field's text for a time ("12", "December", "PM").
WString DateFieldText(const DateField& field, const SYSTEMTIME& time);
// The field whose text differs between the two times (-1 for none); `hint` first.
int ChangedDateField(const std::vector<DateField>& fields, const SYSTEMTIME& before, const SYSTEMTIME& after,
                     int hint);
// The field Left or Right moves to from `field` (-1: none selected), as the picker moves:
// Right from none or the last goes to the first, Left from the first to none.
int NextDateField(int field, int count, bool right);
