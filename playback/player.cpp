// Player state and opening files and streams.
#include "playback/player.h"

PlayerState g_player;

bool OpenAndPlayFile(const WString&) { return false; }
double GetPlaybackPosition() { return 0.0; }
void OnStreamTitleChanged() {}
