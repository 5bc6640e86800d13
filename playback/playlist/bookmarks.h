// Bookmarks: the Bookmarks dialog (filter, jump, delete) and the jump itself.
#pragma once
#include "storage/database.h"
#include <vector>

void ShowBookmarksDialog();
// Plays the bookmark's entry (found in the playlist, else as a playlist of its own)
// and seeks to its position; an entry already current only seeks.
void JumpToBookmark(const Bookmark& bookmark);

// The bookmarks shown: every one with `showAll`, else those of `currentFile`
// (letter case ignored), in the order given.
std::vector<Bookmark> FilterBookmarks(const std::vector<Bookmark>& all, const WString& currentFile, bool showAll);
// The first playlist entry equal to `path` (letter case ignored), or -1.
int FindPlaylistEntry(const std::vector<WString>& playlist, const WString& path);
