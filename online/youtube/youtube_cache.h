// The YouTube audio cache: its folder and files, the four ways a result is played, the
// background cache download and refresh, and the hand-over from stream to cached file.
#pragma once
#include "base/text.h"
#include "playback/player.h"
#include "online/youtube/ytdlp_runner.h"

WString GetYouTubeCacheFolder();                 // created on every call
WString FindCachedAudio(const WString& id);      // "" when none
WString CacheMarkerPath(const WString& id);
void WriteCacheMarker(const WString& id);
void ApplyCacheRefresh(const WString& id);
void StartCacheRefresh(const WString& id);
// The cached audio, downloading it first when needed (one download of an id at a time:
// a second caller waits for the first to end and takes its file). `silenceMs` is the
// yt-dlp run's limit on silence (RunYtdlp).
bool DownloadToCache(const WString& videoId, WString& path, DWORD silenceMs = kYtdlpSilenceMs);
bool PlayYouTubeVideo(const WString& videoId);
void CleanLegacyTempFolder();

// Whether a cache-ready message for `id` may move playback to the cached file: it is the
// stream started last, still awaited, and still what the player plays.
bool CacheReadyApplies(bool pending, const WString& streamedId, const WString& id, PlaybackMode mode);
