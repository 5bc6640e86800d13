// Playlist file reading and writing.
#include "playback/playlist_files.h"

std::vector<WString> ReadPlaylistFile(const WString&) { return {}; }
