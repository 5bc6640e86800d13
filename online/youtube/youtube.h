// YouTube: state reset, the modeless dialog and the audio cache hand-off.
#pragma once
#include "base/text.h"
void ResetYouTubeState();
HWND GetYouTubeDialog();
void OnYouTubeCacheReady(const WString& videoId);
void SetYouTubeVideoMode(bool video);
bool GetYouTubeVideoMode();
void ShowYouTubeDialog(HWND mainWindow);
void TestYouTubePlayback();
// The playback test's version run: what `path` --version prints, without the line end and
// blanks after it; *started tells whether the program could be started, *exitCode how it
// ended (STILL_ACTIVE while it runs on).
WString ReadYtdlpVersion(const WString& path, bool* started, DWORD* exitCode = nullptr);
unsigned long long GetYouTubeCacheSize();   // bytes
int ClearYouTubeCache();                    // files removed
