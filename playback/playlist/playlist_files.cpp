// Reading M3U/M3U8 line by line and PLS by the settings file's rules, turning each
// entry text into a playlist entry, and writing M3U files.
#include "playback/playlist/playlist_files.h"
#include "base/ini_text.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/whole_file.h"
#include "playback/playlist/media_gathering.h"
#include <cstring>

namespace {

// A line longer than any path can be is not an entry: it is dropped whole and
// the next line is read as usual.
const size_t kMaxLineBytes = 65536;
const size_t kMaxPlsEntries = 1000;
const size_t kPlsValueChars = 4096;

WString BaseFolder(const WString& playlistPath)
{
    size_t cut = playlistPath.find_last_of(TEXT("\\/"));
    return cut == WString::npos ? WString() : playlistPath.substr(0, cut + 1);
}

// One entry text of a playlist file: URLs and drive-letter paths stay, anything
// else is taken relative to the playlist's folder; a folder expands to its files.
// Only a name that is not of a type the player opens is asked whether it is a folder:
// a list of files then costs no file-system query per entry.
void AddEntry(const WString& text, const WString& base, std::vector<WString>& out)
{
    if (HasUrlScheme(text, UrlSchemes::Streams)) {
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

// One line of an M3U file, without its LF. `text` is scratch space kept between lines;
// `title` is the title an "#EXTINF:" line gave the entry that follows it.
void ReadM3uLine(const char* line, size_t size, WString& text, WString& title,
                 const std::function<void(PlaylistFileEntry&)>& take)
{
    size_t begin = 0, end = size;
    while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
    while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r' ||
                           line[end - 1] == '\n'))
        --end;
    if (begin == end) return;
    // A NUL is part of no path, URL or title: such a line is damage, not an entry (kept,
    // it would name a file or station that ends early wherever it is used).
    if (memchr(line + begin, 0, end - begin)) return;
    if (line[begin] == '#') {
        // "#EXTINF:length,title"; any other comment is passed over undecoded.
        if (end - begin < 8 || !StartsWithAsciiNoCase(std::string(line + begin, 8).c_str(), "#extinf:")) return;
        const char* comma = static_cast<const char*>(memchr(line + begin + 8, ',', end - begin - 8));
        if (!comma) return;
        const char* t = comma + 1;
        while (t < line + end && (*t == ' ' || *t == '\t')) ++t;
        Utf8OrAnsiToWide(t, static_cast<size_t>(line + end - t), title);
        return;
    }
    PlaylistFileEntry entry;
    Utf8OrAnsiToWide(line + begin, end - begin, text);
    entry.target.swap(text);
    entry.title.swap(title);
    take(entry);
    text.swap(entry.target);
    title.clear();
}

void ReadM3uEntries(const WString& path, const std::function<void(PlaylistFileEntry&)>& take)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    WString text, title;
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
            size_t length = newline ? static_cast<size_t>(newline - start) : got - pos;
            pos += length + (newline ? 1 : 0);
            if (!overlong && line.size() + length > kMaxLineBytes) {
                overlong = true;
                line.clear();
            }
            if (!newline) {
                if (!overlong) line.append(start, length);
                continue;
            }
            if (overlong) {
                ++skippedLong;
            } else if (line.empty()) {
                ReadM3uLine(start, length, text, title, take);
            } else {
                line.append(start, length);
                ReadM3uLine(line.data(), line.size(), text, title, take);
            }
            line.clear();
            overlong = false;
        }
    }
    if (overlong) ++skippedLong;
    else if (!line.empty()) ReadM3uLine(line.data(), line.size(), text, title, take);   // a last line without LF
    CloseHandle(file);
    if (skippedLong) LogFormat("Playlist", "skipped %zu overlong lines in %s", skippedLong, WideToUtf8(path).c_str());
}

// The section "playlist", read as the profile functions read it (names without letter
// case, the first of a repeated name, a value in matching quotes without them), in one
// read of the file: a call of theirs for each key reads the whole file again.
void ReadPlsEntries(const WString& path, const std::function<void(PlaylistFileEntry&)>& take)
{
    IniText pls;
    if (pls.Read(path) != IniFileState::Read) return;
    for (size_t n = 1; n <= kMaxPlsEntries; ++n) {
        PlaylistFileEntry entry;
        entry.target = pls.String(TEXT("playlist"), NumberedKey(TEXT("File"), n).c_str(), TEXT(""), kPlsValueChars);
        if (entry.target.empty()) break;
        entry.title = pls.String(TEXT("playlist"), NumberedKey(TEXT("Title"), n).c_str(), TEXT(""), kPlsValueChars);
        take(entry);
    }
}

std::vector<WString> ReadPlaylistAs(const WString& given, PlaylistFormat format)
{
    std::vector<WString> out;
    // A relative name is taken from the working folder now, so that the entries under
    // the list's folder stay valid wherever the player is later.
    WString path = GetFullPath(given);
    WString base = BaseFolder(path);
    ReadPlaylistEntries(path, format, [&](PlaylistFileEntry& entry) {
        if (!entry.target.empty()) AddEntry(entry.target, base, out);
    });
    return out;
}

}  // namespace

bool IsPlaylistFile(const WString& path)
{
    WString ext = ExtensionOf(path);
    return ext == TEXT(".m3u") || ext == TEXT(".m3u8") || ext == TEXT(".pls");
}

std::vector<WString> ReadPlaylistFile(const WString& path)
{
    // A name without an extension is not taken for a list.
    if (ExtensionOf(path).empty()) return {};
    return ReadPlaylistAs(path, PlaylistFormatOf(path));
}

PlaylistFormat PlaylistFormatOf(const WString& path)
{
    return ExtensionOf(path) == TEXT(".pls") ? PlaylistFormat::Pls : PlaylistFormat::M3u;
}

void ReadPlaylistEntries(const WString& path, PlaylistFormat format,
                         const std::function<void(PlaylistFileEntry&)>& take)
{
    if (format == PlaylistFormat::Pls) ReadPlsEntries(path, take);
    else ReadM3uEntries(path, take);
}

std::vector<WString> ReadM3u(const WString& path) { return ReadPlaylistAs(path, PlaylistFormat::M3u); }

std::vector<WString> ReadPls(const WString& path) { return ReadPlaylistAs(path, PlaylistFormat::Pls); }

bool WriteM3uPlaylist(const WString& path, const std::vector<WString>& entries)
{
    std::string body = "\xEF\xBB\xBF#EXTM3U\r\n";
    for (const WString& entry : entries) {
        body += WideToUtf8(entry);
        body += "\r\n";
    }
    return WriteWholeFile(path, body);
}
