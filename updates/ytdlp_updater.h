// Keeping the yt-dlp tool at its latest release: 5 s after start-up, silently, the
// latest release's tag is compared with the installed one and, when they differ or the
// copy is missing, yt-dlp.exe of that tag is fetched, checked and put in place.
#pragma once
#include "base/text.h"

// The per-user data folder (local application data\Quorvelline), created when missing.
WString GetLocalDataFolder();
// Whether a release tag may be placed in a download path (letters, digits, '.', '-', '_').
bool IsSafeReleaseTag(const std::string& tag);

// One check and, when needed, one download, without the start-up delay. The new file is
// written as "<target>.new" and replaces the target only after its SHA-256 matched the
// digest the release publishes; then the yt-dlp path and [YouTube] YtdlpVersion are set.
// True when a new copy was installed.
bool RunYtdlpUpdate();

// Starts the delayed check on a detached thread.
void StartYtdlpUpdater();
