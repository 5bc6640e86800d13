// The Playlist Manager dialog: the playlist as a numbered list to play, remove,
// reorder, paste into and save, following the current item.
#pragma once
#include <windows.h>

void ShowPlaylistManager();
// Tells an open Playlist Manager that the current item changed.
void NotifyPlaylistDialog();
