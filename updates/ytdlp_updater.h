// Keeping the yt-dlp tool at its latest release.
#pragma once
void StartYtdlpUpdater();
