// The last run's playlist and position, remembered positions and recent files.
#pragma once
#include "app/text.h"
#include <vector>

void SavePlaybackState();
void RestorePlaybackState();
void SaveRememberedPosition(const WString& path);
void AddRecentFile(const WString& path);
void RebuildRecentFilesMenu(HMENU menuBar);

// The recent files, newest first, at most 10 (loaded and saved with the settings).
std::vector<WString>& RecentFiles();
