// The effects chain on a real output stream of the audio library: the attach order,
// the parameter mapping read back from each effect, switching groups and the reverb
// algorithm, and the samples that come out of the chain.
#include "gtest_win.h"
#include <cmath>
#include <cstring>
#include <vector>
#include "base/settings.h"
#include "playback/effects/effects.h"
#include "playback/effects/effects_chain.h"
#include "playback/player.h"
#include "platform/audio/core/bass.h"
#include "platform/audio/fx/bass_fx.h"
#include "platform/audio/core/bass_modules.h"

namespace {

// Sample rate for the library and the stream, and also the period after which SignalL and SignalR
// wrap their frame index.
const DWORD kRate = 44100;

// A deterministic stereo test signal: two sines of different pitch and level.
float SignalL(QWORD n) { return 0.5f * std::sin(6.2831853f * 440.0f * float(n % kRate) / kRate); }
// Taking n modulo kRate keeps the float argument small, so the phase stays precise over long
// reads. Since 440 and 660 are whole cycles per second, the wrap at 44100 frames joins the
// waveform without a jump. The 0.7 rad phase offset and the different level keep left and right
// apart.
float SignalR(QWORD n) { return 0.3f * std::sin(6.2831853f * 660.0f * float(n % kRate) / kRate + 0.7f); }

// Shared by SignalProc and Read: the index of the next frame the callback will produce, so Read
// can rebuild the dry signal of exactly the frames it pulled.
struct Source { QWORD frame = 0; };

// Fills interleaved stereo floats, left at even indices and right at odd ones, advancing
// src->frame once per frame.
DWORD CALLBACK SignalProc(HSTREAM, void* buffer, DWORD length, void* user)
{
    Source* src = static_cast<Source*>(user);
    float* out = static_cast<float*>(buffer);
    // length is in bytes and one frame is two floats (8 bytes), so a request of 4096 bytes gives
    // 512 frames.
    DWORD frames = length / (2 * sizeof(float));
    for (DWORD i = 0; i < frames; ++i, ++src->frame) {
        out[2 * i] = SignalL(src->frame);
        out[2 * i + 1] = SignalR(src->frame);
    }
    // Returns the bytes written without BASS_STREAMPROC_END, so the stream never ends and every
    // read is filled in full.
    return frames * 2 * sizeof(float);
}

// One library instance serves the whole suite. Each test gets a fresh decode stream set as the
// player's output stream, with every effect group off.
class EffectsChain : public ::testing::Test {
protected:
    static bool ready;
    static void SetUpTestSuite()
    {
        // Clears the device list variable that the device test sets, so this suite starts the
        // library without it.
        SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", nullptr);
        // Device 0 in this library gives no sound output, so samples are only ever pulled with
        // BASS_ChannelGetData. A library already started earlier in the same process
        // (BASS_ERROR_ALREADY) also counts as ready.
        ready = BASS_Init(0, kRate, 0, nullptr, nullptr) || BASS_ErrorGetCode() == BASS_ERROR_ALREADY;
        BassInitModules();
    }
    static void TearDownTestSuite() { BASS_Free(); }

    void SetUp() override
    {
        // A failed start makes every test in the suite fail rather than be skipped.
        if (!ready) FAIL() << "the audio library did not start";
        // Settings are reset and outputStream is 0 while the defaults and group switches run, so
        // none of these calls can attach anything before the new stream exists.
        g_settings = AppSettings();
        g_player.outputStream = 0;
        g_player.muted = false;
        InitEffectDefaults();
        // Group 0 (reverb) is also switched off here, but the reverb group follows the algorithm,
        // which is why SetReverbAlgorithm(0) comes next.
        for (int g = 0; g < kEffectGroupCount; ++g) SetEffectGroupEnabled(g, false);
        SetReverbAlgorithm(0);
        source = Source();
        // BASS_STREAM_DECODE: the stream is never played. Each BASS_ChannelGetData call runs the
        // callback and then the attached effects in the calling thread.
        stream = BASS_StreamCreate(kRate, 2, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE, SignalProc, &source);
        ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
        // Set only after the stream exists, so effect calls from here on attach to this stream.
        g_player.outputStream = stream;
    }

