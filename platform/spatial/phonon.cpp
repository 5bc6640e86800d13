// phonon.dll of our own: binaural rendering with libmysofa's HRTF set (the default
// set, or the file QUORVELLINE_SOFA_FILE names) by FFT convolution with FFTW.
// Each effect keeps the filter of the last direction it rendered and an overlap-add
// tail; a new direction fetches the nearest (or interpolated) measured response,
// with its interaural delay built into the filter.
#include <mysofa.h>
#include "platform/fftw_include.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>
#include "platform/spatial/phonon.h"

namespace {
const int kMaxDelay = 64;   // samples of interaural delay the filter can hold

struct Context {
    IPLLogFunction log = nullptr;
};

struct Hrtf {
    Context* context = nullptr;
    MYSOFA_EASY* sofa = nullptr;
    int rate = 0, length = 0;   // filter length in samples
    float volume = 1.0f;
};

// FFTW's arrays, aligned as its plans want them.
template <typename T>
struct FftArray {
    T* data = nullptr;
    bool Allocate(size_t n)
    {
        data = static_cast<T*>(fftwf_malloc(n * sizeof(T)));
        if (data) std::fill(reinterpret_cast<float*>(data), reinterpret_cast<float*>(data + n), 0.0f);
        return data != nullptr;
    }
    ~FftArray() { fftwf_free(data); }
    T& operator[](size_t i) { return data[i]; }
    const T& operator[](size_t i) const { return data[i]; }
};

// The planner is not re-entrant; the program plans transforms of its own, on other
// threads, so FFTW's own planner lock is switched on when the library loads.
// Plans are measured, for at most 50 ms each (the program's own do the same).
struct PlannerLock {
    PlannerLock()
    {
        fftwf_make_planner_thread_safe();
        fftwf_set_timelimit(0.05);
    }
} g_plannerLock;

struct Effect {
    Hrtf* hrtf = nullptr;
    int frame = 0, size = 0;    // frame size, transform size
    fftwf_plan forward = nullptr, inverse = nullptr;
    FftArray<fftwf_complex> filterLeft, filterRight, spectrum, product;
    FftArray<float> time;
    std::vector<float> accumulatorLeft, accumulatorRight, irLeft, irRight;
    IPLVector3 direction = {0, 0, 0};
    bool haveFilter = false;
};

void Log(Context* context, IPLLogLevel level, const std::string& text)
{
    if (context && context->log) context->log(level, text.c_str());
}

void Transform(Effect* e, const float* ir, int delay, FftArray<fftwf_complex>& out)
{
    std::fill(e->time.data, e->time.data + e->size, 0.0f);
    // The inverse transform's 1/size goes into the filter.
    const float scale = e->hrtf->volume / static_cast<float>(e->size);
    for (int i = 0; i < e->hrtf->length && i + delay < e->size; ++i) e->time[i + delay] = ir[i] * scale;
    fftwf_execute_dft_r2c(e->forward, e->time.data, out.data);
}

void FetchFilter(Effect* e, const IPLVector3& d, bool nearest)
{
    // SOFA coordinates: x ahead, y left, z up.
    float x = -d.z, y = -d.x, z = d.y;
    float delayLeft = 0, delayRight = 0;
    if (nearest) mysofa_getfilter_float_nointerp(e->hrtf->sofa, x, y, z, e->irLeft.data(), e->irRight.data(), &delayLeft, &delayRight);
    else mysofa_getfilter_float(e->hrtf->sofa, x, y, z, e->irLeft.data(), e->irRight.data(), &delayLeft, &delayRight);
    int left = std::min(kMaxDelay, std::max(0, static_cast<int>(std::lround(delayLeft * e->hrtf->rate))));
    int right = std::min(kMaxDelay, std::max(0, static_cast<int>(std::lround(delayRight * e->hrtf->rate))));
    Transform(e, e->irLeft.data(), left, e->filterLeft);
    Transform(e, e->irRight.data(), right, e->filterRight);
    e->direction = d;
    e->haveFilter = true;
}

void Convolve(Effect* e, const FftArray<fftwf_complex>& filter, std::vector<float>& accumulator, float* out)
{
    int bins = e->size / 2 + 1;
    for (int k = 0; k < bins; ++k) {
        const fftwf_complex& a = e->spectrum[k];
        const fftwf_complex& b = filter[k];
        e->product[k][0] = a[0] * b[0] - a[1] * b[1];
        e->product[k][1] = a[0] * b[1] + a[1] * b[0];
    }
    fftwf_execute_dft_c2r(e->inverse, e->product.data, e->time.data);
    for (int i = 0; i < e->size; ++i) accumulator[i] += e->time[i];
    std::copy(accumulator.begin(), accumulator.begin() + e->frame, out);
    std::copy(accumulator.begin() + e->frame, accumulator.end(), accumulator.begin());
    std::fill(accumulator.end() - e->frame, accumulator.end(), 0.0f);
}

void FreeEffect(Effect* e)
{
    if (!e) return;
    if (e->forward) fftwf_destroy_plan(e->forward);
    if (e->inverse) fftwf_destroy_plan(e->inverse);
    delete e;
}
} // namespace

