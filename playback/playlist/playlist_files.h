// Playlist files: M3U, M3U8 and PLS read into playlist entries, and the playlist
// written as an M3U file.
#pragma once
#include "base/text.h"
#include <functional>
#include <vector>

// One entry of a playlist file as the file writes it.
struct PlaylistFileEntry {
    WString target;   // a path (relative ones as they stand) or a URL
    WString title;    // from the "#EXTINF:" line before it or the entry's "TitleN"; may be empty
};
enum class PlaylistFormat { M3u, Pls };
PlaylistFormat PlaylistFormatOf(const WString& path);   // PLS for ".pls" (case ignored), else M3U
// Gives `take` each entry of the file in file order; nothing when it cannot be read. M3U
// lines are read as UTF-8 when they are valid UTF-8, else in the ANSI code page; a line
// of more than 64 KiB is passed over. PLS is read by the settings file's rules, at most
// 1000 entries up to the first missing one, each value of at most 4095 characters.
void ReadPlaylistEntries(const WString& path, PlaylistFormat format,
                         const std::function<void(PlaylistFileEntry&)>& take);

bool IsPlaylistFile(const WString& path);   // ".m3u", ".m3u8" or ".pls", case ignored
// ".pls" files go to ReadPls, every other extension to ReadM3u; a path without
// '.' in its file name gives an empty list. Folders named in the file expand to their audio files;
// an entry whose name ends in a type the player opens (IsOpenableMediaName) is taken
// as a file without asking the file system.
std::vector<WString> ReadPlaylistFile(const WString& path);
std::vector<WString> ReadM3u(const WString& path);
std::vector<WString> ReadPls(const WString& path);

// Writes the byte-order mark, "#EXTM3U" and one entry per line (UTF-8, CR LF).
// False when the file cannot be written; an existing file is then left as it was.
bool WriteM3uPlaylist(const WString& path, const std::vector<WString>& entries);