    void TearDown() override
    {
        if (!ready) return;
        // Detaches the effects and zeroes their handles before the stream they sit on is freed.
        RemoveAllEffects();
        BASS_StreamFree(stream);
        g_player.outputStream = 0;
    }

    // The next `frames` frames out of the chain, and the dry signal of the same frames.
    std::vector<float> Read(DWORD frames, std::vector<float>* dry = nullptr)
    {
        // Records where this read starts, so the dry copy covers the same frames the callback is
        // about to produce.
        QWORD first = source.frame;
        std::vector<float> out(frames * 2);
        DWORD got = BASS_ChannelGetData(stream, out.data(), frames * 2 * sizeof(float));
        // The callback fills every request, so a shorter count means the stream or a DSP in the
        // chain failed.
        EXPECT_EQ(got, frames * 2 * sizeof(float));
        if (dry) {
            dry->resize(frames * 2);
            for (DWORD i = 0; i < frames; ++i) {
                (*dry)[2 * i] = SignalL(first + i);
                (*dry)[2 * i + 1] = SignalR(first + i);
            }
        }
        return out;
    }

    static double MaxDifference(const std::vector<float>& a, const std::vector<float>& b)
    {
        double d = 0;
        // Compares only the common length. With two vectors from Read both hold frames*2 samples,
        // and the difference is taken as a double.
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) d = (std::max)(d, std::fabs(double(a[i]) - b[i]));
        return d;
    }

    Source source;
    HSTREAM stream = 0;
};
// Set once in SetUpTestSuite and read by every SetUp and TearDown.
bool EffectsChain::ready = false;

// Everything that is attached, in attachment order (handles only grow).
std::vector<DWORD> Attached(const EffectChainHandles& h)
{
    // The twelve fields in chain order: reverb, echo, four EQ parts, compressor, width, centre
    // cancel, convolution, 3D audio and the volume DSP. A fully enabled chain therefore returns
    // twelve handles.
    std::vector<DWORD> all = {h.reverb, h.echo, h.eqPreamp, h.eqBass, h.eqMid, h.eqTreble, h.compressor,
                              h.stereoWidth, h.centerCancel, h.convolution, h.spatialAudio, h.volume};
    std::vector<DWORD> on;
    for (DWORD x : all)
        if (x) on.push_back(x);
    return on;
}

} // namespace

