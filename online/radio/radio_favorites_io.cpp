// Importing radio favourites from PLS and M3U files and exporting them as M3U.
#include "base/file_dialogs.h"
#include "online/radio/radio_favorites_io.h"
#include "base/text.h"
#include "online/radio/radio_state.h"
#include "base/l10n.h"
#include "base/paths.h"
#include "base/whole_file.h"
#include "base/speech_queue.h"
#include "playback/playlist/playlist_files.h"
#include <commdlg.h>
#include <cstdio>

namespace {

void SayCount(const char* format, int count)
{
    std::string text = WideToUtf8(Translate(format));
    char spoken[256];
    snprintf(spoken, sizeof spoken, text.c_str(), count);
    SpeakUtf8(spoken, true);
}

// A line of at most this many bytes, its LF included, is read back whole by every
// reader of playlists we know of (ours takes lines of up to 64 KiB).
const size_t kImportLineBytes = 4095;

// No CR or LF may reach a line of the file: it would start a line of its own. Nor may
// the line, with `around` bytes of prefix and line end, be longer than a reader takes
// at once: its later pieces could be read as lines (one that begins with "http" as a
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
    // The stations of the file, in its order: (name, URL).
    std::vector<std::pair<WString, WString>> stations;
    ReadPlaylistEntries(GetFullPath(path), PlaylistFormatOf(path), [&](PlaylistFileEntry& entry) {
        if (!HasUrlScheme(entry.target)) return;
        // A name of at most 511 characters, as the station dialog takes one.
        WString name = entry.title.substr(0, 511);
        stations.emplace_back(name.empty() ? entry.target : name, entry.target);
    });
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
