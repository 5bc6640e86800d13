// Full screen, until the video commands keep that state: the window is never full screen.
#include "playback/video/video.h"
bool IsFullscreen() { return false; }
