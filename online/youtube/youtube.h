// YouTube: state reset, the modeless dialog and the audio cache hand-off.
#pragma once
#include "app/text.h"
void ResetYouTubeState();
HWND GetYouTubeDialog();
void OnYouTubeCacheReady(const WString& videoId);
void SetYouTubeVideoMode(bool video);
bool GetYouTubeVideoMode();
void ShowYouTubeDialog(HWND mainWindow);
void TestYouTubePlayback();
unsigned long long GetYouTubeCacheSize();   // bytes
int ClearYouTubeCache();                    // files removed
