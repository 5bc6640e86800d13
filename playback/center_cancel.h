// Centre cancel: removes (or keeps only) what is panned to the middle of a stereo
// recording, as a DSP callback on the played stream.
#pragma once
#include "platform/audio/bass.h"

void CALLBACK CenterCancelDSP(HDSP handle, DWORD channel, void* buffer, DWORD length, void* user);
