// Playlist navigation and transport: play, pause, stop, seek, volume.
#pragma once
#include "app/text.h"

// Opens playlist item `index` (trying the following items when it fails) and plays
// it, or only loads it when `play` is false.
bool PlayPlaylistItem(int index, bool play);
void SeekTo(double seconds);
