// Convolution reverb. The convolution itself is not built yet: no impulse response
// loads and the DSP passes the audio through.
#include "playback/convolution.h"

struct ConvolutionReverb {
    bool loaded = false;
};

bool LoadImpulseResponse(const WString&) { return false; }

ConvolutionReverb* GetConvolutionReverb()
{
    static ConvolutionReverb instance;
    return &instance;
}

bool IsImpulseResponseLoaded(const ConvolutionReverb* reverb) { return reverb && reverb->loaded; }
bool PrepareConvolution(ConvolutionReverb*, int) { return true; }
void CALLBACK ConvolutionDSP(HDSP, DWORD, void*, DWORD, void*) {}
