// Audio engine set-up.
#include "playback/audio_engine.h"
bool InitAudio(HWND) { return true; }
void ShutdownAudio() {}
