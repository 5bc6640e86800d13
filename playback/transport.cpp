// Transport.
#include "playback/transport.h"
#include "playback/player.h"

bool PlayPlaylistItem(int index, bool)
{
    if (index < 0 || index >= static_cast<int>(g_player.playlist.size())) return false;
    g_player.currentIndex = index;
    return true;
}

void SeekTo(double) {}
