// The Song History dialog. Stand-ins for now: they do nothing and give empty results.
#include "app/song_history_dialog.h"

void ShowSongHistoryDialog() {}
