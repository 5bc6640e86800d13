// The Song History dialog: the stream titles heard lately, with their times;
// a title copied to the clipboard, the history cleared.
#pragma once
#include "base/text.h"
#include <cstdint>

void ShowSongHistoryDialog();
// A list row: the title, a tab and the local time "%Y-%m-%d %H:%M:%S".
WString SongHistoryRow(const WString& title, int64_t timestamp);
// Puts the title on the clipboard as Unicode text and says "Song copied"; an empty
// title or a clipboard that cannot be opened does nothing.
void CopySongToClipboard(HWND owner, const WString& title);
