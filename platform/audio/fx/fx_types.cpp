// The effect types behind BASS_ChannelSetFX: each maps its parameter structure onto
// one of the effect DSPs and keeps the structure as set for BASS_FXGetParameters.
#include "platform/audio/fx/fx_types.h"
#include <cmath>
#include <string>
#include "platform/audio/fx/fx_compressor.h"
#include "platform/audio/fx/fx_echo.h"
#include "platform/audio/fx/fx_freeverb.h"
#include "platform/audio/fx/fx_gain_eq.h"
#include "platform/audio/fx/fx_room_reverbs.h"
#include "platform/audio/core/bass_extend.h"
#include "platform/audio/fx/bass_fx.h"

using namespace fxdsp;

namespace {

// Range checks alone would let NaN through, since every comparison with NaN is false, so the
// callers test this first.
bool Finite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// One effect: the DSP and the parameter structure last set. The core calls every
// function with the channel's lock held, so they never run at the same time.
template <typename Dsp, typename Params>
struct Effect {
    // The DSP is built from the channel's sample rate and channel count; both are also kept.
    Effect(DWORD freq, DWORD chans) : dsp(freq, chans), freq(freq), chans(chans) {}
    Dsp dsp;
    Params params{};
    DWORD freq, chans;
};

// ---- Freeverb ----
using FreeverbFx = Effect<Freeverb, BASS_BFX_FREEVERB>;
void* FreeverbCreate(DWORD freq, DWORD chans) {
    auto* fx = new FreeverbFx(freq, chans);
    // The stored structure mirrors FreeverbParams' defaults field by field, so Get reports what
    // the DSP runs before any set.
    fx->params = {1.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0, BASS_BFX_CHANALL};
    FreeverbParams p;
    // Posting the defaults makes Params and the first processed block see the same values.
    fx->dsp.SetParams(p);
    return fx;
}
bool FreeverbSet(void* state, const void* raw) {
    auto* fx = (FreeverbFx*)state;
    const auto& s = *(const BASS_BFX_FREEVERB*)raw;
    // Every check runs before anything is posted, so a rejected structure leaves both the DSP and
    // the stored copy unchanged.
    if (!Finite({s.fDryMix, s.fWetMix, s.fRoomSize, s.fDamp, s.fWidth})) return false;
    if (s.fRoomSize < 0 || s.fRoomSize > 1 || s.fDamp < 0 || s.fDamp > 1 || s.fWidth < 0 || s.fWidth > 1) return false;
    // Only modes 0 and 1 are accepted; 1 is the freeze mode of FreeverbParams.
    if (s.lMode > 1) return false;
    FreeverbParams p;
    p.dry = s.fDryMix; p.wet = s.fWetMix; p.roomSize = s.fRoomSize; p.damp = s.fDamp;
    p.width = s.fWidth; p.mode = (int)s.lMode; p.channels = s.lChannel;
    fx->dsp.SetParams(p);
    // The raw structure is stored as given, so Get returns exactly what the caller set, not values
    // the DSP later clamps.
    fx->params = s;
    return true;
}

// ---- DX8 reverb ----
using Dx8Fx = Effect<Dx8Reverb, BASS_DX8_REVERB>;
void* Dx8Create(DWORD freq, DWORD chans) {
    auto* fx = new Dx8Fx(freq, chans);
    Dx8ReverbParams d;
    // Nothing is posted here: the Dx8Reverb constructor already applied the same defaults.
    fx->params = {d.inGainDb, d.reverbMixDb, d.reverbTimeMs, d.hfRatio};
    return fx;
}
bool Dx8Set(void* state, const void* raw) {
    auto* fx = (Dx8Fx*)state;
    const auto& s = *(const BASS_DX8_REVERB*)raw;
    if (!Finite({s.fInGain, s.fReverbMix, s.fReverbTime, s.fHighFreqRTRatio})) return false;
    // These ranges match the clamps in Dx8Reverb::Apply, so accepted values reach the network
    // unchanged.
    if (s.fInGain < -96 || s.fInGain > 0 || s.fReverbMix < -96 || s.fReverbMix > 0) return false;
    if (s.fReverbTime < 0.001f || s.fReverbTime > 3000 || s.fHighFreqRTRatio < 0.001f || s.fHighFreqRTRatio > 0.999f)
        return false;
    Dx8ReverbParams p;
    p.inGainDb = s.fInGain; p.reverbMixDb = s.fReverbMix; p.reverbTimeMs = s.fReverbTime; p.hfRatio = s.fHighFreqRTRatio;
    fx->dsp.SetParams(p);
    fx->params = s;
    return true;
}

// ---- I3DL2 reverb ----
using I3dl2Fx = Effect<I3dl2Reverb, BASS_DX8_I3DL2REVERB>;
void* I3dl2Create(DWORD freq, DWORD chans) {
    auto* fx = new I3dl2Fx(freq, chans);
    I3dl2ReverbParams d;
    fx->params = {d.room, d.roomHF, d.roomRolloff, d.decayTime, d.decayHFRatio, d.reflections,
                  d.reflectionsDelay, d.reverb, d.reverbDelay, d.diffusion, d.density, d.hfReference};
    return fx;
}
bool I3dl2Set(void* state, const void* raw) {
    auto* fx = (I3dl2Fx*)state;
    const auto& s = *(const BASS_DX8_I3DL2REVERB*)raw;
    // The millibel fields are integers and need no finiteness check; only the float fields are
    // tested.
    if (!Finite({s.flRoomRolloffFactor, s.flDecayTime, s.flDecayHFRatio, s.flReflectionsDelay, s.flReverbDelay,
                 s.flDiffusion, s.flDensity, s.flHFReference}))
        return false;
    // The limits here are the same as those Apply clamps to, so a rejected structure never reaches
    // the DSP.
    if (s.lRoom < -10000 || s.lRoom > 0 || s.lRoomHF < -10000 || s.lRoomHF > 0) return false;
    if (s.lReflections < -10000 || s.lReflections > 1000 || s.lReverb < -10000 || s.lReverb > 2000) return false;
    if (s.flDecayTime < 0.1f || s.flDecayTime > 20 || s.flDecayHFRatio < 0.1f || s.flDecayHFRatio > 2) return false;
    if (s.flReflectionsDelay < 0 || s.flReflectionsDelay > 0.3f || s.flReverbDelay < 0 || s.flReverbDelay > 0.1f)
        return false;
    if (s.flDiffusion < 0 || s.flDiffusion > 100 || s.flDensity < 0 || s.flDensity > 100) return false;
    if (s.flHFReference < 20 || s.flHFReference > 20000 || s.flRoomRolloffFactor < 0 || s.flRoomRolloffFactor > 10)
        return false;
    I3dl2ReverbParams p;
    p.room = s.lRoom; p.roomHF = s.lRoomHF; p.roomRolloff = s.flRoomRolloffFactor; p.decayTime = s.flDecayTime;
    p.decayHFRatio = s.flDecayHFRatio; p.reflections = s.lReflections; p.reflectionsDelay = s.flReflectionsDelay;
    p.reverb = s.lReverb; p.reverbDelay = s.flReverbDelay; p.diffusion = s.flDiffusion; p.density = s.flDensity;
    p.hfReference = s.flHFReference;
    fx->dsp.SetParams(p);
    fx->params = s;
    return true;
}

// ---- Echo ----
using EchoFx = Effect<Echo, BASS_BFX_ECHO4>;
void* EchoCreate(DWORD freq, DWORD chans) {
    auto* fx = new EchoFx(freq, chans);
    EchoParams d;
    // A new echo starts with bStereo FALSE and every channel selected.
    fx->params = {d.dry, d.wet, d.feedback, d.delay, FALSE, BASS_BFX_CHANALL};
    return fx;
}
bool EchoSet(void* state, const void* raw) {
    auto* fx = (EchoFx*)state;
    const auto& s = *(const BASS_BFX_ECHO4*)raw;
    if (!Finite({s.fDryMix, s.fWetMix, s.fFeedback, s.fDelay})) return false;
    // Feedback must lie strictly between -1 and 1, and the delay within 0..Echo::kMaxDelaySeconds.
    if (s.fDelay < 0 || s.fDelay > Echo::kMaxDelaySeconds || s.fFeedback <= -1 || s.fFeedback >= 1) return false;
    EchoParams p;
    p.dry = s.fDryMix; p.wet = s.fWetMix; p.feedback = s.fFeedback; p.delay = s.fDelay;
    p.stereo = s.bStereo != FALSE; p.channels = s.lChannel;
    fx->dsp.SetParams(p);
    fx->params = s;
    return true;
}

// ---- Volume ----
struct VolumeFx {
    // The sample rate is not used, since Volume takes only the channel count.
    VolumeFx(DWORD, DWORD chans) : dsp(chans) {}
    Volume dsp;
    BASS_BFX_VOLUME params{BASS_BFX_CHANALL, 1.0f};
};
void* VolumeCreate(DWORD freq, DWORD chans) { return new VolumeFx(freq, chans); }
bool VolumeSet(void* state, const void* raw) {
    auto* fx = (VolumeFx*)state;
    const auto& s = *(const BASS_BFX_VOLUME*)raw;
    // Any finite non-negative volume is accepted; there is no upper bound.
    if (!Finite({s.fVolume}) || s.fVolume < 0) return false;
    VolumeParams p;
    p.channels = s.lChannel; p.volume = s.fVolume;
    fx->dsp.SetParams(p);
    fx->params = s;
    return true;
}

// ---- Peaking EQ (one structure per band) ----
struct PeakEqFx {
    // freq is kept so PeakEqSet can check each centre frequency against half the rate.
    PeakEqFx(DWORD freq, DWORD chans) : dsp(freq, chans), freq(freq) {}
    PeakEq dsp;
    DWORD freq;
    // bands holds each band's structure as set and used marks which bands have been set, the same
    // split the DSP keeps in its Config.
    BASS_BFX_PEAKEQ bands[PeakEq::kMaxBands] = {};
    bool used[PeakEq::kMaxBands] = {};
};
void* PeakEqCreate(DWORD freq, DWORD chans) { return new PeakEqFx(freq, chans); }
bool PeakEqSet(void* state, const void* raw) {
    auto* fx = (PeakEqFx*)state;
    const auto& s = *(const BASS_BFX_PEAKEQ*)raw;
    // The band is checked first, so the indexing below stays in range and SetBand's own check
    // cannot fail.
    if (s.lBand < 0 || s.lBand >= PeakEq::kMaxBands) return false;
    if (!Finite({s.fBandwidth, s.fQ, s.fCenter, s.fGain})) return false;
    // The centre must lie strictly between 0 and half the rate: at 44100 Hz, below 22050. A Q of 0
    // selects the bandwidth, which must then be positive.
    if (s.fCenter <= 0 || s.fCenter >= fx->freq / 2.0f || s.fQ < 0 || (s.fQ == 0 && s.fBandwidth <= 0)) return false;
    if (s.fGain < -15 || s.fGain > 15) return false;
    PeakEqBand b;
    b.band = s.lBand; b.bandwidth = s.fBandwidth; b.q = s.fQ; b.center = s.fCenter; b.gainDb = s.fGain;
    b.channels = s.lChannel;
    fx->dsp.SetBand(b);
    fx->bands[s.lBand] = s;
    fx->used[s.lBand] = true;
    return true;
}
bool PeakEqGet(void* state, void* raw) {
    auto* fx = (PeakEqFx*)state;
    auto& s = *(BASS_BFX_PEAKEQ*)raw;
    // The caller names the band in lBand, read here before the structure is overwritten.
    int band = s.lBand;
    if (band >= 0 && band < PeakEq::kMaxBands && fx->used[band]) {
        s = fx->bands[band];
        return true;
    }
    if (!fx->used[0]) return false;   // nothing set yet
    // An unset band falls back to band 0, matching PeakEq::Band.
    s = fx->bands[0];
    return true;
}

// ---- Compressor ----
using CompressorFx = Effect<Compressor, BASS_BFX_COMPRESSOR2>;
void* CompressorCreate(DWORD freq, DWORD chans) {
    auto* fx = new CompressorFx(freq, chans);
    CompressorParams d;
    fx->params = {d.gainDb, d.thresholdDb, d.ratio, d.attackMs, d.releaseMs, BASS_BFX_CHANALL};
    return fx;
}
bool CompressorSet(void* state, const void* raw) {
    auto* fx = (CompressorFx*)state;
    const auto& s = *(const BASS_BFX_COMPRESSOR2*)raw;
    if (!Finite({s.fGain, s.fThreshold, s.fRatio, s.fAttack, s.fRelease})) return false;
    if (s.fGain < -60 || s.fGain > 60 || s.fThreshold < -60 || s.fThreshold > 0 || s.fRatio < 1) return false;
    if (s.fAttack < 0.01f || s.fAttack > 1000 || s.fRelease < 0.01f || s.fRelease > 5000) return false;
    CompressorParams p;
    p.gainDb = s.fGain; p.thresholdDb = s.fThreshold; p.ratio = s.fRatio; p.attackMs = s.fAttack;
    p.releaseMs = s.fRelease; p.channels = s.lChannel;
    fx->dsp.SetParams(p);
    fx->params = s;
    return true;
}

// The shared functions of the effects whose structure is one block.
template <typename Fx>
void Process(void* state, float* samples, DWORD frames, DWORD chans) {
    ((Fx*)state)->dsp.Process(samples, frames);
}
// Get copies the whole stored structure in one assignment, so raw must point at the structure type
// of this effect.
template <typename Fx>
bool Get(void* state, void* raw) {
    *(decltype(Fx::params)*)raw = ((Fx*)state)->params;
    return true;
}
// Reset clears only the DSP's signal state; the parameters stay as set.
template <typename Fx>
void Reset(void* state) { ((Fx*)state)->dsp.Reset(); }
template <typename Fx>
void Destroy(void* state) { delete (Fx*)state; }
// Volume keeps no state between blocks, so its reset has nothing to clear.
void NoReset(void*) {}

// Process passes on only the samples and frame count; each DSP uses the channel count given at
// create.
const BassFxType kFreeverb = {FreeverbCreate, Process<FreeverbFx>, FreeverbSet, Get<FreeverbFx>, Reset<FreeverbFx>, Destroy<FreeverbFx>};
const BassFxType kDx8 = {Dx8Create, Process<Dx8Fx>, Dx8Set, Get<Dx8Fx>, Reset<Dx8Fx>, Destroy<Dx8Fx>};
const BassFxType kI3dl2 = {I3dl2Create, Process<I3dl2Fx>, I3dl2Set, Get<I3dl2Fx>, Reset<I3dl2Fx>, Destroy<I3dl2Fx>};
const BassFxType kEcho = {EchoCreate, Process<EchoFx>, EchoSet, Get<EchoFx>, Reset<EchoFx>, Destroy<EchoFx>};
const BassFxType kVolume = {VolumeCreate, Process<VolumeFx>, VolumeSet, Get<VolumeFx>, NoReset, Destroy<VolumeFx>};
// The peaking EQ has its own get, since one structure describes only one band.
const BassFxType kPeakEq = {PeakEqCreate, Process<PeakEqFx>, PeakEqSet, PeakEqGet, Reset<PeakEqFx>, Destroy<PeakEqFx>};
const BassFxType kCompressor = {CompressorCreate, Process<CompressorFx>, CompressorSet, Get<CompressorFx>,
                                Reset<CompressorFx>, Destroy<CompressorFx>};

}  // namespace

// Each effect type is registered under its BASS effect id, pointing at its static function table.
void RegisterEffectTypes() {
    BassRegisterFxType(BASS_FX_BFX_FREEVERB, &kFreeverb);
    BassRegisterFxType(BASS_FX_DX8_REVERB, &kDx8);
    BassRegisterFxType(BASS_FX_DX8_I3DL2REVERB, &kI3dl2);
    BassRegisterFxType(BASS_FX_BFX_ECHO4, &kEcho);
    BassRegisterFxType(BASS_FX_BFX_VOLUME, &kVolume);
    BassRegisterFxType(BASS_FX_BFX_PEAKEQ, &kPeakEq);
    BassRegisterFxType(BASS_FX_BFX_COMPRESSOR2, &kCompressor);
}
