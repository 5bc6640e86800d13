// The AAC/MP4 add-on's own entry point: network streams in AAC or MP4.
#pragma once
#include "platform/audio/core/bass.h"

// As BASS_StreamCreateURL, for AAC and MP4 streams; needs the "bass_aac.dll" add-on
// loaded (BASS_ERROR_FILEFORM otherwise, and for other formats).
HSTREAM BASS_AAC_StreamCreateURL(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user);
