// The query encoder and the JSON and XML substring scanners. Every loop moves forward
// through its input and ends at its end, whatever the input holds.
#include "online/radio/text_scan.h"

namespace {

const WCHAR kQuote = '"';

// The position just after "key": (no blanks around the colon), or npos.
size_t AfterKeyColon(const WString& json, const WString& key)
{
    WString pattern;
    pattern.reserve(key.size() + 3);
    pattern += kQuote;
    pattern += key;
    pattern += kQuote;
    pattern += ':';
    size_t at = json.find(pattern);
    return at == WString::npos ? at : at + pattern.size();
}

// The string whose first character is at `start`, up to the next quote that no backslash
// escapes, or the end of the text, with its escapes undone: what a station is called and
// where it plays, as the directory meant them.
WString StringFrom(const WString& json, size_t start) { return JsonUnescape(json, start, JsonStringEnd(json, start)); }

size_t SkipBlanks(const WString& text, size_t at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    return at;
}

// From the opening character at `open`, the position just after its match, or npos
// when the text ends first. Quotes flip the in-string state; inside a string a backslash
// escapes the character after it (so "C:\\" ends at its last quote).
size_t MatchingEnd(const WString& text, size_t open, WCHAR opener, WCHAR closer)
{
    size_t depth = 1;
    bool inString = false;
    for (size_t i = open + 1; i < text.size(); ++i) {
        WCHAR c = text[i];
        if (c == kQuote) {
            inString = !inString;
        } else if (inString) {
            if (c == '\\') ++i;
        } else {
            if (c == opener) ++depth;
            else if (c == closer && --depth == 0) return i + 1;
        }
    }
    return WString::npos;
}

void AppendPercent(WString& out, unsigned byte)
{
    static const char hex[] = "0123456789ABCDEF";
    out += '%';
    out += static_cast<WCHAR>(hex[(byte >> 4) & 15]);
    out += static_cast<WCHAR>(hex[byte & 15]);
}

}  // namespace

WString UrlEncodeQuery(const WString& value)
{
    WString out;
    for (size_t i = 0; i < value.size(); ++i) {
        unsigned c = value[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<WCHAR>(c);
            continue;
        }
        if (c == ' ') {
            out += '+';
            continue;
        }
        unsigned code = c;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < value.size() && value[i + 1] >= 0xDC00 && value[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((c - 0xD800) << 10) + (value[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            code = 0xFFFD;   // a lone surrogate has no UTF-8 form
        }
        if (code < 0x80) {
            AppendPercent(out, code);
        } else if (code < 0x800) {
            AppendPercent(out, 0xC0 | (code >> 6));
            AppendPercent(out, 0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            AppendPercent(out, 0xE0 | (code >> 12));
            AppendPercent(out, 0x80 | ((code >> 6) & 0x3F));
            AppendPercent(out, 0x80 | (code & 0x3F));
        } else {
            AppendPercent(out, 0xF0 | (code >> 18));
            AppendPercent(out, 0x80 | ((code >> 12) & 0x3F));
            AppendPercent(out, 0x80 | ((code >> 6) & 0x3F));
            AppendPercent(out, 0x80 | (code & 0x3F));
        }
    }
    return out;
}

WString JsonGetString(const WString& json, const WString& key)
{
    WString pattern;
    pattern += kQuote;
    pattern += key;
    pattern += kQuote;
    pattern += ':';
    pattern += kQuote;
    size_t found = json.find(pattern);
    if (found == WString::npos) return WString();
    return StringFrom(json, found + pattern.size());
}

WString JsonGetValue(const WString& json, const WString& key)
{
    size_t at = AfterKeyColon(json, key);
    if (at == WString::npos) return WString();
    at = SkipBlanks(json, at);
    if (at >= json.size()) return WString();
    if (json[at] == kQuote) return StringFrom(json, at + 1);
    size_t end = at;
    while (end < json.size() && json[end] != ',' && json[end] != '}' && json[end] != ']') ++end;
    return json.substr(at, end - at);
}

int JsonGetInt(const WString& json, const WString& key)
{
    size_t at = AfterKeyColon(json, key);
    if (at == WString::npos) return 0;
    at = SkipBlanks(json, at);
    // As the C library's conversion: leading white space, a sign, then digits.
    while (at < json.size() && (json[at] == ' ' || (json[at] >= '\t' && json[at] <= '\r'))) ++at;
    bool negative = false;
    if (at < json.size() && (json[at] == '+' || json[at] == '-')) negative = json[at++] == '-';
    long long n = 0;
    for (; at < json.size() && json[at] >= '0' && json[at] <= '9'; ++at) {
        n = n * 10 + (json[at] - '0');
        if (n > 0x80000000LL) n = 0x80000000LL;   // saturate instead of overflowing
    }
    if (negative) n = -n;
    if (n > 0x7fffffffLL) n = 0x7fffffffLL;
    return static_cast<int>(n);
}

bool NextJsonObject(const WString& text, size_t from, TextSpan& object)
{
    size_t open = text.find('{', from);
    if (open == WString::npos) return false;
    size_t end = MatchingEnd(text, open, '{', '}');
    if (end == WString::npos) return false;
    object.start = open;
    object.end = end;
    return true;
}

bool JsonArrayAfter(const WString& text, size_t from, WString& array)
{
    size_t open = text.find('[', from);
    if (open == WString::npos) return false;
    size_t end = MatchingEnd(text, open, '[', ']');
    array = text.substr(open, end == WString::npos ? WString::npos : end - open);
    return true;
}

WString XmlGetAttribute(const WString& element, const WString& name)
{
    WString pattern = name;
    pattern += '=';
    pattern += kQuote;
    size_t at = element.find(pattern);
    if (at == WString::npos) return WString();
    at += pattern.size();
    size_t end = element.find(kQuote, at);
    if (end == WString::npos) return WString();
    return element.substr(at, end - at);
}

void ReplaceChained(WString& s, const WCHAR* from, WCHAR to)
{
    size_t length = 0;
    while (from[length]) ++length;
    size_t i = s.find(from, 0, length);
    if (i == WString::npos) return;
    WString out;
    out.reserve(s.size());
    out.append(s, 0, i);
    while (i < s.size()) {
        if (i + length <= s.size() && s.compare(i, length, from, length) == 0) {
            i += length - 1;
            s[i] = to;   // the produced character is scanned again
            if (to != from[0]) {
                out.push_back(to);
                ++i;
            }
            continue;
        }
        size_t next = s.find(from[0], i + 1);
        if (next == WString::npos) next = s.size();
        AppendRun(out, s, i, next);
        i = next;
    }
    s.swap(out);
}

size_t ForwardFind::From(size_t at)
{
    if (asked_ != WString::npos && at >= asked_ && (found_ == WString::npos || at <= found_)) return found_;
    asked_ = at;
    found_ = text_.find(pattern_, at);
    return found_;
}
