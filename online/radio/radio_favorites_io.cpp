// Importing radio favourites from PLS and M3U files and exporting them as M3U.
#include "app/file_dialogs.h"
#include "online/radio/radio_favorites_io.h"
#include "app/text.h"
#include "online/radio/radio_state.h"
#include "app/l10n.h"
#include "app/paths.h"
#include "app/speech_queue.h"
#include <commdlg.h>
#include <cstdio>
#include <map>

namespace {

bool IsStationUrl(const WString& text)
{
    return StartsWithAsciiNoCase(text, "http://") || StartsWithAsciiNoCase(text, "https://");
}

void SayCount(const char* format, int count)
{
    std::string text = WideToUtf8(Translate(format));
    char spoken[256];
    snprintf(spoken, sizeof spoken, text.c_str(), count);
    SpeakUtf8(spoken, true);
}

// The stations read from a file, in its order: (name, URL).
using Stations = std::vector<std::pair<WString, WString>>;

// The keys and values of the section "playlist", read in one call (a call for each key
// reads the file again: a thousand entries took seconds); keys in lower case, the first
// of a repeated key kept, a value in matching quotes without them, as a key's own
// reading gives it.
std::map<WString, WString> ReadPlsSection(const WString& path)
{
    std::map<WString, WString> keys;
    std::vector<WCHAR> buffer;
    DWORD got = 0;
    for (DWORD size = 1 << 16; size <= (1u << 24); size *= 4) {
        buffer.assign(size, 0);
        got = GetPrivateProfileSectionW(TEXT("playlist"), buffer.data(), size, path.c_str());
        if (got < size - 2) break;   // size - 2: the section did not fit
    }
    for (size_t at = 0; at < got && buffer[at];) {
        WString entry(&buffer[at]);
        at += entry.size() + 1;
        size_t equals = entry.find('=');
        if (equals == WString::npos) continue;
        WString key = entry.substr(0, equals), value = entry.substr(equals + 1);
        for (WCHAR& c : key)
            if (c >= 'A' && c <= 'Z') c = static_cast<WCHAR>(c - 'A' + 'a');
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        keys.emplace(key, value);
    }
    return keys;
}

void ReadPls(const WString& given, Stations& stations)
{
    // The profile reader looks a relative name up in the Windows folder, not the working one.
    std::map<WString, WString> keys = ReadPlsSection(GetFullPath(given));
    auto value = [&](const char* format, int n, size_t maxChars) {
        auto found = keys.find(WStrPrintf(format, n));
        return found == keys.end() ? WString() : found->second.substr(0, maxChars);
    };
    for (int n = 1; n <= 1000; ++n) {
        WString url = value("file%d", n, 4095);
        if (url.empty()) break;
        if (!IsStationUrl(url)) continue;
        WString title = value("title%d", n, 511);
        stations.emplace_back(title.empty() ? url : title, url);
    }
}

// A line's text: UTF-8 when it is valid UTF-8, else in the ANSI code page; false when neither.
bool DecodeLine(const std::string& bytes, WString& out)
{
    for (UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
        DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        int n = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
        if (n <= 0) continue;
        out.assign(static_cast<size_t>(n), 0);
        MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), &out[0], n);
        return true;
    }
    return false;
}

void ReadM3uLine(std::string line, WString& pendingTitle, Stations& stations)
{
    size_t a = 0;
    while (a < line.size() && (line[a] == ' ' || line[a] == '\t')) ++a;
    size_t b = line.size();
    while (b > a && (line[b - 1] == ' ' || line[b - 1] == '\t' || line[b - 1] == '\n' || line[b - 1] == '\r')) --b;
    if (a == b) return;
    // A NUL is part of no URL or name: such a line is damage, and is passed over whole
    // (kept, it would store a station whose URL ends early wherever it is used).
    if (line.find('\0', a) < b) return;
    WString text;
    if (!DecodeLine(line.substr(a, b - a), text)) return;
    if (StartsWithAsciiNoCase(text, "#extinf:")) {
        size_t comma = text.find(',', 8);
        if (comma == WString::npos) return;
        size_t t = comma + 1;
        while (t < text.size() && (text[t] == ' ' || text[t] == '\t')) ++t;
        pendingTitle = text.substr(t);
        return;
    }
    if (text[0] == '#') return;
    if (IsStationUrl(text)) stations.emplace_back(pendingTitle.empty() ? text : pendingTitle, text);
    pendingTitle.clear();
}

