// Recording what is played to WAV, MP3, OGG or FLAC.
#pragma once
void StopRecording();
void ToggleRecording();
