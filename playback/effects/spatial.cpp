// 3D audio over the 3D-audio library loaded at run time from lib\phonon.dll: two
// virtual sources (binaural) or five or six virtual speakers (5.1 surround), in
// blocks of 128 frames with queues between the audio library's blocks and the
// renderer's. The audio thread only tries the lock and passes a block dry when the
// window's thread holds it.
#include "playback/effects/spatial.h"
#include "playback/effects/effects.h"
#include "playback/effects/effects_chain.h"
#include "playback/fault_guard.h"
#include "playback/effects/effects_state.h"
#include "base/speech_queue.h"
#include "platform/spatial/phonon.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {
// Frames per library block. Effects are created for this size, so every buffer handed to Apply
// holds exactly kBlock samples per channel.
const int kBlock = 128;
// Capacity, in frames, of each input queue; once it is full, the rest of a call's frames are not
// queued.
const int kInputQueue = 256;
// Capacity, in frames, of each output queue; a block is rendered only while outputCount + kBlock
// still fits.
const int kOutputQueue = 16384;
// The upmix planes, the speakers array, the labels and the azimuth and gain tables all share this
// order. RC comes last, so a five-speaker render can stop at index 5.
enum Speaker { FL, FR, C, SL, SR, RC, kSpeakers };
const char* const kSpeakerLabels[kSpeakers] = {"FL", "FR", "C", "SL", "SR", "RC"};
} // namespace

// Everything the engine keeps between calls. It is shared by the window's thread (init and mode
// changes) and the audio thread (ProcessSteamAudio), with lock guarding the handles and queues.
struct SpatialAudioState {
    // ProcessSteamAudio's sub-step, from 100 to 200, which EndAfterFault prints when a fault is
    // reported.
    int step = 0;
    bool lockHeld = false;   // the audio thread is inside the critical section
    IPLContext context = nullptr;
    IPLHRTF hrtf = nullptr;
    IPLBinauralEffect left = nullptr, right = nullptr;
    IPLBinauralEffect speakers[kSpeakers] = {};
    // Each of these holds one block, except upmix, which holds one plane per speaker.
    // savedLeft/savedRight keep the left source's ears while outLeft/outRight are reused for the
    // right source.
    std::vector<float> mono, outLeft, outRight, savedLeft, savedRight, upmix, accLeft, accRight;
    // Float copy of a 16-bit stream's buffer, grown as needed and kept between calls.
    std::vector<float> scratch;
    // Frames left over from earlier calls, waiting to start the next block; inputCount says how
    // many are valid.
    std::vector<float> inLeftQueue, inRightQueue;
    int inputCount = 0;
    // Rendered frames not yet written back to the stream, always starting at index 0; outputCount
    // says how many.
    std::vector<float> outLeftQueue, outRightQueue;
    int outputCount = 0;
    // Rate the context, HRTF and effects were made for; a different rate in InitSteamAudio
    // rebuilds them all.
    int sampleRate = 0;
    // Set last in InitSteamAudio and cleared before handles are released, so the audio thread
    // renders only with a complete set of effects.
    bool initialised = false;
    // 1 selects the six virtual speakers; any other value selects the two binaural sources.
    int mode = 0;
    // Read once per block by RenderVirtualSurround, so a change needs no rebuild.
    bool rearSpeaker = true;
    WString errorText;
    CRITICAL_SECTION lock;
};

