// Running yt-dlp as a hidden child and reading what it prints, and every argument text
// the program builds for it (searches, playlists, the cache, refreshes and downloads).
#pragma once
#include "base/text.h"

// A child reads as hung only after this long without a byte of output while its output
// is still open (a download with --quiet prints nothing until it ends); it is then ended.
const DWORD kYtdlpSilenceMs = 600000;
// After a child has closed its output, the wait for it to end; it is never ended then.
const DWORD kYtdlpExitWaitMs = 30000;

// yt-dlp is available: its path is set and names an existing file.
bool IsYtdlpAvailable();

// Runs yt-dlp with `arguments` and returns everything it wrote to standard output and
// standard error, decoded from UTF-8; "" when yt-dlp is unavailable or cannot start.
// Reads until the child closes its output (or ends), then waits up to kYtdlpExitWaitMs
// for it to end. Only a child silent for `silenceMs` with its output open is ended.
// Called from the window's thread, the run goes on a worker while the window answers
// (RunWithoutBlockingWindow): Escape ends the child and every process it started, and
// the run gives "" (not started, for RunProgram's `started`), as a tool that failed.
WString RunYtdlp(const WString& arguments, DWORD silenceMs = kYtdlpSilenceMs);
// The same for any program path, with its own wait for the end (the playback test's
// version run waits 10 s). `exitCode` gets the child's exit code, or STILL_ACTIVE when
// it had not ended by then.
WString RunProgram(const WString& program, const WString& arguments, DWORD silenceMs, DWORD exitWaitMs,
                   bool* started = nullptr, DWORD* exitCode = nullptr);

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
