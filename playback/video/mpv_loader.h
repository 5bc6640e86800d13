// Loading libmpv and resolving its entry points (the engine's side of mpv_api.h).
#pragma once
#include "base/text.h"
#include "playback/video/mpv_api.h"
#include <windows.h>

bool LoadMpv();
// Resolves the entry points of a loaded library and keeps it; a library that lacks one is
// freed, with the reason in the load error.
bool TakeMpvModule(HMODULE module);
// Fills `api` from `module` in the table's order; on the first missing entry point `error`
// says which, and false.
bool ResolveMpvApi(HMODULE module, MpvApi& api, WString& error);
// Loaded already (or put in place by a test), else LoadMpv.
bool EnsureMpvLoaded();
// The system's text for an error code, trailing line breaks, blanks and full stops removed,
// followed by " (0x%08lX)".
WString FormatWin32Error(DWORD code);
void SetMpvFunctionsForTests(const MpvApi& api);
