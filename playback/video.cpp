// Video engine.
#include "playback/video.h"
void ShutdownMpv() {}
bool IsFullscreen() { return false; }
