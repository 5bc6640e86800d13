// The Podcasts dialog. Stand-ins for now: they do nothing and give empty results.
#include "online/podcasts/podcasts_dialog.h"

void ShowPodcastsDialog() {}
