// YouTube component state.
#include "online/youtube/youtube.h"
// Every function here does nothing or returns null or zero, except the video mode, which is kept
// in a file-local flag that starts false.
void ResetYouTubeState() {}
HWND GetYouTubeDialog() { return nullptr; }
void OnYouTubeCacheReady(const WString&) {}
static bool g_videoMode;
void SetYouTubeVideoMode(bool video) { g_videoMode = video; }
bool GetYouTubeVideoMode() { return g_videoMode; }
void ShowYouTubeDialog(HWND) {}
void TestYouTubePlayback() {}
unsigned long long GetYouTubeCacheSize() { return 0; }
int ClearYouTubeCache() { return 0; }
