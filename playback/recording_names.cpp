// Recording file names: the template's English and French tokens, its strftime
// codes at a given time, and the cleaning that keeps the result one plain file name.
#include "playback/recording.h"
#include "base/portable.h"
#include "base/settings.h"
#include <cstring>

namespace {

// Pairs a template token with the strftime conversion that replaces it. The table below is applied
// in its own order.
struct RecordingPlaceholder {
    const WCHAR* token;
    const WCHAR* code;
};

// Applied in this order: the French tokens first, then the English ones.
const RecordingPlaceholder kPlaceholders[] = {
    {TEXT("{ann\u00E9e}"), TEXT("%Y")}, {TEXT("{annee}"), TEXT("%Y")},  {TEXT("{mois}"), TEXT("%m")},
    {TEXT("{jour}"), TEXT("%d")},       {TEXT("{heure}"), TEXT("%H")},  {TEXT("{minute}"), TEXT("%M")},
    {TEXT("{seconde}"), TEXT("%S")},    {TEXT("{year}"), TEXT("%Y")},   {TEXT("{month}"), TEXT("%m")},
    {TEXT("{day}"), TEXT("%d")},        {TEXT("{hour}"), TEXT("%H")},   {TEXT("{min}"), TEXT("%M")},
    {TEXT("{second}"), TEXT("%S")},     {TEXT("{sec}"), TEXT("%S")},
};

// Indexed by RecordingFormat, so RECORDING_WAV (0) to RECORDING_FLAC (3) each pick their
// extension.
const WCHAR* const kExtensions[] = {TEXT(".wav"), TEXT(".mp3"), TEXT(".ogg"), TEXT(".flac")};

// The conversions of the C library's strftime; anything else after '%' is text.
const char kTimeCodes[] = "aAbBcCdDeFgGhHIjmMnprRStTuUVwWxXyYzZ%";

// Only ASCII characters can be conversions. The zero test is needed because strchr also finds the
// string's own terminating zero, which would make a NUL count as a code.
bool IsTimeCode(WCHAR c) { return c != 0 && c < 0x80 && std::strchr(kTimeCodes, static_cast<char>(c)) != nullptr; }

// A '%' that starts no conversion is written "%%", so that it stays itself
// whatever follows it once the tokens are expanded.
WString EscapeLonePercents(const WString& text)
{
    WString out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
        } else if (i + 1 < text.size() && IsTimeCode(text[i + 1])) {
            out += text[i];
            out += text[++i];
        } else {
            // Example: "50%{year}" becomes "50%%{year}", then "50%%%Y" after expansion, which
            // formats to "50%" followed by the year. Unescaped, it would become "50%%Y" and print
            // "50%Y".
            out += TEXT("%%");
        }
    }
    return out;
}

WString FormatTimeCodes(const WString& text, const struct tm& when)
{
    WString out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Plain text, and a '%' with no valid conversion after it, is copied unchanged.
        if (text[i] != '%' || i + 1 >= text.size() || !IsTimeCode(text[i + 1])) {
            out += text[i];
            continue;
        }
        char code[3] = {'%', static_cast<char>(text[++i]), 0};
        char value[128];
        // Each conversion is formatted on its own. strftime returns 0 when the result is empty or
        // does not fit the 128 bytes, and then nothing is appended.
        size_t n = strftime(value, sizeof value, code, &when);
        out += Utf8ToWide(std::string(value, n));
    }
    return out;
}

// Covers control characters and the ASCII characters Windows rejects in names. The c < 0x20 test
// comes first and also keeps a zero away from strchr.
bool IsForbiddenInName(WCHAR c) { return c < 0x20 || (c < 0x80 && std::strchr("<>:\"/\\|?*", static_cast<char>(c))); }

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 (with any extension) open a device.
bool IsDeviceName(const WString& name)
{
    // The stem ends at the first dot and trailing spaces are dropped, so "nul .mp3" gives "NUL"
    // and counts as a device.
    WString stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    // The console names CONIN$ and CONOUT$ are matched as well.
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    std::string upper;
    // Only ASCII letters are upper-cased. Any other character becomes '?', which no device name
    // holds.
    for (WCHAR c : stem) upper += c < 0x80 ? static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c) : '?';
    for (const char* device : kDevices)
        if (upper == device) return true;
    // COM and LPT match only with a single digit from 1 to 9, so COM0 and COM10 are ordinary
    // names.
    return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
           upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace

