// What the program's own updater is doing: nothing, checking or downloading. Only one
// check or download runs at a time.
#pragma once

enum class UpdateWork { Idle, Checking, Downloading };

// Moves from Idle to Checking; false when a check or download is already running.
bool TryBeginUpdateCheck();
// Moves from Checking to Downloading (the user accepted the offered update).
void BeginUpdateDownload();
void EndUpdateWork();
UpdateWork CurrentUpdateWork();

// Whether the running check's outcome is to be shown: set by a check asked for from
// the menu, also while a silent start-up check is already running.
void SetUpdateReportWanted(bool wanted);
bool UpdateReportWanted();
