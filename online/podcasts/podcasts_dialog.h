// The Podcasts dialog (command 940).
#pragma once
#include <windows.h>

void ShowPodcastsDialog();