// With outputStream at 0 every setter only stores its value; the single ApplyEffectsToChannel
// after the stream is set attaches all groups at once.
TEST_F(EffectsChain, EveryGroupInItsOrderWithItsParameters)
{
    // Everything is switched on before the stream exists, as the settings file does at start-up.
    g_player.outputStream = 0;
    SetReverbAlgorithm(REVERB_FREEVERB);
    SetEffectParam(EFFECT_REVERB_MIX, 40);
    SetEffectParam(EFFECT_REVERB_ROOM, 70);
    SetEffectParam(EFFECT_REVERB_DAMP, 20);
    SetEffectParam(EFFECT_ECHO_DELAY, 450);
    SetEffectParam(EFFECT_ECHO_FEEDBACK, 35);
    SetEffectParam(EFFECT_ECHO_MIX, 60);
    SetEffectParam(EFFECT_EQ_PREAMP, -6);
    SetEffectParam(EFFECT_EQ_BASS, 5);
    SetEffectParam(EFFECT_EQ_MID, -3);
    SetEffectParam(EFFECT_EQ_TREBLE, 7);
    g_settings.eqBassFreq = 60;
    g_settings.eqMidFreq = 900;
    g_settings.eqTrebleFreq = 10000;
    SetEffectParam(EFFECT_COMP_THRESHOLD, -30);
    SetEffectParam(EFFECT_COMP_RATIO, 6);
    SetEffectParam(EFFECT_COMP_ATTACK, 5);
    SetEffectParam(EFFECT_COMP_RELEASE, 300);
    SetEffectParam(EFFECT_COMP_GAIN, 3);
    // Starts at 1 because group 0 (reverb) is driven by the SetReverbAlgorithm call above.
    for (int g = 1; g < kEffectGroupCount; ++g) SetEffectGroupEnabled(g, true);
    // Shows that nothing attaches while outputStream is 0.
    EXPECT_EQ(Attached(GetEffectChainHandles()).size(), 0u);
    g_player.outputStream = stream;
    ApplyEffectsToChannel();

    EffectChainHandles h = GetEffectChainHandles();
    std::vector<DWORD> on = Attached(h);
    // Every group, 3D audio included (its engine starts from lib\phonon.dll), plus the volume DSP.
    ASSERT_EQ(on.size(), 12u);
    EXPECT_NE(h.spatialAudio, 0u);
    EXPECT_TRUE(IsEffectGroupActive(EFFECT_GROUP_SPATIAL));
    // Handles are compared in the order Attached lists them, so rising values show the groups were
    // attached in chain order.
    for (size_t i = 1; i < on.size(); ++i) EXPECT_LT(on[i - 1], on[i]) << "attach order at " << i;

    BASS_BFX_FREEVERB fv = {};
    ASSERT_TRUE(BASS_FXGetParameters(h.reverb, &fv));
    // Mix 40 maps to dry 1 - 40/100 = 0.6 and wet 3 * 40/100 = 1.2; room 70 and damp 20 become 0.7
    // and 0.2.
    EXPECT_FLOAT_EQ(fv.fDryMix, 0.6f);
    EXPECT_FLOAT_EQ(fv.fWetMix, 1.2f);
    EXPECT_FLOAT_EQ(fv.fRoomSize, 0.7f);
    EXPECT_FLOAT_EQ(fv.fDamp, 0.2f);
    EXPECT_FLOAT_EQ(fv.fWidth, 1.0f);
    EXPECT_EQ(fv.lMode, 0u);
    // lChannel -1 applies the effect to all channels of the stream.
    EXPECT_EQ(fv.lChannel, -1);

    BASS_BFX_ECHO4 echo = {};
    ASSERT_TRUE(BASS_FXGetParameters(h.echo, &echo));
    // Echo mix 60 gives wet 0.6 and dry 1 - 0.6 = 0.4; the delay of 450 ms becomes 0.45 s and
    // feedback 35 becomes 0.35.
    EXPECT_FLOAT_EQ(echo.fDryMix, 0.4f);
    EXPECT_FLOAT_EQ(echo.fWetMix, 0.6f);
    EXPECT_FLOAT_EQ(echo.fFeedback, 0.35f);
    EXPECT_FLOAT_EQ(echo.fDelay, 0.45f);
    EXPECT_TRUE(echo.bStereo);
    EXPECT_EQ(echo.lChannel, -1);

    BASS_BFX_VOLUME pre = {};
    ASSERT_TRUE(BASS_FXGetParameters(h.eqPreamp, &pre));
    // The preamp is a volume effect: -6 dB as a linear gain is 10^(-6/20) ≈ 0.501187.
    EXPECT_NEAR(pre.fVolume, 0.501187f, 1e-5);
    EXPECT_EQ(pre.lChannel, -1);

    // Centres come from the g_settings frequencies set above and gains from the EQ parameters;
    // every band uses bandwidth 2.5 with fQ at 0.
    struct Band { HFX fx; float center, gain; } bands[] = {{h.eqBass, 60, 5}, {h.eqMid, 900, -3}, {h.eqTreble, 10000, 7}};
    for (const Band& b : bands) {
        BASS_BFX_PEAKEQ eq = {};
        ASSERT_TRUE(BASS_FXGetParameters(b.fx, &eq));
        EXPECT_EQ(eq.lBand, 0);
        EXPECT_FLOAT_EQ(eq.fBandwidth, 2.5f);
        EXPECT_FLOAT_EQ(eq.fQ, 0.0f);
        EXPECT_FLOAT_EQ(eq.fCenter, b.center);
        EXPECT_FLOAT_EQ(eq.fGain, b.gain);
        EXPECT_EQ(eq.lChannel, -1);
    }

    BASS_BFX_COMPRESSOR2 comp = {};
    ASSERT_TRUE(BASS_FXGetParameters(h.compressor, &comp));
    // Compressor values pass through unscaled, in the units of the parameter table.
    EXPECT_FLOAT_EQ(comp.fGain, 3);
    EXPECT_FLOAT_EQ(comp.fThreshold, -30);
    EXPECT_FLOAT_EQ(comp.fRatio, 6);
    EXPECT_FLOAT_EQ(comp.fAttack, 5);
    EXPECT_FLOAT_EQ(comp.fRelease, 300);
    EXPECT_EQ(comp.lChannel, -1);

    // Applying again attaches nothing new.
    ApplyEffectsToChannel();
    // The same handle list shows the second apply kept every attached effect rather than removing
    // and re-adding it.
    EXPECT_EQ(Attached(GetEffectChainHandles()), on);
}

