// The Playlist Manager's edits of the playlist, as plain functions over the entry
// list and the current index: removing, moving and inserting entries.
#pragma once
#include "base/text.h"
#include <vector>

// "%d. %s": the 1-based number and the entry's text after its last '\' or '/'.
WString PlaylistRowText(int index, const WString& entry);

// Erases the entries at `selection` (ascending indices); the current index follows
// its entry, and becomes -1 when that entry is erased. The number erased.
int RemoveEntries(std::vector<WString>& playlist, int& current, const std::vector<int>& selection);

// Moves the selected entries (ascending) one place up (delta -1) or down (+1), the
// current index following its entry. False, and nothing moves, when the block is
// already at that end or the selection is empty.
bool MoveEntries(std::vector<WString>& playlist, int& current, const std::vector<int>& selection, int delta);

// Inserts `entries` in order before index `at` (clamped to the list); a current
// index at or after `at` moves down by the number inserted. The insertion point used.
int InsertEntries(std::vector<WString>& playlist, int& current, int at, const std::vector<WString>& entries);
