// The Playlist Manager dialog.
#pragma once
#include <windows.h>

void ShowPlaylistManager();
// Tells an open Playlist Manager that the current item changed.
void NotifyPlaylistDialog();