TEST_F(EffectsChain, ReverbAlgorithmsAndTheirMapping)
{
    // Stored while reverb is off; each family's values are read when a reverb of that family is
    // attached.
    SetEffectParam(EFFECT_DX8_REVERB_TIME, 2500);
    SetEffectParam(EFFECT_DX8_HF_RATIO, 0.25f);
    SetEffectParam(EFFECT_DX8_REVERB_MIX, -20);
    SetEffectParam(EFFECT_I3DL2_ROOM, -1500.7f);
    SetEffectParam(EFFECT_I3DL2_DECAY, 3.5f);
    SetEffectParam(EFFECT_I3DL2_DIFFUSION, 80);
    SetEffectParam(EFFECT_I3DL2_DENSITY, 60);

    SetReverbAlgorithm(REVERB_FREEVERB);
    HFX freeverb = GetEffectChainHandles().reverb;
    ASSERT_NE(freeverb, 0u);

    // 1 -> 2: the Freeverb is removed and a DX8 reverb takes ids 7 to 9.
    SetReverbAlgorithm(REVERB_DX8);
    HFX dx8 = GetEffectChainHandles().reverb;
    ASSERT_NE(dx8, 0u);
    EXPECT_NE(dx8, freeverb);
    BASS_BFX_FREEVERB stale;
    // After the switch the old handle is no longer known to the library.
    EXPECT_FALSE(BASS_FXGetParameters(freeverb, &stale));
    BASS_DX8_REVERB r = {};
    ASSERT_TRUE(BASS_FXGetParameters(dx8, &r));
    // fInGain is fixed at 0; the other three fields come straight from the DX8 parameters.
    EXPECT_FLOAT_EQ(r.fInGain, 0);
    EXPECT_FLOAT_EQ(r.fReverbMix, -20);
    EXPECT_FLOAT_EQ(r.fReverbTime, 2500);
    EXPECT_FLOAT_EQ(r.fHighFreqRTRatio, 0.25f);

    SetReverbAlgorithm(REVERB_I3DL2);
    HFX i3dl2 = GetEffectChainHandles().reverb;
    ASSERT_NE(i3dl2, 0u);
    EXPECT_FALSE(BASS_FXGetParameters(dx8, &r));
    BASS_DX8_I3DL2REVERB p = {};
    ASSERT_TRUE(BASS_FXGetParameters(i3dl2, &p));
    EXPECT_EQ(p.lRoom, -1500);   // truncated
    // Apart from room, decay, diffusion and density, these I3DL2 fields are fixed values, not
    // parameters from the table.
    EXPECT_EQ(p.lRoomHF, 0);
    EXPECT_FLOAT_EQ(p.flRoomRolloffFactor, 0);
    EXPECT_FLOAT_EQ(p.flDecayTime, 3.5f);
    EXPECT_FLOAT_EQ(p.flDecayHFRatio, 0.83f);
    EXPECT_EQ(p.lReflections, -2602);
    EXPECT_FLOAT_EQ(p.flReflectionsDelay, 0.007f);
    EXPECT_EQ(p.lReverb, 200);
    EXPECT_FLOAT_EQ(p.flReverbDelay, 0.011f);
    EXPECT_FLOAT_EQ(p.flDiffusion, 80);
    EXPECT_FLOAT_EQ(p.flDensity, 60);
    EXPECT_FLOAT_EQ(p.flHFReference, 5000);

    // Values of another family leave the attached reverb alone; its own ones reach it.
    SetEffectParam(EFFECT_DX8_REVERB_TIME, 100);
    SetEffectParam(EFFECT_I3DL2_DECAY, 7.0f);
    ASSERT_TRUE(BASS_FXGetParameters(i3dl2, &p));
    EXPECT_FLOAT_EQ(p.flDecayTime, 7.0f);
    EXPECT_EQ(p.lReflections, -2602);

    SetReverbAlgorithm(REVERB_OFF);
    // REVERB_OFF removes the reverb and zeroes its handle.
    EXPECT_EQ(GetEffectChainHandles().reverb, 0u);
    EXPECT_FALSE(BASS_FXGetParameters(i3dl2, &p));
}

