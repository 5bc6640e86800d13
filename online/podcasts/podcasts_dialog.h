// The Podcasts dialog.
#pragma once
#include <windows.h>

void ShowPodcastsDialog();
