// The last run's playlist and position, remembered positions and recent files.
#pragma once
#include "base/text.h"
#include <vector>

void SavePlaybackState();
void RestorePlaybackState();
// Fills the playlist and its current index from the last run's [State] and [Playlist]
// and gives the position to resume at; false when nothing was saved to play.
bool LoadSavedPlaylist(double& position);
void SaveRememberedPosition(const WString& path);
// The current item's place, before the playlist is replaced or the program ends.
void SaveCurrentItemPosition();
// Where a long enough file was left last time, in seconds; 0 for none.
double GetRememberedPosition(const WString& path);
void AddRecentFile(const WString& path);
void RebuildRecentFilesMenu(HMENU menuBar);

// The recent files, newest first, at most 10 (loaded and saved with the settings).
std::vector<WString>& RecentFiles();

// The seek steps that Left and Right move by: twelve rows of time or tracks, and
// step 12, one chapter. [Movement] enables rows; the current one is g_settings.currentSeek.
struct SeekStep {
    double amount;       // seconds, or tracks
    const char* label;   // English, translated when spoken
    int controlId;       // its check box on the Options dialog's Movement page
    bool isTrack;
};
const int kSeekStepCount = 12;
const int kChapterSeekStep = 12;
extern const SeekStep g_seekSteps[kSeekStepCount];

void CycleSeekStep(int direction);   // -1 comma, +1 period
double GetSeekStepAmount();          // the current row's amount; 5 for the chapter step
void SpeakSeekStep();
