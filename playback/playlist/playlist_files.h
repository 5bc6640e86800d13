// Playlist files: M3U, M3U8 and PLS read into playlist entries, and the playlist
// written as an M3U file.
#pragma once
#include "app/text.h"
#include <vector>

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
