// UTF-8/UTF-16 conversion (over platform/paths), JSON string escapes, clock time, file
// names and number formatting.
#include "base/text.h"
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

WString Utf8ToWide(const char* utf8) { return Utf16Of(utf8); }

WString Utf8ToWide(const std::string& utf8) { return Utf16Of(utf8.c_str()); }

std::string WideToUtf8(const WCHAR* wide) { return Utf8Of(wide); }

std::string WideToUtf8(const WString& wide) { return Utf8Of(wide.c_str()); }

namespace {

// Returns -1 for anything but an ASCII hex digit, which makes EscapedUnit reject the escape.
int HexDigit(WCHAR c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four hex digits of a \u escape at text[at] (the backslash) ending before `to`, or -1.
int EscapedUnit(const WString& text, size_t at, size_t to)
{
    if (at + 6 > to || text[at] != '\\' || text[at + 1] != 'u') return -1;
    int unit = 0;
    for (size_t k = at + 2; k < at + 6; ++k) {
        int digit = HexDigit(text[k]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

}  // namespace

WString JsonUnescape(const WString& text, size_t from, size_t to)
{
    // `to` is held to the text's size; an empty or reversed range gives empty text.
    if (to > text.size()) to = text.size();
    if (from >= to) return WString();
    const WCHAR* base = text.data();
    // The next backslash before `to`, or `to`: the runs between escapes are copied whole.
    auto nextEscape = [&](size_t at) {
        const WCHAR* found = std::char_traits<WCHAR>::find(base + at, to - at, '\\');
        return found ? static_cast<size_t>(found - base) : to;
    };
    size_t escape = nextEscape(from);
    if (escape == to) return text.substr(from, to - from);   // most values hold no escape
    WString out;
    out.reserve(to - from);
    out.append(text, from, escape - from);
    for (size_t i = escape; i < to;) {
        if (i + 1 == to) {   // a backslash that ends the value stays
            out += text[i];
            break;
        }
        WCHAR next = text[i + 1];
        int unit = EscapedUnit(text, i, to);
        size_t used = 2;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            int low = EscapedUnit(text, i + 6, to);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out += static_cast<WCHAR>(unit);
                out += static_cast<WCHAR>(low);
                used = 12;
            } else {
                out += static_cast<WCHAR>(0xFFFD);
                used = 6;
            }
        } else if (unit >= 0) {
            out += static_cast<WCHAR>(unit >= 0xDC00 && unit <= 0xDFFF ? 0xFFFD : unit < 0x20 ? ' ' : unit);
            used = 6;
        } else if (next == '"' || next == '\\' || next == '/') {
            out += next;
        } else if (next == 'n' || next == 'r' || next == 't' || next == 'b' || next == 'f') {
            out += WCHAR(' ');
        } else {
            out += text[i];   // not an escape of JSON's: the backslash stays, and what follows is read as text
            used = 1;
        }
        i += used;
        // After each escape the plain run up to the next backslash is appended whole, and i lands
        // on that backslash or on `to`.
        size_t run = i < to ? nextEscape(i) : to;
        out.append(text, i, run - i);
        i = run;
    }
    return out;
}

// A backslash skips the unit after it, so in a\"b" the escaped quote is passed and the unescaped
// one ends the value. A backslash that is the last unit steps past the end, which the check below
// brings back to the size.
size_t JsonStringEnd(const WString& text, size_t start)
{
    size_t end = start;
    while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
    return end < text.size() ? end : text.size();
}

WString FormatClockTime(double seconds)
{
    // The negated test also catches NaN, which compares false with everything.
    if (!(seconds > 0)) seconds = 0;
    // Held to the int maximum so the cast below stays defined.
    if (seconds > 2147483647.0) seconds = 2147483647.0;
    int total = static_cast<int>(seconds);
    // Below an hour the minutes are total / 60: 3599 gives "59:59", 3600 gives "1:00:00", 3725
    // gives "1:02:05".
    int h = total / 3600, m = (total / 60) % 60, s = total % 60;
    char buf[32];
    if (h == 0)
        snprintf(buf, sizeof buf, "%d:%02d", total / 60, s);
    else
        snprintf(buf, sizeof buf, "%d:%02d:%02d", h, m, s);
    return Utf8ToWide(buf);
}

WString FileNameFromPath(const WString& path)
{
    // Both separators count, so "C:\\a/b.mp3" gives "b.mp3"; a path ending in a separator gives
    // empty text.
    size_t cut = path.find_last_of(TEXT("\\/"));
    return cut == WString::npos ? path : path.substr(cut + 1);
}

WString MenuItemText(const WString& text)
{
    WString out;
    out.reserve(text.size());
    for (WCHAR c : text) {
        // Each '&' is written twice: "Rock & Roll" becomes "Rock && Roll".
        if (c == TEXT('&')) out += c;
        out += c;
    }
    return out;
}

// The first vsnprintf reads a copy of the list, because using a va_list consumes it; the original
// `args` stays fresh for a second pass. n is the length without the NUL: below 256 the stack
// buffer is used, else a buffer of n + 1 is filled again.
static std::string VStrPrintf(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    char stackBuf[256];
    int n = vsnprintf(stackBuf, sizeof stackBuf, format, copy);
    va_end(copy);
    // A negative count means formatting failed; the result is then empty.
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < sizeof stackBuf) return std::string(stackBuf, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<size_t>(n));
}

std::string StrPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string s = VStrPrintf(format, args);
    va_end(args);
    return s;
}