// Values changed after attachment are pushed to the effects already on the stream, which keep
// their handles.
TEST_F(EffectsChain, ChangedValuesReachTheAttachedEffects)
{
    SetReverbAlgorithm(REVERB_FREEVERB);
    SetEffectGroupEnabled(EFFECT_GROUP_ECHO, true);
    SetEffectGroupEnabled(EFFECT_GROUP_EQ, true);
    SetEffectGroupEnabled(EFFECT_GROUP_COMPRESSOR, true);
    EffectChainHandles h = GetEffectChainHandles();

    SetEffectParam(EFFECT_REVERB_MIX, 10);
    SetEffectParam(EFFECT_ECHO_DELAY, 1234);
    SetEffectParam(EFFECT_EQ_PREAMP, -20);   // clamped to -15
    SetEffectParam(EFFECT_EQ_MID, 4);
    SetEffectParam(EFFECT_COMP_RATIO, 25);   // clamped to 20

    BASS_BFX_FREEVERB fv = {};
    ASSERT_TRUE(BASS_FXGetParameters(h.reverb, &fv));
    // Mix 10 gives dry 0.9 and wet 0.3 by the same mapping as above.
    EXPECT_FLOAT_EQ(fv.fDryMix, 0.9f);
    EXPECT_FLOAT_EQ(fv.fWetMix, 0.3f);
    EXPECT_FLOAT_EQ(fv.fWidth, 1.0f);
    BASS_BFX_ECHO4 echo = {};
    ASSERT_TRUE(BASS_FXGetParameters(h.echo, &echo));
    EXPECT_FLOAT_EQ(echo.fDelay, 1.234f);
    // Feedback is still the default of 40 from InitEffectDefaults.
    EXPECT_FLOAT_EQ(echo.fFeedback, 0.4f);
    BASS_BFX_VOLUME pre = {};
    ASSERT_TRUE(BASS_FXGetParameters(h.eqPreamp, &pre));
    // The -20 dB request was held at -15 dB, which is 10^(-15/20) ≈ 0.177828.
    EXPECT_NEAR(pre.fVolume, 0.177828f, 1e-5);
    BASS_BFX_PEAKEQ mid = {}, bass = {};
    ASSERT_TRUE(BASS_FXGetParameters(h.eqMid, &mid));
    ASSERT_TRUE(BASS_FXGetParameters(h.eqBass, &bass));
    EXPECT_FLOAT_EQ(mid.fGain, 4);
    // 1000 is the mid centre of a default AppSettings, and bass gain stays at its default 0.
    EXPECT_FLOAT_EQ(mid.fCenter, 1000);
    EXPECT_FLOAT_EQ(bass.fGain, 0);
    BASS_BFX_COMPRESSOR2 comp = {};
    ASSERT_TRUE(BASS_FXGetParameters(h.compressor, &comp));
    EXPECT_FLOAT_EQ(comp.fRatio, 20);
    // Threshold is still the default of -20 dB.
    EXPECT_FLOAT_EQ(comp.fThreshold, -20);

    // The band centres are read only when the bands are attached.
    g_settings.eqMidFreq = 2000;
    SetEffectParam(EFFECT_EQ_MID, 5);
    ASSERT_TRUE(BASS_FXGetParameters(h.eqMid, &mid));
    EXPECT_FLOAT_EQ(mid.fCenter, 1000);
    // Switching the EQ group off zeroes all four EQ handles together, while other groups such as
    // echo keep their handles.
    SetEffectGroupEnabled(EFFECT_GROUP_EQ, false);
    EffectChainHandles off = GetEffectChainHandles();
    EXPECT_EQ(off.eqPreamp, 0u);
    EXPECT_EQ(off.eqBass, 0u);
    EXPECT_EQ(off.eqMid, 0u);
    EXPECT_EQ(off.eqTreble, 0u);
    EXPECT_EQ(off.echo, h.echo);
    SetEffectGroupEnabled(EFFECT_GROUP_EQ, true);
    // Re-enabling attaches new bands, which read the centre of 2000 and keep the stored gain of 5.
    ASSERT_TRUE(BASS_FXGetParameters(GetEffectChainHandles().eqMid, &mid));
    EXPECT_FLOAT_EQ(mid.fCenter, 2000);
    EXPECT_FLOAT_EQ(mid.fGain, 5);
}

