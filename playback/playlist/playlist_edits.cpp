// The Playlist Manager's edits of the playlist: remove, move and insert entries,
// keeping the current index on its entry.
#include "playback/playlist/playlist_edits.h"

WString PlaylistRowText(int index, const WString& entry)
{
    // A path without '\' or '/' is shown whole; index 0 with "C:\music\a.mp3" gives "1. a.mp3".
    size_t cut = entry.find_last_of(TEXT("\\/"));
    WString name = cut == WString::npos ? entry : entry.substr(cut + 1);
    return WStrPrintf("%d. ", index + 1) + name;
}

int RemoveEntries(std::vector<WString>& playlist, int& current, const std::vector<int>& selection)
{
    int removed = 0;
    // Erasing from the highest selected index down keeps every lower index still naming its entry;
    // indices outside the list are skipped.
    for (size_t k = selection.size(); k-- > 0;) {
        int i = selection[k];
        if (i < 0 || i >= static_cast<int>(playlist.size())) continue;
        playlist.erase(playlist.begin() + i);
        ++removed;
        // A current index above the erased entry moves up by one, e.g. 5 becomes 4 after erasing
        // 2.
        if (i < current) --current;
        else if (i == current) current = -1;
    }
    return removed;
}

bool MoveEntries(std::vector<WString>& playlist, int& current, const std::vector<int>& selection, int delta)
{
    if (selection.empty() || (delta != -1 && delta != 1)) return false;
    int count = static_cast<int>(playlist.size());
    if (selection.front() < 0 || selection.back() >= count) return false;
    // A block touching the end it moves toward is refused before any swap.
    if (delta < 0 ? selection.front() <= 0 : selection.back() >= count - 1) return false;
    auto swapWith = [&](int i, int j) {
        std::swap(playlist[static_cast<size_t>(i)], playlist[static_cast<size_t>(j)]);
        // When the current index is either swapped slot, it follows its entry to the other.
        if (current == i) current = j;
        else if (current == j) current = i;
    };
    if (delta < 0) {
        // Moving up runs lowest first and moving down highest first, so each selected entry swaps
        // only with an entry that has already moved or is unselected.
        for (int i : selection) swapWith(i, i - 1);
    } else {
        for (size_t k = selection.size(); k-- > 0;) swapWith(selection[k], selection[k] + 1);
    }
    return true;
}

int InsertEntries(std::vector<WString>& playlist, int& current, int at, const std::vector<WString>& entries)
{
    int count = static_cast<int>(playlist.size());
    if (at < 0 || at > count) at = count;
    playlist.insert(playlist.begin() + at, entries.begin(), entries.end());
    // Example: with `at` 2, current 3 and two entries inserted, current becomes 5; -1 stays -1.
    if (current >= at) current += static_cast<int>(entries.size());
    return at;
}
