// Stereo width and volume: DSP callbacks on the played stream, run on the audio
// library's mixing thread. They read single values of the effects engine, no locks.
#include "playback/effects/effect_dsp.h"
#include "playback/effects/effects.h"
#include "playback/effects/effects_state.h"
#include "playback/player.h"
#include "base/settings.h"

void StereoWidthFloat(float* s, DWORD frames, float w)
{
    // Mid and side: width scales only the side. L=1, R=0 gives mid 0.5 and side 0.5; width 1
    // restores 1 and 0, width 0 gives 0.5 on both sides, and widths above 1 widen the image.
    for (DWORD i = 0; i < frames; ++i, s += 2) {
        float mid = (s[0] + s[1]) * 0.5f;
        float side = (s[0] - s[1]) * 0.5f * w;
        s[0] = mid + side;
        s[1] = mid - side;
    }
}

// Clamps before scaling, because a width above 1 can push the sum past full scale and the cast
// would wrap.
static short ToSample16(float v)
{
    if (v > 1.0f) v = 1.0f;
    if (v < -1.0f) v = -1.0f;
    return static_cast<short>(v * 32767.0f);
}

void StereoWidth16(short* s, DWORD frames, float w)
{
    for (DWORD i = 0; i < frames; ++i, s += 2) {
        // Reads divide by 32768 but writes multiply by 32767, so a full-scale negative sample
        // comes back as -32767.
        float l = s[0] / 32768.0f, r = s[1] / 32768.0f;
        float mid = (l + r) * 0.5f;
        float side = (l - r) * 0.5f * w;
        s[0] = ToSample16(mid + side);
        s[1] = ToSample16(mid - side);
    }
}

void GainFloat(float* s, DWORD count, float gain)
{
    for (DWORD i = 0; i < count; ++i) s[i] *= gain;
}

void Gain16(short* s, DWORD count, float gain)
{
    for (DWORD i = 0; i < count; ++i) {
        float v = s[i] * gain;
        if (v > 32767.0f) v = 32767.0f;
        if (v < -32768.0f) v = -32768.0f;
        s[i] = static_cast<short>(v);
    }
}

void CALLBACK StereoWidthDSP(HDSP, DWORD channel, void* buffer, DWORD length, void*)
{
    BASS_CHANNELINFO info;
    // Only stereo streams are touched; a stream whose info cannot be read passes through.
    if (!buffer || !BASS_ChannelGetInfo(channel, &info) || info.chans != 2) return;
    // The parameter is a percent, so 100 gives width 1 and leaves the sound unchanged.
    float w = EffectParamValueForDsp(EFFECT_STEREO_WIDTH) / 100.0f;
    // length is in bytes; the frame count is bytes over two channels times the sample size.
    if (info.flags & BASS_SAMPLE_FLOAT)
        StereoWidthFloat(static_cast<float*>(buffer), length / (2 * sizeof(float)), w);
    else
        StereoWidth16(static_cast<short*>(buffer), length / (2 * sizeof(short)), w);
}

void CALLBACK VolumeDSP(HDSP, DWORD channel, void* buffer, DWORD length, void*)
{
    // In legacy volume mode this callback does nothing.
    if (!buffer || g_settings.legacyVolume.load()) return;
    bool muted = g_player.muted.load();
    float volume = g_settings.volume.load();
    // Unmuted full volume is left as it is, skipping the loop.
    if (!muted && volume == 1.0f) return;
    float gain = VolumeGain(volume, muted);
    BASS_CHANNELINFO info;
    // When the channel info cannot be read, the buffer is treated as floats.
    bool isFloat = !BASS_ChannelGetInfo(channel, &info) || (info.flags & BASS_SAMPLE_FLOAT);
    if (isFloat) GainFloat(static_cast<float*>(buffer), length / sizeof(float), gain);
    else Gain16(static_cast<short*>(buffer), length / sizeof(short), gain);
}
