// Fuzzes the playlist file readers: the first byte picks M3U or PLS, the rest is the file.
// Every entry is a URL or a path under the playlist's folder or with a drive, and an M3U
// list written from the entries reads back as the same entries.
// sources: playback/playlist/playlist_files.cpp base/ini_text.cpp base/whole_file.cpp base/text.cpp platform/paths.cpp tests/fuzz/shim/win32_native.cpp tests/fuzz/shim/profile_native.cpp
// flags: -Itests/fuzz/shim
#include "playback/playlist/playlist_files.h"
#include "base/log.h"
#include "base/paths.h"
#include "playback/playlist/media_gathering.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/shim/shim_files.h"
#include <cstdlib>

// The player's media types and the file system: nothing names a folder here.
bool IsOpenableMediaName(const WString&) { return false; }
bool IsDirectoryPath(const WString&) { return false; }
WString GetFullPath(const WString& path) { return path; }   // every path here is whole
void ScanFolderRecursive(const WString&, std::vector<WString>&, int) { abort(); }
void LogFormat(const char*, const char*, ...) {}

namespace {

bool StartsWith(const WString& text, const WCHAR* prefix)
{
    return text.compare(0, WString(prefix).size(), prefix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    ShimClearFiles();
    WString path = data[0] & 1 ? TEXT("C:\\Lists\\radio.pls") : TEXT("C:\\Lists\\songs.m3u8");
    ShimPutFile(path, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    std::vector<WString> entries = ReadPlaylistFile(path);
    size_t bytes = 0;
    for (const WString& e : entries) {
        FUZZ_CHECK(!e.empty() && e.find(WCHAR(0)) == WString::npos && e.find('\n') == WString::npos);
        FUZZ_CHECK(StartsWith(e, TEXT("C:\\Lists\\")) || (e.size() >= 3 && e[1] == ':') || StartsWithAsciiNoCase(e, "http://") ||
              StartsWithAsciiNoCase(e, "https://") || StartsWithAsciiNoCase(e, "ftp://"));
        bytes += WideToUtf8(e).size();
    }
    if (data[0] & 1) return 0;
    // Entries from an M3U file are trimmed, valid text: written out they read back the same,
    // as long as re-encoding (ANSI text becomes longer UTF-8) keeps each line in bounds.
    FUZZ_CHECK(WriteM3uPlaylist(TEXT("C:\\Lists\\copy.m3u"), entries));
    if (bytes + 16 * entries.size() < 60000) FUZZ_CHECK(ReadM3u(TEXT("C:\\Lists\\copy.m3u")) == entries);
    return 0;
}
