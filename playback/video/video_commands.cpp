// Video commands: full screen, subtitles, audio tracks, aspect ratio and screenshots. Stand-ins for now: they do nothing and give empty results.
#include "playback/video/video_commands.h"

void ToggleFullscreen(HWND) {}
void CycleSubtitles() {}
void LoadSubtitleFile(const WString&) {}
void SelectSubtitleTrack(int) {}
void CycleAudioTrack() {}
void CycleAspectRatio() {}
void TakeScreenshot() {}
