// The Ogg Vorbis encoder (options "--bitrate N" in kbps, or "-q N").
#pragma once
#include "platform/audio/enc/bassenc.h"

HENCODE BASS_Encode_OGG_StartFile(DWORD handle, const char* options, DWORD flags, const void* file);
