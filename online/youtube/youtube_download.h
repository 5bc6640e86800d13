// Saving a result's audio into the user's Downloads folder, named after its title.
#pragma once
#include "base/text.h"
#include <windows.h>

WString GetYouTubeDownloadFolder();   // ...\Downloads\Quorvelline\YouTube, created on every call
WString SanitizeYouTubeFileName(const WString& title);
bool DownloadYouTubeAudio(const WString& videoId, const WString& title, WString& path);
void DownloadSelectedYouTubeResult(HWND dialog);