// In legacy mode the volume goes to the channel attribute instead of a volume DSP.
TEST_F(EffectsChain, LegacyVolumeUsesTheAttribute)
{
    g_settings.legacyVolume = true;
    SetEffectParam(EFFECT_VOLUME, 0.5f);
    ApplyEffectsToChannel();
    EXPECT_EQ(GetEffectChainHandles().volume, 0u);
    float vol = -1;
    ASSERT_TRUE(BASS_ChannelGetAttribute(stream, BASS_ATTRIB_VOL, &vol));
    // The attribute holds the volume squared: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(vol, 0.25f);
    g_player.muted = true;
    SetEffectParam(EFFECT_VOLUME, 0.8f);   // muted stays silent
    ASSERT_TRUE(BASS_ChannelGetAttribute(stream, BASS_ATTRIB_VOL, &vol));
    EXPECT_FLOAT_EQ(vol, 0.0f);
    // With the attribute in charge the volume DSP would pass the audio unchanged.
    g_player.muted = false;
    g_settings.legacyVolume = false;
    // Leaving legacy mode and applying again attaches the volume DSP.
    ApplyEffectsToChannel();
    EXPECT_NE(GetEffectChainHandles().volume, 0u);
}

// The rate parameter multiplies the player's source frequency, and the product becomes the
// stream's frequency attribute.
TEST_F(EffectsChain, RateFollowsTheSourceFrequencyExceptLive)
{
    g_player.sourceFrequency = 48000;
    SetEffectParam(EFFECT_RATE, 1.5f);
    float freq = 0;
    ASSERT_TRUE(BASS_ChannelGetAttribute(stream, BASS_ATTRIB_FREQ, &freq));
    // 48000 * 1.5 = 72000.
    EXPECT_FLOAT_EQ(freq, 72000);
    g_player.isLive = true;
    // For a live source the attribute keeps its last value of 72000.
    SetEffectParam(EFFECT_RATE, 2.0f);
    g_player.isLive = false;
    ASSERT_TRUE(BASS_ChannelGetAttribute(stream, BASS_ATTRIB_FREQ, &freq));
    EXPECT_FLOAT_EQ(freq, 72000);
    EXPECT_EQ(g_settings.rate, 2.0f);   // stored all the same
    // Restores the player global, since SetUp does not reset it.
    g_player.sourceFrequency = 44100;
}

TEST_F(EffectsChain, RemoveAllZeroesEveryHandle)
{
    // I3DL2 plus groups 1 onward gives all twelve handles.
    SetReverbAlgorithm(REVERB_I3DL2);
    for (int g = 1; g < kEffectGroupCount; ++g) SetEffectGroupEnabled(g, true);
    ASSERT_EQ(Attached(GetEffectChainHandles()).size(), 12u);
    RemoveAllEffects();
    EXPECT_EQ(Attached(GetEffectChainHandles()).size(), 0u);
    // Handles are zeroed even when the library cannot remove them (the stream is gone).
    ApplyEffectsToChannel();
    ASSERT_EQ(Attached(GetEffectChainHandles()).size(), 12u);
    // With the stream freed first, the library removals fail, yet RemoveAllEffects must still zero
    // every handle.
    BASS_StreamFree(stream);
    RemoveAllEffects();
    EXPECT_EQ(Attached(GetEffectChainHandles()).size(), 0u);
    // A new stream, so TearDown has one to remove effects from and free.
    stream = BASS_StreamCreate(kRate, 2, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE, SignalProc, &source);
    g_player.outputStream = stream;
}

