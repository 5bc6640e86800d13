// YouTube component state.
#include "online/youtube/youtube.h"
void ResetYouTubeState() {}
HWND GetYouTubeDialog() { return nullptr; }
void OnYouTubeCacheReady(const WString&) {}
