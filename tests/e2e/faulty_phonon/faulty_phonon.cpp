// A phonon.dll (a Windows DLL, built by mingw) that fails inside its binaural effect,
// for the 3D audio's crash guard: built once per way of failing (FAULTY_PHONON_WAY): 1 an access violation in the
// first apply (the warm-up), 2 one access violation in apply number 1000 and normal
// work before and after it, 3 samples that are not numbers from apply 1000 on.
// Working applies copy the mono source to both ears.
#include "platform/spatial/phonon.h"
#include <atomic>
#include <cmath>
#include <cstring>

#ifndef FAULTY_PHONON_WAY
#define FAULTY_PHONON_WAY 1
#endif

namespace {
struct Handle { int kind; };
std::atomic<long> g_applies{0};
volatile int* g_nowhere = nullptr;

template <typename T> T Make(int kind) { return reinterpret_cast<T>(new Handle{kind}); }
template <typename T> void Release(T* handle)
{
    if (!handle || !*handle) return;
    delete reinterpret_cast<Handle*>(*handle);
    *handle = nullptr;
}
} // namespace

extern "C" {
IPLerror IPLCALL iplContextCreate(IPLContextSettings*, IPLContext* context)
{
    *context = Make<IPLContext>(1);
    return IPL_STATUS_SUCCESS;
}
void IPLCALL iplContextRelease(IPLContext* context) { Release(context); }
IPLerror IPLCALL iplHRTFCreate(IPLContext, IPLAudioSettings*, IPLHRTFSettings*, IPLHRTF* hrtf)
{
    *hrtf = Make<IPLHRTF>(2);
    return IPL_STATUS_SUCCESS;
}
void IPLCALL iplHRTFRelease(IPLHRTF* hrtf) { Release(hrtf); }
IPLerror IPLCALL iplBinauralEffectCreate(IPLContext, IPLAudioSettings*, IPLBinauralEffectSettings*, IPLBinauralEffect* effect)
{
    *effect = Make<IPLBinauralEffect>(3);
    return IPL_STATUS_SUCCESS;
}
void IPLCALL iplBinauralEffectRelease(IPLBinauralEffect* effect) { Release(effect); }
IPLAudioEffectState IPLCALL iplBinauralEffectApply(IPLBinauralEffect, IPLBinauralEffectParams*, IPLAudioBuffer* in,
                                                   IPLAudioBuffer* out)
{
    long call = ++g_applies;
    bool fault = FAULTY_PHONON_WAY == 1 ? call == 1 : FAULTY_PHONON_WAY == 2 && call == 1000;
    if (fault) *g_nowhere = 1;
    bool nan = FAULTY_PHONON_WAY == 3 && call >= 1000;
    for (int c = 0; c < out->numChannels; ++c)
        for (int i = 0; i < out->numSamples; ++i) out->data[c][i] = nan ? NAN : in->data[0][i];
    return IPL_AUDIOEFFECTSTATE_TAILCOMPLETE;
}
}
