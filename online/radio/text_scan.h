// The radio code's query encoder and its substring scanners for JSON and XML answers:
// fixed, case-sensitive matching on UTF-16 text, bounded by the input. JSON string values
// come with their escapes undone; XML attributes as written.
#pragma once
#include "base/text.h"

struct TextSpan {
    size_t start = 0;
    size_t end = 0;   // one past the last character
};

// The first match of one pattern at or after a position, for positions asked in
// increasing order: an answer is kept while it is still the first after the position,
// so a run of searches costs one pass over the text (any order gives right answers).
class ForwardFind {
public:
    ForwardFind(const WString& text, const WString& pattern) : text_(text), pattern_(pattern) {}
    size_t From(size_t at);

private:
    const WString& text_;
    WString pattern_;
    size_t asked_ = WString::npos, found_ = WString::npos;
};

// Letters, digits and "-._~" stay, a space becomes '+', anything else its UTF-8 bytes as %XX.
WString UrlEncodeQuery(const WString& value);

// The string after "key":" up to the next quote no backslash escapes (or the end), its
// escapes undone (JsonUnescape).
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
// Appends s[from, to) to `out`: a short run character by character, which costs less
// than a general copy where references come one after another.
inline void AppendRun(WString& out, const WString& s, size_t from, size_t to)
{
    if (to - from > 16) {
        out.append(s, from, to - from);
        return;
    }
    for (; from < to; ++from) out.push_back(s[from]);
}
// Every `from` becomes the one character `to`, left to right in one pass; the character
// produced is scanned again, so "&amp;amp;" ends as "&".
void ReplaceChained(WString& s, const WCHAR* from, WCHAR to);
// The value of name="..." in an element, empty when absent or unclosed.
WString XmlGetAttribute(const WString& element, const WString& name);
