// Video commands: full screen, subtitles, audio tracks, aspect ratio and screenshots.
#pragma once
#include "app/text.h"

void ToggleFullscreen(HWND mainWindow);
void CycleSubtitles();
void LoadSubtitleFile(const WString& path);
void SelectSubtitleTrack(int track);
void CycleAudioTrack();
void CycleAspectRatio();
void TakeScreenshot();