extern "C" {

IPLerror IPLCALL iplContextCreate(IPLContextSettings* settings, IPLContext* context)
{
    if (!settings || !context) return IPL_STATUS_FAILURE;
    Context* c = new (std::nothrow) Context();
    if (!c) return IPL_STATUS_OUTOFMEMORY;
    c->log = settings->logCallback;
    *context = reinterpret_cast<IPLContext>(c);
    return IPL_STATUS_SUCCESS;
}

void IPLCALL iplContextRelease(IPLContext* context)
{
    if (!context || !*context) return;
    delete reinterpret_cast<Context*>(*context);
    *context = nullptr;
}

IPLerror IPLCALL iplHRTFCreate(IPLContext context, IPLAudioSettings* audio, IPLHRTFSettings* settings, IPLHRTF* hrtf)
{
    Context* c = reinterpret_cast<Context*>(context);
    if (!c || !audio || !settings || !hrtf || audio->samplingRate <= 0) return IPL_STATUS_FAILURE;
    char named[1024];
    DWORD n = GetEnvironmentVariableA("QUORVELLINE_SOFA_FILE", named, sizeof named);
    const char* path = n > 0 && n < sizeof named ? named : nullptr;
    if (settings->type == IPL_HRTFTYPE_SOFA && settings->sofaFileName) path = settings->sofaFileName;
    if (!path || !*path) path = "/usr/share/libmysofa/default.sofa";
    int length = 0, err = 0;
    MYSOFA_EASY* sofa = mysofa_open(path, static_cast<float>(audio->samplingRate), &length, &err);
    if (!sofa || err != MYSOFA_OK || length <= 0) {
        if (sofa) mysofa_close(sofa);
        Log(c, IPL_LOGLEVEL_ERROR,
            std::string("cannot read the HRTF set ") + path + " (libmysofa error " + std::to_string(err) + ")");
        return IPL_STATUS_INITIALIZATION;
    }
    Hrtf* h = new (std::nothrow) Hrtf();
    if (!h) {
        mysofa_close(sofa);
        return IPL_STATUS_OUTOFMEMORY;
    }
    h->context = c;
    h->sofa = sofa;
    h->rate = audio->samplingRate;
    h->length = length;
    h->volume = settings->volume > 0 ? settings->volume : 1.0f;
    *hrtf = reinterpret_cast<IPLHRTF>(h);
    return IPL_STATUS_SUCCESS;
}

void IPLCALL iplHRTFRelease(IPLHRTF* hrtf)
{
    if (!hrtf || !*hrtf) return;
    Hrtf* h = reinterpret_cast<Hrtf*>(*hrtf);
    mysofa_close(h->sofa);
    delete h;
    *hrtf = nullptr;
}

IPLerror IPLCALL iplBinauralEffectCreate(IPLContext context, IPLAudioSettings* audio, IPLBinauralEffectSettings* settings,
                                         IPLBinauralEffect* effect)
{
    if (!context || !audio || !settings || !settings->hrtf || !effect || audio->frameSize <= 0) return IPL_STATUS_FAILURE;
    Effect* e = new (std::nothrow) Effect();
    if (!e) return IPL_STATUS_OUTOFMEMORY;
    e->hrtf = reinterpret_cast<Hrtf*>(settings->hrtf);
    e->frame = audio->frameSize;
    e->size = 2;
    while (e->size < e->frame + e->hrtf->length + kMaxDelay) e->size *= 2;
    int bins = e->size / 2 + 1;
    if (!e->filterLeft.Allocate(bins) || !e->filterRight.Allocate(bins) || !e->spectrum.Allocate(bins) ||
        !e->product.Allocate(bins) || !e->time.Allocate(e->size)) {
        FreeEffect(e);
        return IPL_STATUS_OUTOFMEMORY;
    }
    e->forward = fftwf_plan_dft_r2c_1d(e->size, e->time.data, e->spectrum.data, FFTW_MEASURE);
    e->inverse = fftwf_plan_dft_c2r_1d(e->size, e->product.data, e->time.data, FFTW_MEASURE);
    if (!e->forward || !e->inverse) {
        FreeEffect(e);
        return IPL_STATUS_OUTOFMEMORY;
    }
    e->accumulatorLeft.assign(e->size, 0.0f);
    e->accumulatorRight.assign(e->size, 0.0f);
    e->irLeft.resize(e->hrtf->length);
    e->irRight.resize(e->hrtf->length);
    *effect = reinterpret_cast<IPLBinauralEffect>(e);
    return IPL_STATUS_SUCCESS;
}

void IPLCALL iplBinauralEffectRelease(IPLBinauralEffect* effect)
{
    if (!effect || !*effect) return;
    FreeEffect(reinterpret_cast<Effect*>(*effect));
    *effect = nullptr;
}

IPLAudioEffectState IPLCALL iplBinauralEffectApply(IPLBinauralEffect effect, IPLBinauralEffectParams* params,
                                                   IPLAudioBuffer* in, IPLAudioBuffer* out)
{
    Effect* e = reinterpret_cast<Effect*>(effect);
    if (!e || !params || !in || !out || in->numChannels < 1 || out->numChannels < 2 || in->numSamples != e->frame ||
        out->numSamples != e->frame)
        return IPL_AUDIOEFFECTSTATE_TAILCOMPLETE;
    const IPLVector3& d = params->direction;
    if (!e->haveFilter || d.x != e->direction.x || d.y != e->direction.y || d.z != e->direction.z)
        FetchFilter(e, d, params->interpolation == IPL_HRTFINTERPOLATION_NEAREST);
    const float* mono = in->data[0];
    std::fill(e->time.data, e->time.data + e->size, 0.0f);
    std::copy(mono, mono + e->frame, e->time.data);
    fftwf_execute(e->forward);
    Convolve(e, e->filterLeft, e->accumulatorLeft, out->data[0]);
    Convolve(e, e->filterRight, e->accumulatorRight, out->data[1]);
    float blend = std::min(1.0f, std::max(0.0f, params->spatialBlend));
    if (blend < 1.0f)
        for (int i = 0; i < e->frame; ++i) {
            out->data[0][i] = blend * out->data[0][i] + (1 - blend) * mono[i];
            out->data[1][i] = blend * out->data[1][i] + (1 - blend) * mono[i];
        }
    return IPL_AUDIOEFFECTSTATE_TAILREMAINING;
}

} // extern "C"
