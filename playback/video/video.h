// The video engine over libmpv and full screen.
#pragma once
#include "base/text.h"
void ShutdownMpv();
bool IsFullscreen();
bool IsMpvAvailable();                 // libmpv could be loaded
bool HasVideoExtension(const WString& path);   // one of the 15 video extensions, case ignored
bool IsVideoFile(const WString& path); // a video extension, and the library available (loaded then)
WString GetMpvLoadError();             // why libmpv could not be loaded; empty when unknown
bool IsMpvCreated();
bool InitMpv(HWND host);
bool LoadMpvFile(const WString& path);
bool LoadMpvUrl(const WString& url);
// Whether a failure posted with this count of started files (WM_APP_VIDEO_FAILED) is
// the current load's, not one the user has since replaced.
bool IsCurrentMpvLoad(unsigned filesStarted);
void SetMpvVolume(float level);        // 1.0 is 100 %
void SetMpvMute(bool muted);
double GetMpvTimePos();
double GetMpvDuration();               // seconds; 0 when unknown
bool IsMpvPlaying();
bool IsMpvPaused();
WString GetMpvMediaTitle();            // the media title of the loaded video; empty when none
void ResumeMpv();
void PauseMpv();
void ToggleMpvPause();
void StopMpv();
void SeekMpvRelative(double seconds);
void SeekMpvAbsolute(double seconds);
void SetMpvAudioOnly(bool audioOnly);  // picture off (sound only) or back on
// "script-opts" naming the yt-dlp program for libmpv: backslashes become forward slashes.
std::string YtdlpScriptOpts(const WString& ytdlpPath);
