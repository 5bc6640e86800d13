// The last run's playlist and position, remembered positions and recent files.
#pragma once
#include "app/text.h"

void SavePlaybackState();
void RestorePlaybackState();
void SaveRememberedPosition(const WString& path);
void AddRecentFile(const WString& path);
void RebuildRecentFilesMenu(HMENU menuBar);
