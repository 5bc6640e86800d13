// The Song History dialog.
#pragma once
#include <windows.h>

void ShowSongHistoryDialog();
