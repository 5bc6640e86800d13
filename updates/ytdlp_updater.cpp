// yt-dlp updater.
#include "updates/ytdlp_updater.h"
void StartYtdlpUpdater() {}