WString ExpandRecordingTemplate(const WString& tmpl)
{
    WString result = tmpl;
    for (const RecordingPlaceholder& p : kPlaceholders) {
        WString token = p.token, code = p.code;
        // The search resumes after the inserted code, so each occurrence is replaced once and the
        // loop always advances. Example: "{day}-{day}" becomes "%d-%d".
        for (size_t at = result.find(token); at != WString::npos; at = result.find(token, at + code.size()))
            result.replace(at, token.size(), code);
    }
    return result;
}

const WCHAR* RecordingExtension(int format)
{
    // Any format outside 0..3 falls back to ".wav".
    return format >= 0 && format < 4 ? kExtensions[format] : kExtensions[RECORDING_WAV];
}

WString FormatRecordingFileName(const WString& tmpl, const struct tm& when, int format)
{
    // Lone '%' signs are escaped before the tokens are expanded. Cleaning happens after
    // formatting, so characters that a conversion yields, such as the '/' of %D, become '_'.
    WString name = FormatTimeCodes(ExpandRecordingTemplate(EscapeLonePercents(tmpl)), when);
    for (WCHAR& c : name)
        if (IsForbiddenInName(c)) c = '_';
    WString extension = RecordingExtension(format);
    // The device test includes the extension, since a device name opens with any extension. A
    // leading '_' turns "con.wav" into "_con.wav".
    if (IsDeviceName(name + extension)) name.insert(name.begin(), '_');
    const size_t kMaxName = 255;   // one name in the folder, extension included
    // Example: a 300-character name with ".flac" is cut to 250, so the total is 255. A high
    // surrogate left at the end is dropped.
    if (name.size() > kMaxName - extension.size()) {
        name.resize(kMaxName - extension.size());
        if (!name.empty() && name.back() >= 0xD800 && name.back() <= 0xDBFF) name.pop_back();   // half a pair
    }
    return name + extension;
}

WString FreeRecordingPath(const WString& folder, const WString& name)
{
    WString prefix = folder;
    // A separator is added only to a non-empty folder that lacks one. An empty folder leaves the
    // bare name.
    if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/') prefix += '\\';
    auto exists = [](const WString& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; };
    // Any existing entry, file or folder, blocks the name.
    if (!exists(prefix + name)) return prefix + name;
    // The name is split at its last dot, so "a.b.mp3" gives the stem "a.b". A name without a dot
    // has no extension.
    size_t dot = name.rfind('.');
    WString stem = dot == WString::npos ? name : name.substr(0, dot);
    WString extension = dot == WString::npos ? WString() : name.substr(dot);
    const size_t kMaxName = 255;
    // Counters are tried from 2 upwards until a path is free: "rec.mp3" becomes "rec (2).mp3",
    // then "rec (3).mp3".
    for (int n = 2;; ++n) {
        WString counter = WStrPrintf(" (%d)", n);
        WString cut = stem;
        // Only the stem is shortened, so the counter and the extension are kept within the 255
        // characters.
        if (cut.size() + counter.size() + extension.size() > kMaxName) {
            cut.resize(kMaxName - counter.size() - extension.size());
            if (!cut.empty() && cut.back() >= 0xD800 && cut.back() <= 0xDBFF) cut.pop_back();   // half a pair
        }
        WString path = prefix + cut + counter + extension;
        if (!exists(path)) return path;
    }
}

WString BuildRecordingFileName(int format)
{
    // Zeroed before LocalTime fills it with the current local time.
    struct tm when = {};
    LocalTime(time(nullptr), when);
    return FormatRecordingFileName(g_settings.recordingTemplate, when, format);
}
