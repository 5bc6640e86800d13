// phonon.dll of our own: binaural rendering with libmysofa's HRTF set (the default
// set, or the file QUORVELLINE_SOFA_FILE names) by FFT convolution with FFTW.
// Each effect keeps the filter of the last direction it rendered, cut into partitions
// of one frame; a new direction fetches the nearest (or interpolated) measured
// response, with its interaural delay built into the filter.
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
#include "dsp/spectrum_kernels.h"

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

// The filter is cut into partitions of one frame, each transformed at twice the frame
// size; every frame's input spectrum is kept for as many frames as there are
// partitions, and the output is the sum of each kept spectrum times its partition,
// with the half that overlaps the next frame carried over. Each kept spectrum is
// multiplied with the filter of the direction its own frame was rendered at, so a
// new direction changes what follows and leaves the tail of earlier frames as it
// was, as when each frame is convolved with the whole filter and overlap-added.
struct Effect {
    Hrtf* hrtf = nullptr;
    int frame = 0, size = 0, parts = 0, bins = 0;   // frame size, transform size, partitions
    int stride = 0;   // bins rounded up so that every spectrum starts as aligned as the plans' arrays
    fftwf_plan forward = nullptr, inverse = nullptr;
    // Filter sets (parts + 1, so that a new one never overwrites one still in use), each
    // the partitions of the left ear, then of the right, `stride` bins apart.
    FftArray<fftwf_complex> filters, history, product;
    FftArray<float> time;
    std::vector<int> historySet;   // the filter set each kept spectrum goes with
    std::vector<const float*> terms[2];   // the partitions and spectra one output sums
    int cursor = 0, set = 0;       // the newest kept spectrum, the newest filter set
    std::vector<float> tailLeft, tailRight, irLeft, irRight;
    IPLVector3 direction = {0, 0, 0};
    bool haveFilter = false;
};

void Log(Context* context, IPLLogLevel level, const std::string& text)
{
    if (context && context->log) context->log(level, text.c_str());
}

fftwf_complex* Filter(Effect* e, int set, int ear, int part)
{
    return e->filters.data + (static_cast<size_t>(set) * 2 * e->parts + ear * e->parts + part) * e->stride;
}

void Transform(Effect* e, const float* ir, int delay, int set, int ear)
{
    // The inverse transform's 1/size goes into the filter.
    const float scale = e->hrtf->volume / static_cast<float>(e->size);
    for (int p = 0; p < e->parts; ++p) {
        std::fill(e->time.data, e->time.data + e->size, 0.0f);
        for (int k = 0; k < e->frame; ++k) {
            int i = p * e->frame + k - delay;
            if (i >= 0 && i < e->hrtf->length) e->time[k] = ir[i] * scale;
        }
        fftwf_execute_dft_r2c(e->forward, e->time.data, Filter(e, set, ear, p));
    }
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
    e->set = (e->set + 1) % (e->parts + 1);
    Transform(e, e->irLeft.data(), left, e->set, 0);
    Transform(e, e->irRight.data(), right, e->set, 1);
    e->direction = d;
    e->haveFilter = true;
}

void Convolve(Effect* e, int ear, std::vector<float>& tail, float* out)
{
    const float** h = e->terms[0].data();
    const float** x = e->terms[1].data();
    for (int j = 0; j < e->parts; ++j) {
        int slot = (e->cursor - j + e->parts) % e->parts;
        h[j] = reinterpret_cast<const float*>(Filter(e, e->historySet[slot], ear, j));
        x[j] = reinterpret_cast<const float*>(e->history.data + static_cast<size_t>(slot) * e->stride);
    }
    SumOfProducts(reinterpret_cast<float*>(e->product.data), h, x, e->parts, e->bins);
    fftwf_execute_dft_c2r(e->inverse, e->product.data, e->time.data);
    for (int i = 0; i < e->frame; ++i) {
        out[i] = e->time[i] + tail[i];
        tail[i] = e->time[e->frame + i];
    }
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
    e->size = 2 * e->frame;
    e->bins = e->frame + 1;
    e->stride = (e->bins + 3) & ~3;
    e->parts = (e->hrtf->length + kMaxDelay + e->frame - 1) / e->frame;
    const size_t sets = static_cast<size_t>(e->parts) + 1;
    if (!e->filters.Allocate(sets * 2 * e->parts * e->stride) || !e->history.Allocate(static_cast<size_t>(e->parts) * e->stride) ||
        !e->product.Allocate(e->bins) || !e->time.Allocate(e->size)) {
        FreeEffect(e);
        return IPL_STATUS_OUTOFMEMORY;
    }
    e->forward = fftwf_plan_dft_r2c_1d(e->size, e->time.data, e->history.data, FFTW_MEASURE);
    e->inverse = fftwf_plan_dft_c2r_1d(e->size, e->product.data, e->time.data, FFTW_MEASURE);
    if (!e->forward || !e->inverse) {
        FreeEffect(e);
        return IPL_STATUS_OUTOFMEMORY;
    }
    e->historySet.assign(e->parts, 0);
    e->terms[0].resize(e->parts);
    e->terms[1].resize(e->parts);
    e->tailLeft.assign(e->frame, 0.0f);
    e->tailRight.assign(e->frame, 0.0f);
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
    e->cursor = (e->cursor + 1) % e->parts;
    e->historySet[e->cursor] = e->set;
    std::copy(mono, mono + e->frame, e->time.data);
    std::fill(e->time.data + e->frame, e->time.data + e->size, 0.0f);
    fftwf_execute_dft_r2c(e->forward, e->time.data, e->history.data + static_cast<size_t>(e->cursor) * e->stride);
    Convolve(e, 0, e->tailLeft, out->data[0]);
    Convolve(e, 1, e->tailRight, out->data[1]);
    float blend = std::min(1.0f, std::max(0.0f, params->spatialBlend));
    if (blend < 1.0f)
        for (int i = 0; i < e->frame; ++i) {
            out->data[0][i] = blend * out->data[0][i] + (1 - blend) * mono[i];
            out->data[1][i] = blend * out->data[1][i] + (1 - blend) * mono[i];
        }
    return IPL_AUDIOEFFECTSTATE_TAILREMAINING;
}

} // extern "C"
