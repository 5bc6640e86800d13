// The modeless YouTube dialog (resource 750): search or paste a link, play, load more,
// download.
#pragma once
#include <windows.h>
void FillYouTubeResultList(HWND dialog);
void YouTubeSearchOrOpen(HWND dialog);
void PlaySelectedYouTubeResult(HWND dialog);
