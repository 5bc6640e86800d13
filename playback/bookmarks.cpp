// The Bookmarks dialog. Stand-ins for now: they do nothing and give empty results.
#include "playback/bookmarks.h"

void ShowBookmarksDialog() {}
