// 3D audio. The rendering engine is not built yet: there is no engine state, so the
// effects chain attaches nothing for it.
#include "playback/spatial.h"

SpatialAudioState* GetSteamAudio() { return nullptr; }
bool InitSteamAudio(SpatialAudioState*, int) { return false; }
WString GetSteamAudioErrorText(const SpatialAudioState*) { return WString(); }
void SetSteamAudioMode(SpatialAudioState*, int) {}
void SetSteamAudioRearSpeaker(SpatialAudioState*, bool) {}
void CALLBACK SpatialAudioDSPProc(HDSP, DWORD, void*, DWORD, void*) {}
