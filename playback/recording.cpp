// Recording.
#include "playback/recording.h"
void StopRecording() {}
void ToggleRecording() {}
