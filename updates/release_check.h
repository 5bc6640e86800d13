// The check for a new release of the program.
#pragma once
#include "app/text.h"

struct UpdateCheckResult {
    bool updateAvailable = false;
    std::string latestVersion;
    std::string latestCommit;
    std::string installerUrl;
    std::string portableUrl;
    std::string releaseNotes;
    std::string error;
    bool silent = false;
};

void StartStartupUpdateCheck();
void OnUpdateCheckResult(HWND mainWindow, const UpdateCheckResult& result, bool silent);
// The check asked for from the Help menu (silent false) or at start-up.
void StartUpdateCheck(HWND mainWindow, bool silent);
