// The MP3 encoder (LAME options such as "--preset cbr 192").
#pragma once
#include "platform/audio/enc/bassenc.h"

HENCODE BASS_Encode_MP3_StartFile(DWORD handle, const char* options, DWORD flags, const void* file);
