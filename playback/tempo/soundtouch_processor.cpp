// The SoundTouch processor over the tempo stream of the audio library's FX add-on.
#include "playback/tempo/soundtouch_processor.h"
#include "base/settings.h"
#include "platform/audio/core/bass.h"
#include "platform/audio/fx/bass_fx.h"

// Freeing the output also frees the source, because Create builds the output with
// BASS_FX_FREESOURCE.
SoundTouchProcessor::~SoundTouchProcessor()
{
    if (output_) BASS_StreamFree(output_);
}

DWORD SoundTouchProcessor::Create(DWORD source, float sampleRate)
{
    source_ = source;
    sampleRate_ = sampleRate;
    // The tempo stream decodes from the source in float samples, and freeing it frees the source
    // as well.
    DWORD output = BASS_FX_TempoCreate(source, BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE);
    if (!output) return 0;
    output_ = output;
    // The options are read here only: a change applies to the next item opened.
    BASS_ChannelSetAttribute(output, BASS_ATTRIB_TEMPO_OPTION_USE_AA_FILTER, g_settings.soundTouchAntiAlias ? 1.0f : 0.0f);
    BASS_ChannelSetAttribute(output, BASS_ATTRIB_TEMPO_OPTION_AA_FILTER_LENGTH,
                             static_cast<float>(g_settings.soundTouchFilterLength));
    BASS_ChannelSetAttribute(output, BASS_ATTRIB_TEMPO_OPTION_USE_QUICKALGO, g_settings.soundTouchQuick ? 1.0f : 0.0f);
    BASS_ChannelSetAttribute(output, BASS_ATTRIB_TEMPO_OPTION_SEQUENCE_MS,
                             static_cast<float>(g_settings.soundTouchSequenceMs));
    BASS_ChannelSetAttribute(output, BASS_ATTRIB_TEMPO_OPTION_SEEKWINDOW_MS,
                             static_cast<float>(g_settings.soundTouchSeekWindowMs));
    BASS_ChannelSetAttribute(output, BASS_ATTRIB_TEMPO_OPTION_OVERLAP_MS,
                             static_cast<float>(g_settings.soundTouchOverlapMs));
    BASS_ChannelSetAttribute(output, BASS_ATTRIB_TEMPO_OPTION_PREVENT_CLICK, g_settings.soundTouchPreventClick ? 1.0f : 0.0f);
    // The stored tempo, pitch and rate are applied here, so values set before Create take effect.
    // For example, rate 1.5 at 44100 Hz gives a playback frequency of 66150 Hz.
    BASS_ChannelSetAttribute(output, BASS_ATTRIB_TEMPO, tempo_);
    BASS_ChannelSetAttribute(output, BASS_ATTRIB_TEMPO_PITCH, pitch_);
    BASS_ChannelSetAttribute(output, BASS_ATTRIB_TEMPO_FREQ, rate_ * sampleRate_);
    return output;
}

void SoundTouchProcessor::Free()
{
    // Zeroing both handles makes IsActive false, and the setters and position calls then skip the
    // library.
    if (output_) BASS_StreamFree(output_);   // the source goes with it
    output_ = 0;
    source_ = 0;
}

void SoundTouchProcessor::SetTempo(float percent)
{
    // The value is kept even without an output, so a later Create picks it up.
    tempo_ = percent;
    if (output_) BASS_ChannelSetAttribute(output_, BASS_ATTRIB_TEMPO, tempo_);
}

void SoundTouchProcessor::SetPitch(float semitones)
{
    pitch_ = semitones;
    if (output_) BASS_ChannelSetAttribute(output_, BASS_ATTRIB_TEMPO_PITCH, pitch_);
}

void SoundTouchProcessor::SetRate(float factor)
{
    rate_ = factor;
    if (output_) BASS_ChannelSetAttribute(output_, BASS_ATTRIB_TEMPO_FREQ, rate_ * sampleRate_);
}

// Bytes of the output to seconds; an unknown value (-1) gives 0.
static double OutputSeconds(DWORD output, QWORD bytes)
{
    // The library reports a failed length or position query as -1.
    if (bytes == static_cast<QWORD>(-1)) return 0.0;
    return BASS_ChannelBytes2Seconds(output, bytes);
}

double SoundTouchProcessor::GetLength()
{
    if (!output_) return 0.0;
    // The length is in the tempo stream's bytes, converted with that stream's own format.
    return OutputSeconds(output_, BASS_ChannelGetLength(output_, BASS_POS_BYTE));
}

double SoundTouchProcessor::GetPosition()
{
    if (!output_) return 0.0;
    return OutputSeconds(output_, BASS_ChannelGetPosition(output_, BASS_POS_BYTE));
}

void SoundTouchProcessor::SetPosition(double seconds)
{
    if (!output_) return;
    // BASS_POS_FLUSH discards audio already buffered, so the new place is heard at once rather
    // than after the old buffer plays out.
    BASS_ChannelSetPosition(output_, BASS_ChannelSeconds2Bytes(output_, seconds), BASS_POS_BYTE | BASS_POS_FLUSH);
}
