// Playlist files: M3U, M3U8 and PLS read, M3U written.
#pragma once
#include "app/text.h"
#include <vector>

std::vector<WString> ReadPlaylistFile(const WString& path);
