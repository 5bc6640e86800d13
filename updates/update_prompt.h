// Telling the user the outcome of a release check and offering the update.
#pragma once
#include "updates/release_check.h"

// The question of an available update, as the Yes/No box shows it.
std::string BuildUpdatePrompt(const UpdateCheckResult& result, const char* buildVersion, const char* buildCommit);
// The asset to download: the installer for an installed copy that has one, else the
// archive when there is one, else the installer.
const ReleaseAsset& ChooseUpdateAsset(const UpdateCheckResult& result, bool installedCopy);
