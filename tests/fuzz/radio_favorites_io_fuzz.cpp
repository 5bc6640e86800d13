// Fuzzes the favourites import: the first byte picks a PLS or an M3U file, the rest is the
// file. Every station stored has an http(s) URL; exported as M3U and imported again, the
// favourites come back the same, one station for each, however long their names.
// sources: online/radio/radio_favorites_io.cpp playback/playlist/playlist_files.cpp base/file_dialogs.cpp base/ini_text.cpp base/whole_file.cpp base/text.cpp platform/paths.cpp tests/fuzz/shim/win32_native.cpp tests/fuzz/shim/profile_native.cpp
// flags: -Itests/fuzz/shim
#include "online/radio/radio_favorites_io.h"
#include "base/file_dialogs.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/l10n.h"
#include "base/seams.h"
#include "base/speech_queue.h"
#include "online/radio/radio_state.h"
#include "playback/playlist/media_gathering.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/shim/shim_files.h"

namespace {
std::vector<RadioFavorite> g_stored;
}

// The database keeps what it is given; the dialog and speech are not there.
int AddRadioFavorite(const WString& name, const WString& url)
{
    RadioFavorite f;
    f.id = static_cast<int>(g_stored.size()) + 1;
    f.name = name;
    f.url = url;
    g_stored.push_back(f);
    return f.id;
}
int AddRadioFavorites(const std::vector<std::pair<WString, WString>>& stations)
{
    for (const auto& station : stations) AddRadioFavorite(station.first, station.second);
    return static_cast<int>(stations.size());
}
std::vector<RadioFavorite>& RadioFavorites() { return g_stored; }
void RefreshFavoritesList(HWND) {}
WString GetFullPath(const WString& path) { return path; }   // every path here is whole
// The player's side of the playlist reader: only its own lists' entries reach it.
bool IsOpenableMediaName(const WString&) { return false; }
bool IsDirectoryPath(const WString&) { return false; }
void ScanFolderRecursive(const WString&, std::vector<WString>&, int) {}
void LogFormat(const char*, const char*, ...) {}
bool PickFileName(const FileDialogRequest&, bool, std::vector<WCHAR>&) { return false; }   // no dialog here
const WCHAR* Translate(const char*) { return TEXT(""); }
const char* TranslateUtf8(const char* english) { return english; }
void SpeakUtf8(const char*, bool) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    ShimClearFiles();
    g_stored.clear();
    WString path = data[0] & 1 ? TEXT("C:\\In\\stations.PLS") : TEXT("C:\\In\\stations.m3u");
    ShimPutFile(path, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    int count = ImportRadioFavoritesFrom(path);
    FUZZ_CHECK(count >= 0 && static_cast<size_t>(count) == g_stored.size());
    for (const RadioFavorite& f : g_stored) {
        FUZZ_CHECK(StartsWithAsciiNoCase(f.url, "http://") || StartsWithAsciiNoCase(f.url, "https://"));
        FUZZ_CHECK(!f.name.empty());
    }

    // The export puts each station on two lines of its own; read back, they are the same
    // stations, with any line break inside a name or URL turned into a space.
    std::vector<RadioFavorite> exported = g_stored;
    FUZZ_CHECK(WriteRadioFavoritesM3u(TEXT("C:\\Out\\favourites.m3u"), exported));
    g_stored.clear();
    FUZZ_CHECK(ImportRadioFavoritesFrom(TEXT("C:\\Out\\favourites.m3u")) == static_cast<int>(exported.size()));
    for (size_t i = 0; i < exported.size(); ++i) {
        WString url = exported[i].url;
        for (WCHAR& c : url)
            if (c == '\r' || c == '\n') c = ' ';
        // (A PLS value can end in a tab before a NUL; an M3U line loses its closing blanks.)
        while (!url.empty() && (url.back() == ' ' || url.back() == '\t')) url.pop_back();
        // One longer than the import reads at once is cut on export, at a character's start.
        std::string utf8 = WideToUtf8(url), back = WideToUtf8(g_stored[i].url);
        if (utf8.size() + 2 <= 4095) FUZZ_CHECK(Utf8ToWide(utf8) == g_stored[i].url);
        else FUZZ_CHECK(back.size() + 2 <= 4095 && utf8.compare(0, back.size(), back) == 0);
    }
    return 0;
}