// The file's bytes, at most `limit` of them; false when it cannot be opened.
bool ReadFileBytes(const WString& path, std::string& bytes, DWORD limit)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char buffer[65536];
    DWORD got = 0;
    while (bytes.size() < limit && ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    return true;
}

void ReadM3u(const WString& path, Stations& stations)
{
    std::string bytes;
    // A playlist of favourites is small; a huge file is read only as far as this.
    if (!ReadFileBytes(path, bytes, 16 * 1024 * 1024)) return;
    size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    WString pendingTitle;
    // Lines end after LF; a line longer than 4095 bytes arrives in pieces, each read as a line.
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        end = end == std::string::npos ? bytes.size() : end + 1;
        if (end - at > 4095) end = at + 4095;
        ReadM3uLine(bytes.substr(at, end - at), pendingTitle, stations);
        at = end;
    }
}

// The import reads a line in pieces of at most this many bytes, its LF included.
const size_t kImportLineBytes = 4095;

// No CR or LF may reach a line of the file: it would start a line of its own. Nor may
// the line, with `around` bytes of prefix and line end, be longer than the import reads
// at once: its later pieces would be read as lines (one that begins with "http" as a
// station of its own). The text is cut there, at the start of a UTF-8 character.
std::string OneLine(const WString& text, size_t around)
{
    std::string utf8 = WideToUtf8(text);
    for (char& c : utf8)
        if (c == '\r' || c == '\n') c = ' ';
    size_t limit = kImportLineBytes - around;
    if (utf8.size() > limit) {
        while (limit > 0 && (static_cast<unsigned char>(utf8[limit]) & 0xC0) == 0x80) --limit;
        utf8.resize(limit);
    }
    return utf8;
}

}  // namespace

int ImportRadioFavoritesFrom(const WString& path)
{
    size_t dot = path.rfind('.');
    WString extension = dot == WString::npos ? WString() : path.substr(dot);
    for (WCHAR& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<WCHAR>(c - 'A' + 'a');
    Stations stations;
    if (extension == TEXT(".pls")) ReadPls(path, stations);
    else ReadM3u(path, stations);
    // All of them in one transaction: a row at a time, each written to disk on its own,
    // a thousand stations took minutes.
    return AddRadioFavorites(stations);
}

std::string RadioFavoritesM3u(const std::vector<RadioFavorite>& favorites)
{
    std::string out = "\xEF\xBB\xBF#EXTM3U\r\n";
    for (const RadioFavorite& f : favorites)
        out += "#EXTINF:-1," + OneLine(f.name, 13) + "\r\n" + OneLine(f.url, 2) + "\r\n";
    return out;
}

bool WriteRadioFavoritesM3u(const WString& path, const std::vector<RadioFavorite>& favorites)
{
    return WriteWholeFile(path, RadioFavoritesM3u(favorites));
}

void ImportRadioFavorites(HWND dialog)
{
    FileDialogRequest request;
    request.owner = dialog;
    request.filter = TEXT("Playlist Files\0*.m3u;*.m3u8;*.pls\0M3U Playlists\0*.m3u;*.m3u8\0PLS Playlists\0*.pls\0")
        TEXT("All Files (*.*)\0*.*\0");
    request.flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    request.bufferChars = 32768;
    WString file = AskForOpenPath(request);
    if (file.empty()) return;
    int count = ImportRadioFavoritesFrom(file.c_str());
    if (count == 0) {
        SpeakUtf8(TranslateUtf8("No stations found to import"), true);
        return;
    }
    RefreshFavoritesList(dialog);
    SayCount("Imported %d stations", count);
}

void ExportRadioFavorites(HWND dialog)
{
    const std::vector<RadioFavorite>& favorites = RadioFavorites();
    if (favorites.empty()) {
        SpeakUtf8(TranslateUtf8("No favorites to export"), true);
        return;
    }
    FileDialogRequest request;
    request.owner = dialog;
    request.filter = TEXT("M3U Playlist\0*.m3u\0All Files (*.*)\0*.*\0");
    request.defaultExtension = TEXT("m3u");
    request.flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    WString file = AskForSavePath(request, TEXT("radio_favorites.m3u"));
    if (file.empty()) return;
    if (!WriteRadioFavoritesM3u(file, favorites)) {
        SpeakUtf8(TranslateUtf8("Failed to write file"), true);
        return;
    }
    SayCount("Exported %d stations", static_cast<int>(favorites.size()));
}
