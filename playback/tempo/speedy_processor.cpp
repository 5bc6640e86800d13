// The Speedy processor. Without the speech speed-up kit it has no kit stream:
// Create reports failure and the processor stays idle.
#include "playback/tempo/speedy_processor.h"
#include "app/settings.h"
#include "platform/audio/bass.h"

SpeedyProcessor::~SpeedyProcessor()
{
    std::lock_guard<std::mutex> lock(mutex_);
    FreeLocked();
}

DWORD SpeedyProcessor::Create(DWORD source, float sampleRate)
{
    std::lock_guard<std::mutex> lock(mutex_);
    sampleRate_ = sampleRate;
    source_ = source;
    nonlinear_ = g_settings.speedyNonlinear;
    BASS_CHANNELINFO info;
    if (!BASS_ChannelGetInfo(source, &info)) return 0;
    channels_ = static_cast<int>(info.chans);
    return 0;   // no kit stream can be had in this build
}

void SpeedyProcessor::FreeLocked()
{
    if (output_) BASS_StreamFree(output_);
    output_ = 0;
    source_ = 0;   // the player frees the source after the output
}

void SpeedyProcessor::Free()
{
    std::lock_guard<std::mutex> lock(mutex_);
    FreeLocked();
}

void SpeedyProcessor::SetTempo(float percent)
{
    std::lock_guard<std::mutex> lock(mutex_);
    tempo_ = percent;
}

void SpeedyProcessor::SetPitch(float semitones)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pitch_ = semitones;
}

void SpeedyProcessor::SetRate(float factor)
{
    std::lock_guard<std::mutex> lock(mutex_);
    rate_ = factor;
}

float SpeedyProcessor::GetTempo()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return tempo_;
}

float SpeedyProcessor::GetPitch()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pitch_;
}

float SpeedyProcessor::GetRate()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return rate_;
}

bool SpeedyProcessor::IsActive() { return false; }   // active only with a kit stream

DWORD SpeedyProcessor::GetSourceChannel()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return source_;
}

static double SourceSeconds(DWORD source, QWORD bytes)
{
    if (bytes == static_cast<QWORD>(-1)) return 0.0;
    return BASS_ChannelBytes2Seconds(source, bytes);
}

double SpeedyProcessor::GetLength()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!source_) return 0.0;
    return SourceSeconds(source_, BASS_ChannelGetLength(source_, BASS_POS_BYTE));
}

double SpeedyProcessor::GetPosition()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!source_) return 0.0;
    return SourceSeconds(source_, BASS_ChannelGetPosition(source_, BASS_POS_BYTE));
}

void SpeedyProcessor::SetPosition(double) {}   // seeking needs a kit stream
