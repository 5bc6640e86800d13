// Centre cancel. The spectral processing is not built yet: the DSP passes the audio through.
#include "playback/center_cancel.h"

void CALLBACK CenterCancelDSP(HDSP, DWORD, void*, DWORD, void*) {}