TEST_F(EffectsChain, StereoWidthAndVolumeSamples)
{
    std::vector<float> dry;
    // Nothing on and volume exactly 1: the chain is bit-exact.
    ApplyEffectsToChannel();
    // The volume DSP is attached even with every group off.
    ASSERT_NE(GetEffectChainHandles().volume, 0u);
    std::vector<float> out = Read(4096, &dry);
    // memcmp rather than a tolerance: with volume exactly 1 the output bytes equal the dry signal.
    EXPECT_EQ(std::memcmp(out.data(), dry.data(), out.size() * sizeof(float)), 0);

    // Width 0: left and right become their mean.
    SetEffectParam(EFFECT_STEREO_WIDTH, 0);
    SetEffectGroupEnabled(EFFECT_GROUP_STEREO_WIDTH, true);
    out = Read(4096, &dry);
    for (size_t i = 0; i < out.size(); i += 2) {
        float mean = (dry[i] + dry[i + 1]) * 0.5f;
        ASSERT_FLOAT_EQ(out[i], mean) << i;
        ASSERT_FLOAT_EQ(out[i + 1], mean) << i;
    }
    // Width 200: mid +- (L - R), taken up on the next block.
    SetEffectParam(EFFECT_STEREO_WIDTH, 200);
    out = Read(4096, &dry);
    for (size_t i = 0; i < out.size(); i += 2) {
        // side is half the difference scaled by width/100, here 2. For L = 0.5 and R = 0.3: mid
        // 0.4, side 0.2, giving out 0.6 and 0.2.
        float mid = (dry[i] + dry[i + 1]) * 0.5f, side = (dry[i] - dry[i + 1]) * 0.5f * 2.0f;
        ASSERT_FLOAT_EQ(out[i], mid + side) << i;
        ASSERT_FLOAT_EQ(out[i + 1], mid - side) << i;
    }
    // Switched off so that the volume is the only change in the next check.
    SetEffectGroupEnabled(EFFECT_GROUP_STEREO_WIDTH, false);

    // Volume 0.5: gain 0.25 (volume squared), after every other effect.
    SetEffectParam(EFFECT_VOLUME, 0.5f);
    out = Read(4096, &dry);
    // Every sample of both channels is scaled by exactly 0.25.
    for (size_t i = 0; i < out.size(); ++i) ASSERT_FLOAT_EQ(out[i], dry[i] * 0.25f) << i;
    g_player.muted = true;
    out = Read(1024, &dry);
    // Muting gives exact zeros even though the stored volume is still 0.5.
    for (float v : out) ASSERT_EQ(v, 0.0f);
    g_player.muted = false;
    SetEffectParam(EFFECT_VOLUME, 1.0f);
    out = Read(4096, &dry);
    // Volume back at 1 restores the bit-exact path.
    EXPECT_EQ(std::memcmp(out.data(), dry.data(), out.size() * sizeof(float)), 0);
}

TEST_F(EffectsChain, EachLibraryEffectChangesTheSoundAndOffRestoresIt)
{
    ApplyEffectsToChannel();
    // Boosts of 12 dB make the EQ case differ clearly. They are stored while the EQ group is still
    // off.
    SetEffectParam(EFFECT_EQ_BASS, 12);
    SetEffectParam(EFFECT_EQ_MID, 12);
    struct Case { const char* name; int group; int algorithm; } cases[] = {
        {"Freeverb", EFFECT_GROUP_REVERB, REVERB_FREEVERB},
        {"DX8 reverb", EFFECT_GROUP_REVERB, REVERB_DX8},
        {"I3DL2 reverb", EFFECT_GROUP_REVERB, REVERB_I3DL2},
        {"echo", EFFECT_GROUP_ECHO, 0},
        {"EQ", EFFECT_GROUP_EQ, 0},
        {"compressor", EFFECT_GROUP_COMPRESSOR, 0},
    };
    std::vector<float> dry;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reverb is switched by its algorithm; the other groups by their flags.
        if (c.group == EFFECT_GROUP_REVERB) SetReverbAlgorithm(c.algorithm);
        else SetEffectGroupEnabled(c.group, true);
        std::vector<float> out = Read(kRate / 2, &dry);   // longer than the echo's delay
        // 0.01 is in absolute sample value, against a signal that peaks at 0.5.
        EXPECT_GT(MaxDifference(out, dry), 0.01);
        if (c.group == EFFECT_GROUP_REVERB) SetReverbAlgorithm(REVERB_OFF);
        else SetEffectGroupEnabled(c.group, false);
        out = Read(4096, &dry);
        // Exact equality right after switching off shows that no trace of the removed effect
        // remains in the output.
        EXPECT_EQ(std::memcmp(out.data(), dry.data(), out.size() * sizeof(float)), 0);
    }
}
