// Video engine: until libmpv is wired in, there is no video engine.
#include "playback/video/video.h"
#include "playback/video/mpv_api.h"

// The engine's table and instance; tests install a fake library here.
static MpvApi g_mpvApi;
static mpv_handle* g_mpv;
const MpvApi& MpvFunctions() { return g_mpvApi; }
mpv_handle* MpvInstance() { return g_mpv; }
void InstallMpvForTests(const MpvApi& api, mpv_handle* instance)
{
    g_mpvApi = api;
    g_mpv = instance;
}
void ShutdownMpv() {}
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
