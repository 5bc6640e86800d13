// The FLAC encoder (options "--compression-level-N", may be null).
#pragma once
#include "platform/audio/enc/bassenc.h"

HENCODE BASS_Encode_FLAC_StartFile(DWORD handle, const char* options, DWORD flags, const void* file);
