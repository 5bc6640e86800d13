// The Playlist Manager dialog. Stand-ins for now: they do nothing and give empty results.
#include "playback/playlist_manager.h"

void ShowPlaylistManager() {}
void NotifyPlaylistDialog() {}
