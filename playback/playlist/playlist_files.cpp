// Reading M3U/M3U8 line by line and PLS through the profile reader, turning each
// entry text into a playlist entry, and writing M3U files.
#include "playback/playlist/playlist_files.h"
#include "app/log.h"
#include "app/paths.h"
#include "playback/playlist/media_gathering.h"
#include <cstring>

namespace {

// A line longer than any path can be is not an entry: it is dropped whole and
// the next line is read as usual.
const size_t kMaxLineBytes = 65536;
const int kMaxPlsEntries = 1000;
const DWORD kPlsValueChars = 4096;

WString BaseFolder(const WString& playlistPath)
{
    size_t cut = playlistPath.find_last_of(TEXT("\\/"));
    return cut == WString::npos ? WString() : playlistPath.substr(0, cut + 1);
}

bool IsUrlEntry(const WString& text)
{
    return StartsWithAsciiNoCase(text, "http://") || StartsWithAsciiNoCase(text, "https://") ||
           StartsWithAsciiNoCase(text, "ftp://");
}

// One entry text of a playlist file: URLs and drive-letter paths stay, anything
// else is taken relative to the playlist's folder; a folder expands to its files.
// Only a name that is not of a type the player opens is asked whether it is a folder:
// a list of files then costs no file-system query per entry.
void AddEntry(const WString& text, const WString& base, std::vector<WString>& out)
{
    if (IsUrlEntry(text)) {
        out.push_back(text);
        return;
    }
    WString entry;
    if (text.size() >= 3 && text[1] == ':') {
        entry = text;
    } else {
        entry.reserve(base.size() + text.size());
        entry.append(base).append(text);
    }
    if (!IsOpenableMediaName(entry) && IsDirectoryPath(entry)) ScanFolderRecursive(entry, out, 0);
    else out.push_back(std::move(entry));
}

// Decodes bytes[0, length) into `text`: as UTF-8 when it is valid UTF-8, else in the
// ANSI code page; false when that refuses it too.
bool DecodeLine(const char* bytes, size_t length, WString& text)
{
    UINT codePage = IsValidUtf8(bytes, length) ? CP_UTF8 : CP_ACP;
    int bytesIn = static_cast<int>(length);
    // Neither decoding gives more UTF-16 units than it reads bytes, so one call into a
    // buffer of that size is enough; the sizing call is kept for a code page that would.
    text.resize(length);
    int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, bytesIn, &text[0], bytesIn);
    if (n <= 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, bytesIn, nullptr, 0);
        if (n > 0) {
            text.resize(static_cast<size_t>(n));
            n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, bytesIn, &text[0], n);
        }
    }
    if (n <= 0) return false;
    text.resize(static_cast<size_t>(n));
    return true;
}

// One line of an M3U file, without its LF; `text` is scratch space kept between lines.
void ReadM3uLine(const char* line, size_t size, const WString& base, WString& text, std::vector<WString>& out)
{
    size_t begin = 0, end = size;
    while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
    while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r' ||
                           line[end - 1] == '\n'))
        --end;
    if (begin == end || line[begin] == '#') return;
    // A NUL cannot be part of a path: such a line is damage, not an entry.
    if (memchr(line + begin, 0, end - begin)) return;
    if (DecodeLine(line + begin, end - begin, text) && !text.empty()) AddEntry(text, base, out);
}

}  // namespace

bool IsPlaylistFile(const WString& path)
{
    WString ext = ExtensionOf(path);
    return ext == TEXT(".m3u") || ext == TEXT(".m3u8") || ext == TEXT(".pls");
}

std::vector<WString> ReadPlaylistFile(const WString& path)
{
    WString ext = ExtensionOf(path);
    if (ext.empty()) return {};
    if (ext == TEXT(".pls")) return ReadPls(path);
    return ReadM3u(path);
}

std::vector<WString> ReadM3u(const WString& given)
{
    std::vector<WString> out;
    // A relative name is taken from the working folder now, so that the entries under
    // the list's folder stay valid wherever the player is later.
    WString path = GetFullPath(given);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return out;
    WString base = BaseFolder(path), text;
    // Lines are read where they lie in the buffer; only a line that runs past the end
    // of one read is gathered in `line`.
    std::string line;
    bool overlong = false, first = true;
    static const size_t kChunk = 1 << 18;
    std::vector<char> chunk(kChunk);
    DWORD got = 0;
    size_t skippedLong = 0;
    while (ReadFile(file, chunk.data(), static_cast<DWORD>(kChunk), &got, nullptr) && got > 0) {
        size_t pos = 0;
        if (first) {
            first = false;
            if (got >= 3 && memcmp(chunk.data(), "\xEF\xBB\xBF", 3) == 0) pos = 3;
        }
        while (pos < got) {
            const char* start = chunk.data() + pos;
            const char* newline = static_cast<const char*>(memchr(start, '\n', got - pos));
            size_t take = newline ? static_cast<size_t>(newline - start) : got - pos;
            pos += take + (newline ? 1 : 0);
            if (!overlong && line.size() + take > kMaxLineBytes) {
                overlong = true;
                line.clear();
            }
            if (!newline) {
                if (!overlong) line.append(start, take);
                continue;
            }
            if (overlong) {
                ++skippedLong;
            } else if (line.empty()) {
                ReadM3uLine(start, take, base, text, out);
            } else {
                line.append(start, take);
                ReadM3uLine(line.data(), line.size(), base, text, out);
            }
            line.clear();
            overlong = false;
        }
    }
    if (overlong) ++skippedLong;
    else if (!line.empty()) ReadM3uLine(line.data(), line.size(), base, text, out);   // a last line without LF
    CloseHandle(file);
    if (skippedLong) LogFormat("Playlist", "skipped %zu overlong lines in %s", skippedLong, WideToUtf8(path).c_str());
    return out;
}

std::vector<WString> ReadPls(const WString& given)
{
    std::vector<WString> out;
    // The profile reader looks a relative name up in the Windows folder, not the working one.
    WString path = GetFullPath(given);
    WString base = BaseFolder(path);
    std::vector<WCHAR> value(kPlsValueChars);
    for (int n = 1; n <= kMaxPlsEntries; ++n) {
        WString key = WStrPrintf("File%d", n);
        DWORD got = GetPrivateProfileStringW(TEXT("playlist"), key.c_str(), TEXT(""), value.data(), kPlsValueChars,
                                             path.c_str());
        if (got == 0) break;
        AddEntry(WString(value.data(), got), base, out);
    }
    return out;
}

bool WriteM3uPlaylist(const WString& path, const std::vector<WString>& entries)
{
    std::string body = "\xEF\xBB\xBF#EXTM3U\r\n";
    for (const WString& entry : entries) {
        body += WideToUtf8(entry);
        body += "\r\n";
    }
    return WriteWholeFile(path, body);
}
