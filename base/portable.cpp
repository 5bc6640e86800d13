// The "C"-locale number parse and the local-time conversion, in their Windows
// and POSIX forms.
#include "base/portable.h"
#include <cstdlib>
#include <locale.h>


double StrtodC(const char* text, char** end)
{
#if defined(_WIN32) && !defined(__WINE__)
    static _locale_t cLocale = _create_locale(LC_ALL, "C");
    return cLocale ? _strtod_l(text, end, cLocale) : strtod(text, end);
#else
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return cLocale ? strtod_l(text, end, cLocale) : strtod(text, end);
#endif
}

bool LocalTime(time_t t, struct tm& out)
{
#if defined(_WIN32) && !defined(__WINE__)
    return localtime_s(&out, &t) == 0;
#else
    return localtime_r(&t, &out) != nullptr;
#endif
}
