// Native stand-ins for the program's text helpers (app/text.h, app/l10n.h) and the one
// Win32 call the readers reach, for the fuzz targets: UTF-8 <-> UTF-16 as Windows
// converts (an ill-formed sequence or a lone surrogate becomes U+FFFD), English texts.
#include "app/text.h"
#include "app/l10n.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

DWORD GetEnvironmentVariableW(const WCHAR*, WCHAR*, DWORD) { return 0; }

const char* TranslateUtf8(const char* english) { return english; }

// Both directions stop at the first NUL, as the program's helpers (which hand
// NUL-terminated strings to Windows) do.
WString Utf8ToWide(const char* utf8)
{
    // A null pointer gives an empty string, and otherwise only the bytes before the first NUL are
    // read, since strlen sets n.
    WString out;
    if (!utf8) return out;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8);
    size_t n = strlen(utf8), i = 0;
    while (i < n) {
        unsigned c = s[i];
        // The length of the sequence comes from the lead byte: 0xxxxxxx is 1, 110xxxxx is 2,
        // 1110xxxx is 3 and 11110xxx is 4. A continuation byte or 0xF8 and above gives 0. For
        // example, 0xC3 >> 5 is 6, so the length is 2.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
        // A sequence cut off by the end of the string is ill-formed.
        bool ok = len > 0 && i + len <= n;
        // Each following byte must be 10xxxxxx and adds its low six bits. For C3 A9 this gives
        // (0x03 << 6) | 0x29 = 0xE9.
        for (size_t k = 1; ok && k < len; ++k) {
            ok = (s[i + k] & 0xc0) == 0x80;
            cp = (cp << 6) | (s[i + k] & 0x3f);
        }
        // Overlong forms are refused, such as C0 80 decoding to 0 in two bytes. So are values past
        // U+10FFFF and surrogates written in UTF-8.
        if (ok) ok = !(len == 2 && cp < 0x80) && !(len == 3 && cp < 0x800) && !(len == 4 && (cp < 0x10000 || cp > 0x10ffff)) &&
                     !(cp >= 0xd800 && cp < 0xe000);
        // Each bad lead writes one U+FFFD and moves on by a single byte. The bytes after it are
        // then tried as leads, so a cut E2 82 becomes two U+FFFD.
        if (!ok) {
            out += char16_t(0xfffd);
            ++i;
            continue;
        }
        // Characters above U+FFFF become a pair. For U+1F600, 0xF600 >> 10 = 0x3D gives D83D, and
        // 0xF600 & 0x3FF = 0x200 gives DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xd800 + (cp >> 10));
            out += char16_t(0xdc00 + (cp & 0x3ff));
        } else {
            out += char16_t(cp);
        }
        i += len;
    }
    return out;
}

WString Utf8ToWide(const std::string& utf8) { return Utf8ToWide(utf8.c_str()); }

std::string WideToUtf8(const WCHAR* text)
{
    std::string out;
    if (!text) return out;
    WString wide(text);
    for (size_t i = 0; i < wide.size(); ++i) {
        uint32_t cp = wide[i];
        // A high surrogate followed by a low one is joined into one code point. For example, D83D
        // DE00 gives 0x1F600, which is written as four bytes.
        if (cp >= 0xd800 && cp < 0xdc00 && i + 1 < wide.size() && wide[i + 1] >= 0xdc00 && wide[i + 1] < 0xe000) {
            cp = 0x10000 + ((cp - 0xd800) << 10) + (wide[i + 1] - 0xdc00);
            ++i;
        } else if (cp >= 0xd800 && cp < 0xe000) {
            cp = 0xfffd;
        }
        if (cp < 0x80) out += char(cp);
        else if (cp < 0x800) { out += char(0xc0 | cp >> 6); out += char(0x80 | (cp & 0x3f)); }
        else if (cp < 0x10000) { out += char(0xe0 | cp >> 12); out += char(0x80 | ((cp >> 6) & 0x3f)); out += char(0x80 | (cp & 0x3f)); }
        else { out += char(0xf0 | cp >> 18); out += char(0x80 | ((cp >> 12) & 0x3f)); out += char(0x80 | ((cp >> 6) & 0x3f)); out += char(0x80 | (cp & 0x3f)); }
    }
    return out;
}

std::string WideToUtf8(const WString& wide) { return WideToUtf8(wide.c_str()); }

bool StartsWithAsciiNoCase(const WString& text, const char* prefix)
{
    // Only the text is folded to lower case, so the prefix must be lower-case ASCII to match. An
    // empty prefix always matches, and text shorter than the prefix never does.
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size()) return false;
        WCHAR c = text[i];
        if (c >= 'A' && c <= 'Z') c = WCHAR(c - 'A' + 'a');
        if (c != WCHAR(prefix[i])) return false;
    }
    return true;
}

std::string StrPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first call only measures, using a copy of the list because vsnprintf uses it up. A
    // negative result, from a format error, leaves the output empty.
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(n > 0 ? size_t(n) : 0, '\0');
    // The size n + 1 lets vsnprintf write its closing NUL into the string's own terminator slot.
    if (n > 0) vsnprintf(&out[0], size_t(n) + 1, format, args);
    va_end(args);
    return out;
}

WString WStrPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) vsnprintf(&out[0], size_t(n) + 1, format, args);
    va_end(args);
    // The text is formatted as UTF-8 and then widened, so the arguments for %s are UTF-8.
    return Utf8ToWide(out);
}