WString WStrPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string s = VStrPrintf(format, args);
    va_end(args);
    // Formats as UTF-8 through VStrPrintf, then converts to UTF-16.
    return Utf8ToWide(s);
}

WString OpenClipboardText()
{
    WString out;
    // The handle belongs to the clipboard, so only its lock is released here, never the memory
    // itself.
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (!data) return out;
    if (const WCHAR* text = static_cast<const WCHAR*>(GlobalLock(data))) {
        // The limit is the block's size in bytes halved; the scan stops at the first NUL or at the
        // limit, whichever comes first.
        size_t limit = GlobalSize(data) / sizeof(WCHAR), length = 0;
        while (length < limit && text[length]) ++length;
        out.assign(text, length);
        GlobalUnlock(data);
    }
    return out;
}

WString ExtensionOf(const WString& path)
{
    // A dot before the last separator belongs to a folder: "C:\\dir.x\\file" gives empty text,
    // "a/b.MP3" gives ".mp3", and "a." gives ".".
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of(TEXT("\\/"));
    if (dot == WString::npos || (slash != WString::npos && dot < slash)) return WString();
    WString ext = path.substr(dot);
    // The extension holds at least the dot, so &ext[0] points at a character.
    CharLowerBuffW(&ext[0], static_cast<DWORD>(ext.size()));
    return ext;
}

