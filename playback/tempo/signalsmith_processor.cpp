// The Signalsmith processor. Without the stretch kit it builds no output:
// Create reports failure and the processor stays idle.
#include "playback/tempo/signalsmith_processor.h"
#include "app/settings.h"
#include "platform/audio/bass.h"

SignalsmithProcessor::~SignalsmithProcessor()
{
    std::lock_guard<std::mutex> lock(mutex_);
    FreeLocked();
}

DWORD SignalsmithProcessor::Create(DWORD source, float sampleRate)
{
    std::lock_guard<std::mutex> lock(mutex_);
    sampleRate_ = sampleRate;
    source_ = source;
    preset_ = g_settings.signalsmithPreset;
    tonalityLimit_ = g_settings.signalsmithTonalityLimit;
    BASS_CHANNELINFO info;
    if (!BASS_ChannelGetInfo(source, &info)) return 0;
    channels_ = static_cast<int>(info.chans);
    return 0;   // no stretcher can be had in this build
}

void SignalsmithProcessor::FreeLocked()
{
    if (output_) BASS_StreamFree(output_);
    output_ = 0;
    source_ = 0;   // the player frees the source after the output
}

void SignalsmithProcessor::Free()
{
    std::lock_guard<std::mutex> lock(mutex_);
    FreeLocked();
}

void SignalsmithProcessor::SetTempo(float percent)
{
    std::lock_guard<std::mutex> lock(mutex_);
    tempo_ = percent;
}

void SignalsmithProcessor::SetPitch(float semitones)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pitch_ = semitones;
}

void SignalsmithProcessor::SetRate(float factor)
{
    std::lock_guard<std::mutex> lock(mutex_);
    rate_ = factor;
}

float SignalsmithProcessor::GetTempo()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return tempo_;
}

float SignalsmithProcessor::GetPitch()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pitch_;
}

float SignalsmithProcessor::GetRate()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return rate_;
}

bool SignalsmithProcessor::IsActive()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return output_ != 0;
}

DWORD SignalsmithProcessor::GetSourceChannel()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return source_;
}

static double SourceSeconds(DWORD source, QWORD bytes)
{
    if (bytes == static_cast<QWORD>(-1)) return 0.0;
    return BASS_ChannelBytes2Seconds(source, bytes);
}

double SignalsmithProcessor::GetLength()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!source_) return 0.0;
    return SourceSeconds(source_, BASS_ChannelGetLength(source_, BASS_POS_BYTE));
}

double SignalsmithProcessor::GetPosition()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!source_) return 0.0;
    return SourceSeconds(source_, BASS_ChannelGetPosition(source_, BASS_POS_BYTE));
}

void SignalsmithProcessor::SetPosition(double seconds)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!source_) return;
    BASS_ChannelSetPosition(source_, BASS_ChannelSeconds2Bytes(source_, seconds), BASS_POS_BYTE);
}
