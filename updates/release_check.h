// The check for a new release of the program: the release list of its repository,
// the newest release's version, commit and Windows assets, compared with this build.
#pragma once
#include "base/text.h"
#include "updates/release_json.h"

// The repository whose release list is asked, under the GITHUB_API endpoint.
extern const char* const kReleaseListPath;

struct UpdateCheckResult {
    bool updateAvailable = false;
    std::string latestVersion;
    std::string latestCommit;
    std::string zipUrl;
    std::string installerUrl;
    std::string releaseNotes;   // raw, escapes left as they are
    std::string errorMessage;   // translated; empty when the check succeeded
    // The chosen assets with their names and published digests, and the release's
    // checksum files, so the download can be checked against them.
    WindowsAssets assets;
    bool silent = false;
};

// The outcome of reading a release-list answer against the given build.
UpdateCheckResult ReadReleaseList(const std::string& text, const char* buildVersion, const char* buildCommit);
// Fetches the release list and reads it against this build.
UpdateCheckResult CheckForUpdate();

// Once per run, 3 s after the call, when [Playback] CheckForUpdates is on: a silent check.
void StartStartupUpdateCheck();
// A check on its own thread; the outcome is posted to the window as
// WM_APP_UPDATE_CHECK_RESULT. While a check runs, another request only makes the running
// one report (when not silent); while a download runs, it is refused with a spoken word.
void StartUpdateCheck(HWND mainWindow, bool silent);

// Replaces the check the thread runs (null: the real one).
void SetReleaseCheckForTests(UpdateCheckResult (*check)());

// Shows the outcome, and on Yes downloads and installs (update_prompt.cpp).
void OnUpdateCheckResult(HWND mainWindow, const UpdateCheckResult& result, bool silent);
