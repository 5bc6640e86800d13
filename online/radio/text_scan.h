// The radio code's query encoder and its substring scanners for JSON and XML answers:
// fixed, case-sensitive matching on UTF-16 text, bounded by the input, no decoding.
#pragma once
#include "app/text.h"

struct TextSpan {
    size_t start = 0;
    size_t end = 0;   // one past the last character
};

// Letters, digits and "-._~" stay, a space becomes '+', anything else its UTF-8 bytes as %XX.
WString UrlEncodeQuery(const WString& value);

// The string after "key":" up to the next quote not preceded by a backslash (or the end).
WString JsonGetString(const WString& json, const WString& key);
// After "key": and blanks: a quoted string as above, or a bare token up to ',', '}' or ']'.
WString JsonGetValue(const WString& json, const WString& key);
// After "key": and blanks: a decimal integer with an optional sign, 0 when there is none.
int JsonGetInt(const WString& json, const WString& key);
// The next balanced {...} at or after `from` (braces inside strings do not count);
// false when there is none or it never closes.
bool NextJsonObject(const WString& text, size_t from, TextSpan& object);
// The [...] that opens at the first '[' at or after `from`, to its match or the end.
bool JsonArrayAfter(const WString& text, size_t from, WString& array);
// The value of name="..." in an element, empty when absent or unclosed.
WString XmlGetAttribute(const WString& element, const WString& name);
