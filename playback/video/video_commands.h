// Video commands: full screen, subtitles, audio tracks, aspect ratio and screenshots.
#pragma once
#include "base/text.h"

// Full screen of the main window over its monitor, and back (IsFullscreen in video.h).
void ToggleFullscreen(HWND mainWindow);
// Returns the main window from full screen when it is in it; used when the video goes away.
void LeaveFullscreen(HWND mainWindow);
void CycleSubtitles();
// Adds a subtitle file to the playing video; true when libmpv took it.
bool LoadSubtitleFile(const WString& path);
// 0 or less turns subtitles off; n picks the n-th subtitle track.
void SelectSubtitleTrack(int track);
void CycleAudioTrack();
void CycleAspectRatio();
void TakeScreenshot();