namespace {
// Made on first use by GetSteamAudio; the DSP and the fault handler read it directly, checking for
// null first.
SpatialAudioState* g_spatialAudio = nullptr;
// The first LoadLibraryOnce call sets g_loadTried. g_loaded then holds that attempt's result for
// every later call and for the release helpers.
bool g_loadTried = false, g_loaded = false;
// Last warning or error from the library's log callback. It is emptied before context creation, so
// a non-empty text belongs to that attempt.
char g_libraryMessage[1024];
PFN_iplContextCreate p_iplContextCreate;
PFN_iplContextRelease p_iplContextRelease;
PFN_iplHRTFCreate p_iplHRTFCreate;
PFN_iplHRTFRelease p_iplHRTFRelease;
PFN_iplBinauralEffectCreate p_iplBinauralEffectCreate;
PFN_iplBinauralEffectRelease p_iplBinauralEffectRelease;
PFN_iplBinauralEffectApply p_iplBinauralEffectApply;
// Written on the audio thread and taken by exchange on the window's thread, hence atomic.
std::atomic<bool> g_faulted{false};   // the DSP faulted; the window's thread forgets its handle
int g_dspStep = 0;                      // SpatialAudioDSP's progress, 1 to 11
const DWORD kFloatInvalidOperation = 0xC0000090;   // what a trapping FPU raises for a NaN

float P(int id) { return EffectParamValueForDsp(id); }

void IPLCALL LogCallback(IPLLogLevel level, const char* message)
{
    // Lower levels are dropped; each kept message overwrites the last and is cut to the buffer's
    // size.
    if (level != IPL_LOGLEVEL_WARNING && level != IPL_LOGLEVEL_ERROR) return;
    snprintf(g_libraryMessage, sizeof g_libraryMessage, "%s", message ? message : "(null)");
}

// The attribute lets the compiler check each call's arguments against its format.
void SetError(SpatialAudioState* s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void SetError(SpatialAudioState* s, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    s->errorText = Utf8ToWide(text);
}

bool LoadLibraryOnce()
{
    // Later calls return the first attempt's result, even a failure, without loading again.
    if (g_loadTried) return g_loaded;
    g_loadTried = true;
    WCHAR exe[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    WString folder(exe, n);
    size_t slash = folder.find_last_of(TEXT('\\'));
    // Keeps the trailing backslash, so appending "lib" names the subfolder beside the executable.
    folder = slash == WString::npos ? WString() : folder.substr(0, slash + 1);
    // Lets libraries that phonon.dll itself loads be found in the same folder.
    SetDllDirectoryW((folder + TEXT("lib")).c_str());
    HMODULE module = LoadLibraryW((folder + TEXT("lib\\phonon.dll")).c_str());
    if (!module) return false;
#define QV_FIND(name) p_##name = reinterpret_cast<PFN_##name>(reinterpret_cast<void*>(GetProcAddress(module, #name)))
    QV_FIND(iplContextCreate);
    QV_FIND(iplContextRelease);
    QV_FIND(iplHRTFCreate);
    QV_FIND(iplHRTFRelease);
    QV_FIND(iplBinauralEffectCreate);
    QV_FIND(iplBinauralEffectRelease);
    QV_FIND(iplBinauralEffectApply);
#undef QV_FIND
    // The library counts as loaded only when all seven entry points were found.
    g_loaded = p_iplContextCreate && p_iplContextRelease && p_iplHRTFCreate && p_iplHRTFRelease &&
               p_iplBinauralEffectCreate && p_iplBinauralEffectRelease && p_iplBinauralEffectApply;
    return g_loaded;
}

void ReleaseEffects(SpatialAudioState* s)
{
    // Without the library there are no release functions, and no handles could have been made.
    if (!g_loaded) return;
    p_iplBinauralEffectRelease(&s->left);
    p_iplBinauralEffectRelease(&s->right);
    // All six speaker slots are released whatever the mode.
    for (auto& e : s->speakers) p_iplBinauralEffectRelease(&e);
}

void ReleaseAll(SpatialAudioState* s)
{
    ReleaseEffects(s);
    if (g_loaded) {
        p_iplHRTFRelease(&s->hrtf);
        p_iplContextRelease(&s->context);
    }
    // Swapping with an empty vector frees the memory, which clear would keep; InitSteamAudio sizes
    // them again before use.
    for (auto* v : {&s->mono, &s->outLeft, &s->outRight, &s->savedLeft, &s->savedRight, &s->upmix, &s->accLeft,
                    &s->accRight, &s->inLeftQueue, &s->inRightQueue, &s->outLeftQueue, &s->outRightQueue})
        std::vector<float>().swap(*v);
}

IPLAudioSettings AudioSettings(SpatialAudioState* s) { return {s->sampleRate, kBlock}; }

// The effects of the current mode; the failing one's label, or null when all were made.
IPLerror CreateEffects(SpatialAudioState* s, const char** failed)
{
    IPLAudioSettings audio = AudioSettings(s);
    IPLBinauralEffectSettings settings = {s->hrtf};
    // Surround makes all six speakers, the rear one included, so switching rearSpeaker later needs
    // no new effect.
    if (s->mode == 1) {
        for (int i = 0; i < kSpeakers; ++i) {
            IPLerror e = p_iplBinauralEffectCreate(s->context, &audio, &settings, &s->speakers[i]);
            if (e != IPL_STATUS_SUCCESS) {
                *failed = kSpeakerLabels[i];
                return e;
            }
        }
        return IPL_STATUS_SUCCESS;
    }
    // L is made first, then R, and the label names the one that failed; an effect made before a
    // failure is left for ReleaseAll to free.
    IPLerror e = p_iplBinauralEffectCreate(s->context, &audio, &settings, &s->left);
    if (e != IPL_STATUS_SUCCESS) {
        *failed = "L";
        return e;
    }
    e = p_iplBinauralEffectCreate(s->context, &audio, &settings, &s->right);
    if (e != IPL_STATUS_SUCCESS) *failed = "R";
    return e;
}

void ResetQueues(SpatialAudioState* s)
{
    // Drops any partial input. The output is primed with one silent block, so the wet signal
    // trails the dry by at least kBlock frames.
    s->inputCount = 0;
    std::fill(s->outLeftQueue.begin(), s->outLeftQueue.begin() + kBlock, 0.0f);
    std::fill(s->outRightQueue.begin(), s->outRightQueue.begin() + kBlock, 0.0f);
    s->outputCount = kBlock;   // the output starts with one block of silence
}

void Apply(SpatialAudioState* s, IPLBinauralEffect effect, const float* input, float azimuth, float* left, float* right)
{
    // The library reads from mono, so the caller's block is only read.
    std::copy(input, input + kBlock, s->mono.begin());
    float dir[3];
    // The source sits on a unit circle at this azimuth. The listener position is read on every
    // call, so moving the listener turns each source.
    ComputeSourceDirection(azimuth, P(EFFECT_3D_LISTENER_X), P(EFFECT_3D_LISTENER_Y), P(EFFECT_3D_LISTENER_Z), dir);
    IPLBinauralEffectParams params = {{dir[0], dir[1], dir[2]}, IPL_HRTFINTERPOLATION_NEAREST, 1.0f, s->hrtf, nullptr};
    float* in[1] = {s->mono.data()};
    float* out[2] = {left, right};
    IPLAudioBuffer inBuffer = {1, kBlock, in}, outBuffer = {2, kBlock, out};
    p_iplBinauralEffectApply(effect, &params, &inBuffer, &outBuffer);
}

// Example: with width 30 and rotation 10, the left input sits at -40 degrees and the right at 20.
void RenderBinauralStereo(SpatialAudioState* s, float* left, float* right)
{
    float width = P(EFFECT_3D_WIDTH), rotation = P(EFFECT_3D_ROTATION);
    // The left source's ears go to the saved buffers, because outLeft/outRight are overwritten by
    // the right source next.
    Apply(s, s->left, left, -width - rotation, s->savedLeft.data(), s->savedRight.data());
    Apply(s, s->right, right, width - rotation, s->outLeft.data(), s->outRight.data());
    for (int i = 0; i < kBlock; ++i) {
        left[i] = (s->savedLeft[i] + s->outLeft[i]) * 0.707f;
        right[i] = (s->savedRight[i] + s->outRight[i]) * 0.707f;
    }
}

void RenderVirtualSurround(SpatialAudioState* s, float* left, float* right)
{
    float width = P(EFFECT_3D_WIDTH), rotation = P(EFFECT_3D_ROTATION);
    bool rear = s->rearSpeaker;
    float* up = s->upmix.data();
    for (int i = 0; i < kBlock; ++i) {
        // Example: for l = 1 and r = 0, mid and side are both 0.5, so C = 0.3, SL = 1.0, SR = -0.5
        // and RC = 0.45.
        float l = left[i], r = right[i], mid = (l + r) * 0.5f, side = (l - r) * 0.5f;
        up[FL * kBlock + i] = l;
        up[FR * kBlock + i] = r;
        up[C * kBlock + i] = 0.6f * mid;
        up[SL * kBlock + i] = 0.5f * l + side;
        up[SR * kBlock + i] = 0.5f * r - side;
        up[RC * kBlock + i] = 0.9f * mid;
    }
    // With width 30, the sides sit at 165 degrees with the rear speaker and 99.9 without it.
    float f = SurroundSideAzimuth(width, rear);
    const float azimuth[kSpeakers] = {rotation - width, rotation + width, rotation, rotation - f, rotation + f, rotation + 180};
    const float gain[kSpeakers] = {0.9f, 0.9f, 0.7f, 1.0f, 1.0f, 1.0f};
    std::fill(s->accLeft.begin(), s->accLeft.end(), 0.0f);
    std::fill(s->accRight.begin(), s->accRight.end(), 0.0f);
    // Without the rear speaker, the loop stops before RC, the last plane.
    for (int k = 0; k < (rear ? 6 : 5); ++k) {
        Apply(s, s->speakers[k], up + k * kBlock, azimuth[k], s->outLeft.data(), s->outRight.data());
        for (int i = 0; i < kBlock; ++i) {
            s->accLeft[i] += s->outLeft[i] * gain[k];
            s->accRight[i] += s->outRight[i] * gain[k];
        }
    }
    float scale = rear ? 0.33f : 0.38f;
    for (int i = 0; i < kBlock; ++i) {
        left[i] = s->accLeft[i] * scale;
        right[i] = s->accRight[i] * scale;
    }
}

// Warm-up: every effect of the mode once over silence (on the window's thread, guarded).
void WarmUp(void* context)
{
    SpatialAudioState* s = static_cast<SpatialAudioState*>(context);
    std::vector<float> silence(kBlock, 0.0f);
    // Mirrors CreateEffects, and the outputs are not kept; a library fault shows up here, so
    // InitSteamAudio fails with its text.
    if (s->mode == 1)
        for (auto effect : s->speakers) Apply(s, effect, silence.data(), 0, s->outLeft.data(), s->outRight.data());
    else
        for (auto effect : {s->left, s->right}) Apply(s, effect, silence.data(), 0, s->outLeft.data(), s->outRight.data());
}

// The 3D DSP's fault: the lock the audio thread held is given back, the effect is
// switched off and taken off the channel, and what happened is said.
void EndAfterFault(DWORD channel, HDSP handle, DWORD code)
{
    SpatialAudioState* s = g_spatialAudio;
    // A fault leaves the lock held, so it is given back here; otherwise the window's thread would
    // wait on it.
    if (s && s->lockHeld) {
        s->lockHeld = false;
        LeaveCriticalSection(&s->lock);
    }
    ClearEffectGroupFlag(EFFECT_GROUP_SPATIAL);
    BASS_ChannelRemoveDSP(channel, handle);
    char text[256];
    // Gives the DSP step, and for step 8 the ProcessSteamAudio sub-step that the text explains.
    snprintf(text, sizeof text,
             "3D Audio crashed at step %d dot %d with exception 0x%08X. 120 is fill, 130 is deinterleave, 150 is "
             "surround, 160 is binaural, 170 is done.",
             g_dspStep, s ? s->step : 0, static_cast<unsigned>(code));
    Speak(text, true);
    // SettleSpatialAudioFault sees this flag and forgets the handle removed above.
    g_faulted = true;
}

// One DSP call's arguments, packed so SpatialAudioDSP fits RunCatchingFaults' single pointer;
// nonFinite is the result it hands back.
struct DspCall {
    DWORD channel;
    void* buffer;
    DWORD length;
    bool nonFinite;
};

// The DSP's work, its step counter set as it goes.
void SpatialAudioDSP(void* context)
{
    DspCall* call = static_cast<DspCall*>(context);
    g_dspStep = 1;
    SpatialAudioState* s = g_spatialAudio;
    BASS_CHANNELINFO info;
    // Any early return leaves the buffer untouched, so the stream plays dry.
    if (!s || !call->buffer) return;
    g_dspStep = 2;
    if (!BASS_ChannelGetInfo(call->channel, &info) || info.chans != 2) return;
    g_dspStep = 3;
    if (!s->initialised) return;
    g_dspStep = 4;
    // The blend parameter is a percentage; 0 or below leaves the buffer dry.
    float blend = P(EFFECT_3D_BLEND) / 100.0f;
    if (blend <= 0.0f) return;
    int frames;
    float* samples;
    if (info.flags & BASS_SAMPLE_FLOAT) {
        g_dspStep = 5;
        // length is in bytes: at two 4-byte floats per frame, 4096 bytes give 512 frames.
        frames = static_cast<int>(call->length / 8);
        samples = static_cast<float*>(call->buffer);
    } else {
        g_dspStep = 6;
        // At two 2-byte samples per frame, 4096 bytes give 1024 frames.
        frames = static_cast<int>(call->length / 4);
        if (static_cast<int>(s->scratch.size()) < frames * 2) s->scratch.resize(frames * 2);
        g_dspStep = 7;
        const short* in = static_cast<const short*>(call->buffer);
        for (int i = 0; i < frames * 2; ++i) s->scratch[i] = in[i] / 32768.0f;
        samples = s->scratch.data();
    }
    g_dspStep = 8;
    ProcessSteamAudio(s, samples, frames, blend);
    // Samples that are not numbers: silenced, and the effect ends as for a fault.
    g_dspStep = 9;
    // One NaN or infinity silences the whole buffer, and the flag ends the effect as a fault
    // would.
    for (int i = 0; i < frames * 2; ++i)
        if (!std::isfinite(samples[i])) {
            std::fill(samples, samples + frames * 2, 0.0f);
            call->nonFinite = true;
            return;
        }
    if (!(info.flags & BASS_SAMPLE_FLOAT)) {
        g_dspStep = 10;
        short* out = static_cast<short*>(call->buffer);
        // Clamping to [-1, 1] keeps the product within the range of a short.
        for (int i = 0; i < frames * 2; ++i) out[i] = static_cast<short>(std::min(1.0f, std::max(-1.0f, samples[i])) * 32767.0f);
    }
    g_dspStep = 11;
}
} // namespace

void ComputeSourceDirection(float azimuth, float x, float y, float z, float out[3])
{
    float a = azimuth * 0.017453292f;
    // Azimuth 0 gives (0, 0, -1) ahead and 90 gives (1, 0, 0) to the right; the listener's
    // position is then subtracted.
    float v[3] = {std::sin(a) - x, -y, -std::cos(a) - z};
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // For example, a listener at (0, 0, -1) with azimuth 0 gives a zero vector, so the fixed
    // forward direction is returned.
    if (length < 0.0001f) {
        out[0] = 0, out[1] = 0, out[2] = -1;
        return;
    }
    for (int i = 0; i < 3; ++i) out[i] = v[i] / length;
}

// Example: width 60 gives 150 degrees with the rear speaker and about 109.8 without it.
float SurroundSideAzimuth(float width, bool rearSpeaker) { return rearSpeaker ? 180.0f - width * 0.5f : width * 0.33f + 90.0f; }

SpatialAudioState* GetSteamAudio()
{
    if (!g_spatialAudio) {
        // A failed allocation returns null and is retried on the next call; the lock is
        // initialised only once the state exists.
        g_spatialAudio = new (std::nothrow) SpatialAudioState();
        if (g_spatialAudio) InitializeCriticalSection(&g_spatialAudio->lock);
    }
    return g_spatialAudio;
}

bool InitSteamAudio(SpatialAudioState* s, int sampleRate)
{
    EnterCriticalSection(&s->lock);
    // The guard's destructor leaves the lock on every return below.
    struct Leave {
        CRITICAL_SECTION* cs;
        ~Leave() { LeaveCriticalSection(cs); }
    } leave{&s->lock};
    s->errorText.clear();
    // The same rate while running needs no rebuild, though the error text is still cleared.
    if (s->initialised && s->sampleRate == sampleRate) return true;
    if (s->initialised) {
        s->initialised = false;
        ReleaseAll(s);
    }
    if (!LoadLibraryOnce()) {
        SetError(s, "Failed to load phonon.dll from lib\\ folder. Make sure phonon.dll is in the lib subfolder next to "
                    "Quorvelline.exe.");
        return false;
    }
    s->sampleRate = sampleRate;
    // Emptied so that after a failure, a message can only come from this attempt.
    g_libraryMessage[0] = 0;
    IPLContextSettings contextSettings = {STEAMAUDIO_VERSION, LogCallback, nullptr, nullptr, IPL_SIMDLEVEL_AVX2, 0};
    IPLerror e = p_iplContextCreate(&contextSettings, &s->context);
    if (e != IPL_STATUS_SUCCESS) {
        if (g_libraryMessage[0]) SetError(s, "Steam Audio context creation failed (error %d): %s", e, g_libraryMessage);
        else SetError(s, "Steam Audio context creation failed (error %d). phonon.dll may be corrupt or incompatible.", e);
        ReleaseAll(s);
        return false;
    }
    IPLAudioSettings audio = AudioSettings(s);
    IPLHRTFSettings hrtfSettings = {IPL_HRTFTYPE_DEFAULT, nullptr, nullptr, 0, 1.0f, IPL_HRTFNORMTYPE_NONE};
    e = p_iplHRTFCreate(s->context, &audio, &hrtfSettings, &s->hrtf);
    if (e != IPL_STATUS_SUCCESS) {
        if (g_libraryMessage[0]) SetError(s, "HRTF creation failed (error %d): %s", e, g_libraryMessage);
        else SetError(s, "HRTF creation failed (error %d, sample rate %d Hz). The audio format may be unsupported.", e, sampleRate);
        ReleaseAll(s);
        return false;
    }
    const char* failed = nullptr;
    // Builds the effects for whatever mode SetSteamAudioMode stored, even one set before init.
    e = CreateEffects(s, &failed);
    if (e != IPL_STATUS_SUCCESS) {
        if (s->mode == 1) SetError(s, "%s mode: binaural effect (%s) creation failed (error %d).", "5.1 Surround", failed, e);
        else SetError(s, "Binaural effect (%s) creation failed (error %d).", failed, e);
        ReleaseAll(s);
        return false;
    }
    // Every buffer is sized before WarmUp, which writes through mono and outLeft/outRight.
    for (auto* v : {&s->mono, &s->outLeft, &s->outRight, &s->savedLeft, &s->savedRight, &s->accLeft, &s->accRight})
        v->assign(kBlock, 0.0f);
    s->upmix.assign(kSpeakers * kBlock, 0.0f);
    s->inLeftQueue.assign(kInputQueue, 0.0f);
    s->inRightQueue.assign(kInputQueue, 0.0f);
    s->outLeftQueue.assign(kOutputQueue, 0.0f);
    s->outRightQueue.assign(kOutputQueue, 0.0f);
    DWORD code = 0;
    if (!RunCatchingFaults(WarmUp, s, &code)) {
        std::string text = SpatialAudioExceptionText(code);
        SetError(s, "%s", text.c_str());
        ReleaseAll(s);
        return false;
    }
    // Warm-up output is dropped and the queues restart. initialised comes last, so the audio
    // thread never sees a partial state.
    ResetQueues(s);
    s->initialised = true;
    return true;
}

// These accessors accept null, since GetSteamAudio may return it.
WString GetSteamAudioErrorText(const SpatialAudioState* s) { return s ? s->errorText : WString(); }
bool IsSteamAudioInitialised(const SpatialAudioState* s) { return s && s->initialised; }
int SteamAudioSampleRate(const SpatialAudioState* s) { return s ? s->sampleRate : 0; }

void SetSteamAudioMode(SpatialAudioState* s, int mode)
{
    if (!s) return;
    EnterCriticalSection(&s->lock);
    if (mode != s->mode) {
        bool was = s->initialised;
        // Cleared before the effects go, so ProcessSteamAudio's unlocked check returns early.
        s->initialised = false;
        ReleaseEffects(s);
        s->mode = mode;
        // Effects are rebuilt only when the engine was running; otherwise the mode is just stored.
        // A failed rebuild leaves initialised false with no error text.
        if (was && s->hrtf) {
            const char* failed = nullptr;
            bool ok = CreateEffects(s, &failed) == IPL_STATUS_SUCCESS;
            ResetQueues(s);
            s->initialised = ok;
        }
    }
    LeaveCriticalSection(&s->lock);
}

void SetSteamAudioRearSpeaker(SpatialAudioState* s, bool on)
{
    // Written without the lock.
    if (s) s->rearSpeaker = on;
}

void ProcessSteamAudio(SpatialAudioState* s, float* samples, int frames, float blend)
{
    s->step = 100;
    // This cheap check runs without the lock; it is repeated once the lock is held.
    if (!s->initialised || frames <= 0) return;
    s->step = 101;
    // The audio thread never waits here: while the window's thread holds the lock, the block
    // passes dry.
    if (!TryEnterCriticalSection(&s->lock)) return;
    s->lockHeld = true;
    s->step = 102;
    if (!s->initialised) {
        s->lockHeld = false;
        LeaveCriticalSection(&s->lock);
        return;
    }
    s->step = 110;
    int taken = 0;
    float block[2][kBlock];
    // Example: with inputCount 50 and frames 300, block one takes 50 queued and 78 new frames, and
    // block two takes 128 more (taken = 206). The remaining 94 cannot fill a block, so the loop
    // stops.
    while (s->inputCount + (frames - taken) >= kBlock && s->outputCount + kBlock <= kOutputQueue) {
        s->step = 120;
        int fromQueue = std::min(s->inputCount, kBlock);
        std::copy(s->inLeftQueue.begin(), s->inLeftQueue.begin() + fromQueue, block[0]);
        std::copy(s->inRightQueue.begin(), s->inRightQueue.begin() + fromQueue, block[1]);
        // The remaining queued frames move to the front.
        std::copy(s->inLeftQueue.begin() + fromQueue, s->inLeftQueue.begin() + s->inputCount, s->inLeftQueue.begin());
        std::copy(s->inRightQueue.begin() + fromQueue, s->inRightQueue.begin() + s->inputCount, s->inRightQueue.begin());
        s->inputCount -= fromQueue;
        s->step = 130;
        for (int i = fromQueue; i < kBlock; ++i, ++taken) {
            block[0][i] = samples[2 * taken];
            block[1][i] = samples[2 * taken + 1];
        }
        s->step = 140;
        if (s->mode == 1) {
            s->step = 150;
            RenderVirtualSurround(s, block[0], block[1]);
        } else {
            s->step = 160;
            RenderBinauralStereo(s, block[0], block[1]);
        }
        s->step = 170;
        std::copy(block[0], block[0] + kBlock, s->outLeftQueue.begin() + s->outputCount);
        std::copy(block[1], block[1] + kBlock, s->outRightQueue.begin() + s->outputCount);
        s->outputCount += kBlock;
        s->step = 175;
        if (frames - taken < kBlock && s->inputCount == 0) break;
    }
    s->step = 180;
    // Leftover frames (94 in the example) wait in the queue for the next call.
    for (; taken < frames && s->inputCount < kInputQueue; ++taken, ++s->inputCount) {
        s->inLeftQueue[s->inputCount] = samples[2 * taken];
        s->inRightQueue[s->inputCount] = samples[2 * taken + 1];
    }
    s->step = 190;
    // Samples after n keep their dry values. In the example, outputCount is 128 + 256 = 384, so n
    // = 300 and 84 frames stay queued.
    int n = std::min(s->outputCount, frames);
    for (int i = 0; i < n; ++i) {
        float wl = s->outLeftQueue[i], wr = s->outRightQueue[i];
        // Linear crossfade: a blend of 0.25 gives a quarter wet and three quarters dry.
        if (blend < 1.0f) {
            samples[2 * i] = blend * wl + (1 - blend) * samples[2 * i];
            samples[2 * i + 1] = blend * wr + (1 - blend) * samples[2 * i + 1];
        } else {
            samples[2 * i] = wl;
            samples[2 * i + 1] = wr;
        }
    }
    s->step = 195;
    std::copy(s->outLeftQueue.begin() + n, s->outLeftQueue.begin() + s->outputCount, s->outLeftQueue.begin());
    std::copy(s->outRightQueue.begin() + n, s->outRightQueue.begin() + s->outputCount, s->outRightQueue.begin());
    s->outputCount -= n;
    s->step = 200;
    s->lockHeld = false;
    LeaveCriticalSection(&s->lock);
}

std::string SpatialAudioExceptionText(DWORD code)
{
    // Chooses a message by code, with a general one for any other code; every message shows the
    // code in hex.
    const char* format;
    if (code == 0xC0000005u)
        format = "Steam Audio crashed with an access violation (0x%08X) during processing. phonon.dll may be incompatible "
                 "with this system.";
    else if (code == 0xC000001Du || code == 0xC000001Eu)
        format = "Steam Audio crashed with an illegal instruction (0x%08X). Your CPU may not support the required "
                 "instruction set.";
    else if ((code >> 16) == 0xC06Du)
        format = "Steam Audio failed to load a required DLL (0x%08X). phonon.dll may have missing dependencies.";
    else
        format = "Steam Audio crashed during processing (exception 0x%08X). phonon.dll may be incompatible or corrupt.";
    char text[256];
    snprintf(text, sizeof text, format, static_cast<unsigned>(code));
    return text;
}

void CALLBACK SpatialAudioDSPProc(HDSP handle, DWORD channel, void* buffer, DWORD length, void*)
{
    DspCall call = {channel, buffer, length, false};
    // Reset so that a fault before SpatialAudioDSP's first step reports 0.
    g_dspStep = 0;
    DWORD code = 0;
    if (!RunCatchingFaults(SpatialAudioDSP, &call, &code)) EndAfterFault(channel, handle, code);
    else if (call.nonFinite) EndAfterFault(channel, handle, kFloatInvalidOperation);
}

void SettleSpatialAudioFault()
{
    // exchange clears the flag at once, so ForgetSpatialAudioDsp runs once per fault.
    if (g_faulted.exchange(false)) ForgetSpatialAudioDsp();
}
