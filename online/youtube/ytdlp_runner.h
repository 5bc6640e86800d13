// Running yt-dlp as a hidden child and reading what it prints, and every argument text
// the program builds for it (searches, playlists, the cache, refreshes and downloads).
#pragma once
#include "app/text.h"

// The wait for a run on the window's thread: a run that has not ended by then is ended.
const DWORD kYtdlpWaitMs = 30000;
// Runs on worker threads may take longer (a cache download of a long video).
const DWORD kYtdlpWorkerWaitMs = 600000;

// yt-dlp is available: its path is set and names an existing file.
bool IsYtdlpAvailable();

// Runs yt-dlp with `arguments` and returns everything it wrote to standard output and
// standard error, decoded from UTF-8; "" when yt-dlp is unavailable or cannot start.
// A child that has not finished `limitMs` after its start is ended (with what it wrote).
WString RunYtdlp(const WString& arguments, DWORD limitMs = kYtdlpWaitMs);
// The same for any program path (the playback test's version check uses it too).
WString RunProgram(const WString& program, const WString& arguments, DWORD limitMs, bool* started = nullptr);

// Drops every '"', '%', '&', '<', '>', '^' and '|'; nothing else changes.
WString StripShellChars(const WString& text);
// A video or playlist id the program accepts: 1 to 64 ASCII letters, digits, '-' or '_'.
bool IsSafeYouTubeId(const WString& id);
// One quoted argument: the value between double quotes, with the backslashes that end it
// doubled so the closing quote stays a quote (the Windows command-line rule).
WString QuoteArgument(const WString& value);
// Doubles every '%' so that yt-dlp takes a path in an output template literally.
WString EscapeTemplatePercent(const WString& text);

// "https://<web host>/watch?v=<id>" and ".../playlist?list=<id>"; "" for an unsafe id.
WString BuildWatchUrl(const WString& videoId);
WString BuildPlaylistUrl(const WString& playlistId);

// The argument texts. Ids must already be safe; folders and file names are taken as paths.
WString YtdlpSearchArguments(const WString& query, int count);
WString YtdlpPlaylistArguments(const WString& playlistId);
WString YtdlpCacheArguments(const WString& cacheFolder, const WString& videoId);
WString YtdlpRefreshArguments(const WString& cacheFolder, const WString& videoId);
WString YtdlpDownloadArguments(const WString& downloadBase, const WString& videoId);
