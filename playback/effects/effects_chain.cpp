// The effects attached to the output stream: the fixed attach order, the mapping
// of parameter values into each library effect, and removal.
#include "playback/effects/effects.h"
#include "playback/effects/effects_chain.h"
#include "playback/effects/effects_state.h"
#include "playback/effects/effect_dsp.h"
#include "playback/effects/center_cancel.h"
#include "playback/effects/convolution.h"
#include "playback/effects/spatial.h"
#include "base/l10n.h"
#include "playback/player.h"
#include "playback/tempo/tempo_processor.h"
#include "base/settings.h"
#include "platform/audio/fx/bass_fx.h"
#include "base/seams.h"
#include <cmath>

namespace {
// Attachment handles on the current output stream, 0 = not attached.
HFX g_reverbFx = 0, g_echoFx = 0, g_eqPreampFx = 0, g_eqBassFx = 0, g_eqMidFx = 0, g_eqTrebleFx = 0,
    g_compressorFx = 0;
// Each handle is set only in ApplyEffectsToChannel and zeroed by RemoveFx, RemoveDsp or
// ForgetSpatialAudioDsp. A nonzero handle makes ApplyEffectsToChannel skip that effect, so
// repeated calls never attach one twice.
HDSP g_stereoWidthDsp = 0, g_centerCancelDsp = 0, g_convolutionDsp = 0, g_spatialAudioDsp = 0, g_volumeDsp = 0;

// Only the volume DSP is given a priority; every other effect here is attached at 0.
const int kVolumeDspPriority = -2000000000;   // after every other effect

// Goes through GetEffectParamValue, so ids 0 to 3 come from g_settings, ids 4 to 37 from the
// stored values, and any other id gives 0.
float V(int id) { return GetEffectParamValue(id); }

// 0 while there is no output stream. ApplyEffectsToChannel and the volume and rate helpers return
// early on 0.
DWORD Output() { return g_player.outputStream; }

// ---- Parameter mapping: the fields that follow the values ----
void FillFreeverb(BASS_BFX_FREEVERB& p)
{
    // Percentages become fractions, and the wet side gets three times the mix. For example, mix 30
    // gives dry 0.7 and wet 0.9, and room 50 gives 0.5.
    float mix = V(EFFECT_REVERB_MIX) / 100.0f;
    p.fDryMix = 1.0f - mix;
    p.fWetMix = mix * 3.0f;
    p.fRoomSize = V(EFFECT_REVERB_ROOM) / 100.0f;
    p.fDamp = V(EFFECT_REVERB_DAMP) / 100.0f;
}

void FillDx8Reverb(BASS_DX8_REVERB& p)
{
    // Passed through unscaled: the table's dB, ms and plain-ratio values go in as they stand.
    p.fReverbMix = V(EFFECT_DX8_REVERB_MIX);
    p.fReverbTime = V(EFFECT_DX8_REVERB_TIME);
    p.fHighFreqRTRatio = V(EFFECT_DX8_HF_RATIO);
}

void FillI3dl2Reverb(BASS_DX8_I3DL2REVERB& p)
{
    // The cast truncates toward zero: -1000.0 stays -1000, while -999.7 becomes -999.
    p.lRoom = static_cast<int>(V(EFFECT_I3DL2_ROOM));
    p.flDecayTime = V(EFFECT_I3DL2_DECAY);
    p.flDiffusion = V(EFFECT_I3DL2_DIFFUSION);
    p.flDensity = V(EFFECT_I3DL2_DENSITY);
}

void FillEcho(BASS_BFX_ECHO4& p)
{
    // Mix 30 gives dry 0.7 and wet 0.3, feedback 40 gives 0.4, and the 300 ms delay becomes 0.3 s.
    float mix = V(EFFECT_ECHO_MIX) / 100.0f;
    p.fDryMix = 1.0f - mix;
    p.fWetMix = mix;
    p.fFeedback = V(EFFECT_ECHO_FEEDBACK) / 100.0f;
    p.fDelay = V(EFFECT_ECHO_DELAY) / 1000.0f;
}

// Decibels to an amplitude factor: 0 dB gives 1.0, -6 dB about 0.501, and the -15 dB floor about
// 0.178.
void FillPreamp(BASS_BFX_VOLUME& p) { p.fVolume = std::pow(10.0f, V(EFFECT_EQ_PREAMP) / 20.0f); }

void FillCompressor(BASS_BFX_COMPRESSOR2& p)
{
    // Unscaled, in the table's dB, ratio and ms units.
    p.fGain = V(EFFECT_COMP_GAIN);
    p.fThreshold = V(EFFECT_COMP_THRESHOLD);
    p.fRatio = V(EFFECT_COMP_RATIO);
    p.fAttack = V(EFFECT_COMP_ATTACK);
    p.fRelease = V(EFFECT_COMP_RELEASE);
}

// ---- Attaching one effect with its full parameter set ----
template <typename Params>
HFX AttachFx(DWORD type, const Params& params)
{
    // If attaching fails, no parameters are set and 0 is returned; the caller stores that 0, so
    // the next ApplyEffectsToChannel tries again.
    HFX fx = BASS_ChannelSetFX(Output(), type, 0);
    if (fx) BASS_FXSetParameters(fx, &params);
    return fx;
}

// Only the user-controlled fields come from the Fill functions; every other field is fixed here at
// attach time. REVERB_OFF and unknown values attach nothing and return 0.
HFX AttachReverb(int algorithm)
{
    switch (algorithm) {
    case REVERB_FREEVERB: {
        BASS_BFX_FREEVERB p = {};
        FillFreeverb(p);
        // These fields are not in FillFreeverb, so UpdateFx keeps them as read back from the
        // attached effect; lChannel -1 applies the effect to all channels.
        p.fWidth = 1.0f;
        p.lMode = 0;
        p.lChannel = -1;
        return AttachFx(BASS_FX_BFX_FREEVERB, p);
    }
    case REVERB_DX8: {
        BASS_DX8_REVERB p = {};
        // Set before FillDx8Reverb, which does not touch the input gain.
        p.fInGain = 0.0f;
        FillDx8Reverb(p);
        return AttachFx(BASS_FX_DX8_REVERB, p);
    }
    case REVERB_I3DL2: {
        BASS_DX8_I3DL2REVERB p = {};
        FillI3dl2Reverb(p);
        // Only room, decay, diffusion and density follow parameters; these reflection and delay
        // fields stay fixed for as long as the effect is attached.
        p.lRoomHF = 0;
        p.flRoomRolloffFactor = 0.0f;
        p.flDecayHFRatio = 0.83f;
        p.lReflections = -2602;
        p.flReflectionsDelay = 0.007f;
        p.lReverb = 200;
        p.flReverbDelay = 0.011f;
        p.flHFReference = 5000.0f;
        return AttachFx(BASS_FX_DX8_I3DL2REVERB, p);
    }
    default:
        return 0;
    }
}

// The centre frequency comes from g_settings and is read only here. UpdateAttachedEffectParams
// changes only the gain, so a new centre frequency takes effect only when the band is detached and
// attached again.
HFX AttachEqBand(float center, int gainId)
{
    BASS_BFX_PEAKEQ p = {};
    p.lBand = 0;
    p.fBandwidth = 2.5f;
    p.fQ = 0.0f;
    p.fCenter = center;
    p.fGain = V(gainId);
    p.lChannel = -1;
    return AttachFx(BASS_FX_BFX_PEAKEQ, p);
}

// Reads the effect's current parameters first, so fields that fill does not set (widths, fixed
// reverb fields, band centres) keep their attach values. A zero handle (group off) or a failed
// read leaves everything as it was.
template <typename Params, typename Fill>
void UpdateFx(HFX fx, Fill fill)
{
    if (!fx) return;
    Params p = {};
    if (!BASS_FXGetParameters(fx, &p)) return;
    fill(p);
    BASS_FXSetParameters(fx, &p);
}

// Zeroing through the reference is what lets ApplyEffectsToChannel attach the effect again later.
// It must run while Output() is still the stream the handle was set on.
void RemoveFx(HFX& fx)
{
    if (!fx) return;
    BASS_ChannelRemoveFX(Output(), fx);
    fx = 0;
}

void RemoveDsp(HDSP& dsp)
{
    if (!dsp) return;
    BASS_ChannelRemoveDSP(Output(), dsp);
    dsp = 0;
}

// Shows nothing when the 3D engine has no error text.
void ShowSpatialAudioError(SpatialAudioState* state)
{
    WString text = GetSteamAudioErrorText(state);
    if (text.empty()) return;
    WString caption = Translate("3D Audio Error");
    ShowMessageBox(GetMessageBoxOwner(), text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

// Fails when the channel info can't be read or reports a rate of 0; on failure, *rate is left
// untouched and callers skip their rate-dependent preparation.
bool OutputSampleRate(DWORD* rate)
{
    BASS_CHANNELINFO info;
    if (!BASS_ChannelGetInfo(Output(), &info) || info.freq == 0) return false;
    *rate = info.freq;
    return true;
}
} // namespace

// Can be called any number of times: each step attaches only what is on and has a zero handle, so
// turning one group on adds just that group's effects.
void ApplyEffectsToChannel()
{
    if (!Output()) return;

    // 1. Reverb, by algorithm.
    if (g_settings.reverbAlgorithm > 0 && !g_reverbFx) g_reverbFx = AttachReverb(g_settings.reverbAlgorithm);

    // 2. Echo.
    if (GetEffectGroupFlag(EFFECT_GROUP_ECHO) && !g_echoFx) {
        // A stereo echo over all channels; the remaining fields come from FillEcho.
        BASS_BFX_ECHO4 p = {};
        FillEcho(p);
        p.bStereo = TRUE;
        p.lChannel = -1;
        g_echoFx = AttachFx(BASS_FX_BFX_ECHO4, p);
    }

    // 3. EQ: the preamp, then the bass, mid and treble bands.
    if (GetEffectGroupFlag(EFFECT_GROUP_EQ)) {
        // Each EQ part is checked on its own, so a part whose attach failed is retried without
        // duplicating the parts already attached.
        if (!g_eqPreampFx) {
            BASS_BFX_VOLUME p = {};
            p.lChannel = -1;
            FillPreamp(p);
            g_eqPreampFx = AttachFx(BASS_FX_BFX_VOLUME, p);
        }
        if (!g_eqBassFx) g_eqBassFx = AttachEqBand(g_settings.eqBassFreq, EFFECT_EQ_BASS);
        if (!g_eqMidFx) g_eqMidFx = AttachEqBand(g_settings.eqMidFreq, EFFECT_EQ_MID);
        if (!g_eqTrebleFx) g_eqTrebleFx = AttachEqBand(g_settings.eqTrebleFreq, EFFECT_EQ_TREBLE);
    }

    // 4. Compressor.
    if (GetEffectGroupFlag(EFFECT_GROUP_COMPRESSOR) && !g_compressorFx) {
        BASS_BFX_COMPRESSOR2 p = {};
        FillCompressor(p);
        p.lChannel = -1;
        g_compressorFx = AttachFx(BASS_FX_BFX_COMPRESSOR2, p);
    }

    // 5. Stereo width.
    if (GetEffectGroupFlag(EFFECT_GROUP_STEREO_WIDTH) && !g_stereoWidthDsp)
        g_stereoWidthDsp = BASS_ChannelSetDSP(Output(), StereoWidthDSP, nullptr, 0);

    // 6. Centre cancel. The instance is made here when it can be (its transforms are
    //    planned, which takes a moment), before the DSP would make it on the audio thread.
    if (GetEffectGroupFlag(EFFECT_GROUP_CENTER_CANCEL) && !g_centerCancelDsp) {
        // If the rate can't be read, the DSP is still attached, with no instance made here.
        DWORD rate = 0;
        if (!GetCenterCancel() && OutputSampleRate(&rate)) CenterCancelCreate(static_cast<int>(rate));
        g_centerCancelDsp = BASS_ChannelSetDSP(Output(), CenterCancelDSP, nullptr, 0);
    }

    // 7. Convolution: prepared for the output's rate when an impulse response is loaded;
    //    attached either way.
    if (GetEffectGroupFlag(EFFECT_GROUP_CONVOLUTION) && !g_convolutionDsp) {
        // The DSP is attached even with no impulse response loaded or no readable rate.
        DWORD rate = 0;
        ConvolutionReverb* conv = GetConvolutionReverb();
        if (conv && IsImpulseResponseLoaded(conv) && OutputSampleRate(&rate))
            PrepareConvolution(conv, static_cast<int>(rate));
        g_convolutionDsp = BASS_ChannelSetDSP(Output(), ConvolutionDSP, nullptr, 0);
    }

    // 8. 3D audio: the engine must start for the output's rate.
    SettleSpatialAudioFault();
    // With no 3D state or no readable rate, nothing happens and the flag stays on, so a later call
    // tries again. A failed start clears the flag, so the error box is not shown again on every
    // later call.
    if (GetEffectGroupFlag(EFFECT_GROUP_SPATIAL) && !g_spatialAudioDsp) {
        DWORD rate = 0;
        SpatialAudioState* state = GetSteamAudio();
        if (state && OutputSampleRate(&rate)) {
            if (InitSteamAudio(state, static_cast<int>(rate))) {
                g_spatialAudioDsp = BASS_ChannelSetDSP(Output(), SpatialAudioDSPProc, nullptr, 0);
            } else {
                ShowSpatialAudioError(state);
                ClearEffectGroupFlag(EFFECT_GROUP_SPATIAL);
            }
        }
    }

    // 9. Volume, last.
    if (g_settings.legacyVolume) ApplyLegacyVolume();
    else if (!g_volumeDsp) g_volumeDsp = BASS_ChannelSetDSP(Output(), VolumeDSP, nullptr, kVolumeDspPriority);
}

// A copy of the handles as they are at the moment of the call.
EffectChainHandles GetEffectChainHandles()
{
    return {g_reverbFx, g_echoFx, g_eqPreampFx, g_eqBassFx, g_eqMidFx, g_eqTrebleFx, g_compressorFx,
            g_stereoWidthDsp, g_centerCancelDsp, g_convolutionDsp, g_spatialAudioDsp, g_volumeDsp};
}

// Zeroes the handle without BASS_ChannelRemoveDSP; with the flag still on, the next
// ApplyEffectsToChannel may attach the DSP again.
void ForgetSpatialAudioDsp() { g_spatialAudioDsp = 0; }

// Every handle is zero afterwards, but the group flags and reverb algorithm are untouched, so
// ApplyEffectsToChannel on a new stream attaches the same set again.
void RemoveAllEffects()
{
    RemoveFx(g_reverbFx);
    RemoveFx(g_echoFx);
    RemoveFx(g_eqPreampFx);
    RemoveFx(g_eqBassFx);
    RemoveFx(g_eqMidFx);
    RemoveFx(g_eqTrebleFx);
    RemoveFx(g_compressorFx);
    RemoveDsp(g_stereoWidthDsp);
    RemoveDsp(g_centerCancelDsp);
    RemoveDsp(g_convolutionDsp);
    RemoveDsp(g_spatialAudioDsp);
    RemoveDsp(g_volumeDsp);
}

// Group flags are not changed here. Group -1 and any other value outside 0 to 7 detach nothing,
// and the volume DSP belongs to no group.
void RemoveGroupEffects(int group)
{
    switch (group) {
    case EFFECT_GROUP_REVERB: RemoveFx(g_reverbFx); break;
    case EFFECT_GROUP_ECHO: RemoveFx(g_echoFx); break;
    case EFFECT_GROUP_EQ:
        RemoveFx(g_eqPreampFx);
        RemoveFx(g_eqBassFx);
        RemoveFx(g_eqMidFx);
        RemoveFx(g_eqTrebleFx);
        break;
    case EFFECT_GROUP_COMPRESSOR: RemoveFx(g_compressorFx); break;
    case EFFECT_GROUP_STEREO_WIDTH: RemoveDsp(g_stereoWidthDsp); break;
    case EFFECT_GROUP_CENTER_CANCEL: RemoveDsp(g_centerCancelDsp); break;
    case EFFECT_GROUP_CONVOLUTION: RemoveDsp(g_convolutionDsp); break;
    case EFFECT_GROUP_SPATIAL: RemoveDsp(g_spatialAudioDsp); break;
    default: break;
    }
}

// The reverb fields change only when the id belongs to the algorithm now in use. For example,
// setting DX8 Reverb Time while Freeverb runs only stores the value, which is used when a DX8
// reverb is next attached.
void UpdateAttachedEffectParams(int id)
{
    int algorithm = g_settings.reverbAlgorithm;
    if (id >= EFFECT_REVERB_MIX && id <= EFFECT_REVERB_DAMP) {
        if (algorithm == REVERB_FREEVERB) UpdateFx<BASS_BFX_FREEVERB>(g_reverbFx, FillFreeverb);
    } else if (id >= EFFECT_DX8_REVERB_TIME && id <= EFFECT_DX8_REVERB_MIX) {
        if (algorithm == REVERB_DX8) UpdateFx<BASS_DX8_REVERB>(g_reverbFx, FillDx8Reverb);
    } else if (id >= EFFECT_I3DL2_ROOM && id <= EFFECT_I3DL2_DENSITY) {
        if (algorithm == REVERB_I3DL2) UpdateFx<BASS_DX8_I3DL2REVERB>(g_reverbFx, FillI3dl2Reverb);
    } else if (id >= EFFECT_ECHO_DELAY && id <= EFFECT_ECHO_MIX) {
        UpdateFx<BASS_BFX_ECHO4>(g_echoFx, FillEcho);
    } else if (id == EFFECT_EQ_PREAMP) {
        UpdateFx<BASS_BFX_VOLUME>(g_eqPreampFx, FillPreamp);
    } else if (id >= EFFECT_EQ_BASS && id <= EFFECT_EQ_TREBLE) {
        HFX band = id == EFFECT_EQ_BASS ? g_eqBassFx : id == EFFECT_EQ_MID ? g_eqMidFx : g_eqTrebleFx;
        // Only the gain changes; the band's centre and width stay as attached.
        UpdateFx<BASS_BFX_PEAKEQ>(band, [id](BASS_BFX_PEAKEQ& p) { p.fGain = V(id); });
    } else if (id >= EFFECT_COMP_THRESHOLD && id <= EFFECT_COMP_GAIN) {
        UpdateFx<BASS_BFX_COMPRESSOR2>(g_compressorFx, FillCompressor);
    }
}

void ApplyLegacyVolume()
{
    // Volume 0.8 gives a VOL of 0.64 (0.8 squared); muted gives 0. The curve setting is a
    // library-wide config, written again on every call.
    if (!g_settings.legacyVolume || !Output()) return;
    // The gain is already the volume curve (the volume squared): the attribute takes it
    // as a plain factor, not through the library's logarithmic curve on top of it.
    BASS_SetConfig(BASS_CONFIG_CURVE_VOL, 0);
    BASS_ChannelSetAttribute(Output(), BASS_ATTRIB_VOL, VolumeGain(g_settings.volume, g_player.muted));
}

void ApplyLegacyVolumeSwitch(bool wasOn)
{
    // When turning the legacy path off, VOL goes back to 1 before ApplyEffectsToChannel attaches
    // the volume DSP (legacyVolume is now off); otherwise the gain would be applied both through
    // VOL and by the DSP.
    if (g_settings.legacyVolume == wasOn || !Output()) return;
    if (g_settings.legacyVolume) {
        ApplyLegacyVolume();
    } else {
        BASS_SetConfig(BASS_CONFIG_CURVE_VOL, 1);   // the engine's own curve again
        BASS_ChannelSetAttribute(Output(), BASS_ATTRIB_VOL, 1.0f);
        ApplyEffectsToChannel();
    }
}

void ApplyRateToStream(float factor)
{
    // The factor scales the source's own rate: 1.5 with a 44100 Hz source sets 66150 Hz.
    if (Output()) BASS_ChannelSetAttribute(Output(), BASS_ATTRIB_FREQ, factor * g_player.sourceFrequency);
}

void ApplyPitchToStream(float semitones)
{
    // Only while a tempo processor exists and is active; otherwise only the stored setting
    // changes.
    TempoProcessor* processor = GetTempoProcessor();
    if (processor && processor->IsActive()) processor->SetPitch(semitones);
}

void ApplyTempoToStream(float percent)
{
    TempoProcessor* processor = GetTempoProcessor();
    if (processor && processor->IsActive()) processor->SetTempo(percent);
}

void ApplySpatialMode(bool surround)
{
    // SetEffectParam passes value >= 0.5 as surround, which maps to engine mode 1; anything lower
    // maps to 0. Nothing happens without a 3D state.
    if (SpatialAudioState* state = GetSteamAudio()) SetSteamAudioMode(state, surround ? 1 : 0);
}

void ApplySpatialRearSpeaker(bool on)
{
    if (SpatialAudioState* state = GetSteamAudio()) SetSteamAudioRearSpeaker(state, on);
}
