// Date and time picker fields: the locale's format split into its fields, each field's
// text, and the picker's moves between them.
#include "platform/speech/date_fields.h"
#include <commctrl.h>

namespace {

// A format letter, the word its field reads as, and whether GetTimeFormatW rather than
// GetDateFormatW formats it.
struct FieldLetter {
    WCHAR letter;
    ReaderWord word;
    bool time;
};

// Both 'h' and 'H' read as the hour; any letter not listed makes no field.
const FieldLetter kLetters[] = {
    {TEXT('y'), ReaderWord::Year, false},   {TEXT('M'), ReaderWord::Month, false},
    {TEXT('d'), ReaderWord::Day, false},    {TEXT('h'), ReaderWord::Hour, true},
    {TEXT('H'), ReaderWord::Hour, true},    {TEXT('m'), ReaderWord::Minute, true},
    {TEXT('s'), ReaderWord::Second, true},  {TEXT('t'), ReaderWord::AmPm, true},
};

// Reads the user's default locale into 128 characters; a failure leaves the text empty.
WString LocaleText(LCTYPE what)
{
    WCHAR text[128] = {0};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, what, text, 128);
    return text;
}

}  // namespace

WString DatePickerFormat(HWND picker)
{
    // The century short date shares its bits with both the long date and the time styles.
    LONG style = GetWindowLongW(picker, GWL_STYLE);
    // The masks are compared whole and in this order; with none of them set the short date is
    // used.
    if ((style & DTS_SHORTDATECENTURYFORMAT) == DTS_SHORTDATECENTURYFORMAT) return LocaleText(LOCALE_SSHORTDATE);
    if ((style & DTS_LONGDATEFORMAT) == DTS_LONGDATEFORMAT) return LocaleText(LOCALE_SLONGDATE);
    if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) return LocaleText(LOCALE_STIMEFORMAT);
    return LocaleText(LOCALE_SSHORTDATE);
}

std::vector<DateField> DateFieldsOf(const WString& format)
{
    std::vector<DateField> fields;
    // "dd/MM/yyyy" gives the fields "dd", "MM" and "yyyy"; quoted text is skipped to its closing
    // quote, or to the end when unclosed.
    for (size_t i = 0; i < format.size();) {
        if (format[i] == TEXT('\'')) {   // quoted text
            size_t end = format.find(TEXT('\''), i + 1);
            i = end == WString::npos ? format.size() : end + 1;
            continue;
        }
        size_t run = i;
        while (run < format.size() && format[run] == format[i]) ++run;
        for (const FieldLetter& l : kLetters) {
            if (l.letter != format[i]) continue;
            ReaderWord word = l.word;
            // Three or more d's ("ddd", "dddd") read as the weekday, not the day of the month.
            if (word == ReaderWord::Day && run - i >= 3) word = ReaderWord::Weekday;
            fields.push_back({word, format.substr(i, run - i), l.time});
        }
        i = run;
    }
    return fields;
}

WString DateFieldText(const DateField& field, const SYSTEMTIME& time)
{
    WCHAR text[64] = {0};
    if (field.time) GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &time, field.picture.c_str(), text, 64);
    else GetDateFormatW(LOCALE_USER_DEFAULT, 0, &time, field.picture.c_str(), text, 64);
    return text;
}

int ChangedDateField(const std::vector<DateField>& fields, const SYSTEMTIME& before, const SYSTEMTIME& after, int hint)
{
    int count = static_cast<int>(fields.size());
    // The hint, the field the arrows reached, is tried first, so that when one key changes that
    // field and rolls over another, the reached one is read; otherwise the first field that
    // differs is read.
    if (hint >= 0 && hint < count && DateFieldText(fields[hint], before) != DateFieldText(fields[hint], after))
        return hint;
    for (int i = 0; i < count; ++i)
        if (DateFieldText(fields[i], before) != DateFieldText(fields[i], after)) return i;
    return -1;
}

int NextDateField(int field, int count, bool right)
{
    if (count <= 0) return -1;
    // With 3 fields, Right from 2 gives 0 and from -1 gives 0, Left from 0 gives -1; with no
    // fields at all the result is -1.
    if (right) return (field < 0 || field + 1 >= count) ? 0 : field + 1;
    return field <= 0 ? -1 : field - 1;
}