namespace {

// `length` bounds `text`; a NUL-ended text passes SIZE_MAX, its NUL never equals a prefix letter.
template <typename Char>
bool StartsWithAscii(const Char* text, size_t length, const char* prefix)
{
    // Only A..Z are folded; every other unit must match exactly. Narrow text goes through unsigned
    // char so bytes from 0x80 up are not negative.
    auto lower = [](unsigned c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    for (size_t i = 0; prefix[i]; ++i) {
        if (i >= length) return false;
        unsigned c = sizeof(Char) == 1 ? static_cast<unsigned char>(text[i]) : static_cast<unsigned>(text[i]);
        if (lower(c) != lower(static_cast<unsigned char>(prefix[i]))) return false;
    }
    return true;
}

}  // namespace

bool StartsWithAsciiNoCase(const WString& text, const char* prefix)
{
    return StartsWithAscii(text.data(), text.size(), prefix);
}

bool StartsWithAsciiNoCase(const char* text, const char* prefix)
{
    // A null text never matches.
    return text && StartsWithAscii(text, SIZE_MAX, prefix);
}

size_t UrlSchemeLength(const WString& text, UrlSchemes schemes, SchemeLetters letters)
{
    static const char* const kWeb[] = {"http://", "https://", nullptr};
    static const char* const kStreams[] = {"http://", "https://", "ftp://", nullptr};
    static const char* const kGathered[] = {"http://", "https://", "mms://", "rtsp://", nullptr};
    // Each list ends in nullptr, which stops the loop below.
    const char* const* list = schemes == UrlSchemes::Streams ? kStreams : schemes == UrlSchemes::Gathered ? kGathered : kWeb;
    auto startsExactly = [&](const char* prefix) {
        size_t i = 0;
        for (; prefix[i]; ++i)
            if (i >= text.size() || text[i] != static_cast<WCHAR>(prefix[i])) return false;
        return true;
    };
    for (; *list; ++list) {
        bool matches = letters == SchemeLetters::Exact ? startsExactly(*list) : StartsWithAsciiNoCase(text, *list);
        if (matches) return strlen(*list);
    }
    return 0;
}

// Lead bytes C0, C1 and F5 up are rejected outright: they only start overlong forms or values
// above U+10FFFF.
bool IsValidUtf8(const char* bytes, size_t length)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length) {
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        unsigned int value;
        if (c >= 0xC2 && c <= 0xDF) extra = 1, value = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) extra = 2, value = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) extra = 3, value = c & 0x07;
        else return false;
        // Fewer bytes after the lead than it announces means a truncated sequence: E2 at index 1
        // of 2 bytes gives 1 <= 2, false.
        if (length - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            value = (value << 6) | (p[i + k] & 0x3F);
        }
        // Overlong three- and four-byte forms, surrogates and values above U+10FFFF fail: E0 80 80
        // decodes to 0, below 0x800.
        if ((extra == 2 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
            (extra == 3 && (value < 0x10000 || value > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string Utf8OrWindows1252(const char* bytes, size_t length)
{
    // A null pointer or zero length gives an empty string.
    if (!bytes || length == 0) return {};
    if (IsValidUtf8(bytes, length)) return std::string(bytes, length);
    // Sizing call first, then the conversion into a buffer of that size; a failed sizing gives
    // empty text.
    int n = MultiByteToWideChar(1252, 0, bytes, static_cast<int>(length), nullptr, 0);
    if (n <= 0) return {};
    WString wide(static_cast<size_t>(n), 0);
    MultiByteToWideChar(1252, 0, bytes, static_cast<int>(length), &wide[0], n);
    return WideToUtf8(wide);
}

std::string Utf8OrWindows1252(const std::string& bytes) { return Utf8OrWindows1252(bytes.data(), bytes.size()); }

namespace {

// bytes[0, length) in `codePage`, NULs included; what that code page cannot read becomes
// its replacement character.
void DecodeBytes(UINT codePage, const char* bytes, size_t length, WString& out)
{
    int bytesIn = static_cast<int>(length);
    // Neither UTF-8 nor an ANSI code page gives more UTF-16 units than it reads bytes, so
    // one call into a buffer of that size is enough; the sizing call is kept for one that would.
    out.resize(length);
    // A zero length gives empty text without calling the system.
    int n = length ? MultiByteToWideChar(codePage, 0, bytes, bytesIn, &out[0], bytesIn) : 0;
    if (n <= 0 && length && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        n = MultiByteToWideChar(codePage, 0, bytes, bytesIn, nullptr, 0);
        if (n > 0) {
            out.resize(static_cast<size_t>(n));
            n = MultiByteToWideChar(codePage, 0, bytes, bytesIn, &out[0], n);
        }
    }
    // Cut to the units written, or to nothing when the conversion failed.
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace

void Utf8OrAnsiToWide(const char* bytes, size_t length, WString& out)
{
    // The whole buffer's validity picks the code page for all of it.
    DecodeBytes(IsValidUtf8(bytes, length) ? CP_UTF8 : CP_ACP, bytes, length, out);
}

WString Utf8OrAnsiToWide(const std::string& bytes)
{
    WString out;
    Utf8OrAnsiToWide(bytes.data(), bytes.size(), out);
    return out;
}

namespace {

bool StartsWithBytes(const std::string& bytes, const char* mark, size_t length)
{
    return bytes.size() >= length && bytes.compare(0, length, mark, length) == 0;
}

WString Utf16FromBytes(const std::string& bytes, size_t offset, bool bigEndian)
{
    // A trailing odd byte is dropped: 7 bytes with a 2-byte mark give 2 units. Callers only pass
    // an offset already checked by StartsWithBytes.
    size_t count = (bytes.size() - offset) / 2;
    WString out(count, 0);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<WCHAR>(bigEndian ? (p[2 * i] << 8) | p[2 * i + 1] : p[2 * i] | (p[2 * i + 1] << 8));
    return out;
}

}  // namespace

bool HasByteOrderMark(const std::string& bytes)
{
    return StartsWithBytes(bytes, "\xFF\xFE", 2) || StartsWithBytes(bytes, "\xFE\xFF", 2) ||
           StartsWithBytes(bytes, "\xEF\xBB\xBF", 3);
}

WString DecodeTextFileBytes(const std::string& bytes)
{
    // The UTF-8 mark is stripped and the rest decoded as UTF-8 even when it is not valid UTF-8.
    if (StartsWithBytes(bytes, "\xFF\xFE", 2)) return Utf16FromBytes(bytes, 2, false);
    if (StartsWithBytes(bytes, "\xFE\xFF", 2)) return Utf16FromBytes(bytes, 2, true);
    WString text;
    if (StartsWithBytes(bytes, "\xEF\xBB\xBF", 3)) DecodeBytes(CP_UTF8, bytes.data() + 3, bytes.size() - 3, text);
    else Utf8OrAnsiToWide(bytes.data(), bytes.size(), text);
    return text;
}
