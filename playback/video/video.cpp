// Video engine: until libmpv is wired in, there is no video engine.
#include "playback/video/video.h"
void ShutdownMpv() {}
bool IsFullscreen() { return false; }
bool IsMpvAvailable() { return false; }
bool IsVideoFile(const WString&) { return false; }
WString GetMpvLoadError() { return WString(); }
bool IsMpvCreated() { return false; }
bool InitMpv(HWND) { return false; }
bool LoadMpvFile(const WString&) { return false; }
bool LoadMpvUrl(const WString&) { return false; }
void SetMpvVolume(float) {}
void SetMpvMute(bool) {}
double GetMpvTimePos() { return 0.0; }
double GetMpvDuration() { return 0.0; }
bool IsMpvPlaying() { return false; }
bool IsMpvPaused() { return false; }
WString GetMpvMediaTitle() { return WString(); }
void ResumeMpv() {}
void PauseMpv() {}
void ToggleMpvPause() {}
void StopMpv() {}
void SeekMpvRelative(double) {}
void SeekMpvAbsolute(double) {}
