// Text helpers shared by every component: the UTF-16 string type, UTF-8/UTF-16
// conversion, clock-time and file-name formatting, and the message-box owner.
#pragma once
#include "platform/paths.h"   // the UTF-16 string type (WString) and the conversion itself
#include <windows.h>
#include <string>

// UTF-8 into UTF-16 and back up to the first NUL (of a std::string too); empty for a
// null pointer. The conversion is platform/paths.h's Utf16Of and Utf8Of.
WString Utf8ToWide(const char* utf8);
WString Utf8ToWide(const std::string& utf8);
std::string WideToUtf8(const WCHAR* wide);
std::string WideToUtf8(const WString& wide);
// Strict UTF-8: no overlong forms, surrogates or values above U+10FFFF.
bool IsValidUtf8(const char* bytes, size_t length);
// Outside text that does not say its encoding (stream titles, station names, ID3v1
// fields) as UTF-8: kept when it is valid UTF-8, else read as Windows-1252 (the
// Latin-1 that older servers and taggers write, with its letters in 0x80..0x9F).
std::string Utf8OrWindows1252(const char* bytes, size_t length);
std::string Utf8OrWindows1252(const std::string& bytes);
// Text of our own users' files that does not say its encoding (a playlist's lines, a
// settings file without a byte-order mark): UTF-8 when it is valid UTF-8, else the
// ANSI code page, the system's own text of a file its programs wrote. `out` is replaced.
void Utf8OrAnsiToWide(const char* bytes, size_t length, WString& out);
WString Utf8OrAnsiToWide(const std::string& bytes);
// The text of a whole text file: UTF-16LE, UTF-16BE or UTF-8 by its byte-order mark,
// and without one as Utf8OrAnsiToWide reads it.
WString DecodeTextFileBytes(const std::string& bytes);
// True when the bytes start with a UTF-16LE, UTF-16BE or UTF-8 byte-order mark.
bool HasByteOrderMark(const std::string& bytes);
// The JSON string value text[from, to) (without its quotes) with its escapes undone, in
// one pass: \" \\ \/ as their character, \uXXXX as its UTF-16 unit (a surrogate pair is
// kept whole; a half without its other half becomes U+FFFD), and the line breaks and
// other control characters as one blank, as a list row shows a name on one line. An
// escape the JSON grammar does not have stays as written. Nothing at or after `to` is read.
WString JsonUnescape(const WString& text, size_t from, size_t to);
// Where the JSON string value that starts at text[start] ends: the first quote that no
// backslash escapes (an escaped backslash before a quote escapes nothing), or the text's size.
size_t JsonStringEnd(const WString& text, size_t start);

// "m:ss" below one hour, "h:mm:ss" from one hour on; negative counts as 0.
WString FormatClockTime(double seconds);

// The text after the last '\' or '/', or the whole input when there is neither.
WString FileNameFromPath(const WString& path);

// The text from the file name's last '.' (the name after the last '\' or '/'), dot
// included, lower-cased as the system lower-cases; empty when the name has no '.'.
WString ExtensionOf(const WString& path);

// `text` as a menu item shows it: each '&' doubled, so that none is taken for the
// item's mnemonic (for labels made from names: files, presets, devices).
WString MenuItemText(const WString& text);

// True when `text` starts with the ASCII `prefix`, ASCII letters compared without case
// (as URL schemes and tag names are); other characters must be equal.
bool StartsWithAsciiNoCase(const WString& text, const char* prefix);
// The same for UTF-8 text ended by NUL.
bool StartsWithAsciiNoCase(const char* text, const char* prefix);

// The URL schemes a caller takes.
enum class UrlSchemes {
    Web,        // http:// and https://
    Streams,    // those and ftp://: what the player opens as a network stream
    Gathered,   // http://, https://, mms:// and rtsp://: clipboard lines taken as they stand
};
enum class SchemeLetters { AnyCase, Exact };
// The length of the scheme and its "://" at the start of `text` when it is one of
// `schemes` (letters in any case unless Exact asks for them as written above); else 0.
size_t UrlSchemeLength(const WString& text, UrlSchemes schemes = UrlSchemes::Web,
                       SchemeLetters letters = SchemeLetters::AnyCase);
inline bool HasUrlScheme(const WString& text, UrlSchemes schemes = UrlSchemes::Web,
                         SchemeLetters letters = SchemeLetters::AnyCase)
{
    return UrlSchemeLength(text, schemes, letters) != 0;
}

// printf-style formatting into a UTF-8 string (numbers are formatted in the "C" locale).
std::string StrPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same, converted to UTF-16 for the user interface.
WString WStrPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The clipboard's text (CF_UNICODETEXT) while the caller has the clipboard open,
// read no further than its memory block even when it is not terminated there.
WString OpenClipboardText();

// Owner for error message boxes: the window the user is in (base/user_window.cpp).
HWND GetMessageBoxOwner();
