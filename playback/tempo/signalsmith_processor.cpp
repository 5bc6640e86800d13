// The Signalsmith processor over the stretch kit (platform/stretch).
#include "playback/tempo/fifo_output.h"
#include "playback/tempo/signalsmith_processor.h"
#include "app/settings.h"
#include "platform/audio/bass.h"
#include <algorithm>

namespace {
const DWORD kReadFrames = 1024;

double SourceSeconds(DWORD source, QWORD bytes)
{
    if (bytes == static_cast<QWORD>(-1)) return 0.0;
    return BASS_ChannelBytes2Seconds(source, bytes);
}
} // namespace

SignalsmithProcessor::Configuration SignalsmithProcessor::ConfigurationFor(int preset, float sampleRate)
{
    int r = static_cast<int>(sampleRate);
    if (preset == 1) return {static_cast<int>(r * 0.10), static_cast<int>(r * 0.04), true};
    return {static_cast<int>(r * 0.12), static_cast<int>(r * 0.03), false};
}

unsigned SignalsmithProcessor::OutputFramesFor(unsigned inputFrames, float tempo, float rate)
{
    double ratio = (static_cast<double>(tempo) + 100.0) / 100.0 * rate;
    ratio = std::min(10.0, std::max(0.1, ratio));
    unsigned frames = static_cast<unsigned>(inputFrames / ratio + 0.5);
    return std::max(1u, frames);
}

float SignalsmithProcessor::TonalityLimitFor(int hz, float sampleRate)
{
    return hz > 0 ? static_cast<float>(hz) / sampleRate : 0.0f;
}

SignalsmithProcessor::~SignalsmithProcessor()
{
    Free();
}

void SignalsmithProcessor::SetTranspose()
{
    stretch_.setTransposeSemitones(pitch_, TonalityLimitFor(tonalityLimit_, sampleRate_));
}

void SignalsmithProcessor::SizeChannels(size_t frames, size_t outFrames)
{
    inputBuffers_.resize(channels_);
    outputBuffers_.resize(channels_);
    inputPointers_.resize(channels_);
    outputPointers_.resize(channels_);
    for (int c = 0; c < channels_; ++c) {
        inputBuffers_[c].resize(frames);
        outputBuffers_[c].resize(outFrames);
        inputPointers_[c] = inputBuffers_[c].data();
        outputPointers_[c] = outputBuffers_[c].data();
    }
}

void SignalsmithProcessor::Deinterleave(size_t frames)
{
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels_; ++c) inputBuffers_[c][i] = readBuffer_[i * channels_ + c];
}

DWORD SignalsmithProcessor::Create(DWORD source, float sampleRate)
{
    std::lock_guard<std::mutex> lock(mutex_);
    source_ = source;
    sampleRate_ = sampleRate;
    sourceEnded_ = false;
    fifo_.clear();
    preset_ = g_settings.signalsmithPreset;
    tonalityLimit_ = g_settings.signalsmithTonalityLimit;
    BASS_CHANNELINFO info;
    if (!BASS_ChannelGetInfo(source, &info)) return 0;
    channels_ = static_cast<int>(info.chans);
    Configuration config = ConfigurationFor(preset_, sampleRate_);
    stretch_.configure(channels_, config.block, config.interval, config.split);
    SetTranspose();
    stretch_.reset();
    SizeChannels(0, 0);

    // Pre-roll: the stretcher is filled with its latency of the source, and what it
    // gives for it is dropped, so the first block played lines up with the start.
    int latency = stretch_.inputLatency() + stretch_.outputLatency();
    if (latency > 0) {
        readBuffer_.assign(static_cast<size_t>(latency) * channels_, 0.0f);
        DWORD got = BASS_ChannelGetData(source, readBuffer_.data(),
                                        static_cast<DWORD>(latency * channels_ * 4) | BASS_DATA_FLOAT);
        if (got != 0 && got != static_cast<DWORD>(-1)) {
            size_t n = got / 4 / channels_;
            SizeChannels(n, n);
            Deinterleave(n);
            stretch_.process(inputPointers_.data(), static_cast<int>(n), outputPointers_.data(), static_cast<int>(n));
        }
    }
    output_ = BASS_StreamCreate(static_cast<DWORD>(sampleRate_), static_cast<DWORD>(channels_), BASS_SAMPLE_FLOAT,
                                StreamProc, this);
    return output_;
}

bool SignalsmithProcessor::Fill()
{
    if (sourceEnded_ || channels_ == 0) return false;
    readBuffer_.resize(static_cast<size_t>(channels_) * kReadFrames);
    DWORD got = BASS_ChannelGetData(source_, readBuffer_.data(),
                                    static_cast<DWORD>(channels_) * kReadFrames * 4 | BASS_DATA_FLOAT);
    size_t n;
    if (got == 0 || got == static_cast<DWORD>(-1)) {
        sourceEnded_ = true;
        // The stretcher still holds its latency of the last audio: silence of that
        // length pushes it out, so the end of the source is heard whole.
        int latency = stretch_.inputLatency() + stretch_.outputLatency();
        if (latency <= 0) return false;
        n = static_cast<size_t>(latency);
        readBuffer_.assign(n * channels_, 0.0f);
    } else {
        n = got / 4 / channels_;
    }
    unsigned outFrames = sourceEnded_ ? static_cast<unsigned>(n) : OutputFramesFor(static_cast<unsigned>(n), tempo_, rate_);
    SizeChannels(n, outFrames);
    Deinterleave(n);
    stretch_.process(inputPointers_.data(), static_cast<int>(n), outputPointers_.data(), static_cast<int>(outFrames));
    for (unsigned i = 0; i < outFrames; ++i)
        for (int c = 0; c < channels_; ++c) fifo_.push_back(outputBuffers_[c][i]);
    return true;
}

DWORD CALLBACK SignalsmithProcessor::StreamProc(DWORD, void* buffer, DWORD length, void* user)
{
    if (!user) return BASS_STREAMPROC_END;
    SignalsmithProcessor* self = static_cast<SignalsmithProcessor*>(user);
    std::lock_guard<std::mutex> lock(self->mutex_);
    float* out = static_cast<float*>(buffer);
    size_t wanted = length / 4;
    size_t copied = CopyFromFifo(self->fifo_, out, wanted, [self] {
        return !self->sourceEnded_ && (self->Fill() || !self->fifo_.empty());
    });
    if (copied == 0 && self->sourceEnded_) return BASS_STREAMPROC_END;
    std::fill(out + copied, out + wanted, 0.0f);
    return static_cast<DWORD>(wanted * 4);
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
    SetTranspose();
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
    stretch_.reset();
    SetTranspose();
    fifo_.clear();
    sourceEnded_ = false;
}

// Everything but the output stream is let go under the lock; the stream is freed by
// the caller once the lock is released, because freeing it waits for a running
// stream procedure, which waits for this lock.
DWORD SignalsmithProcessor::TakeOutputLocked()
{
    DWORD output = output_;
    output_ = 0;
    source_ = 0;   // the player frees the source after the output
    fifo_.clear();
    inputBuffers_.clear();
    outputBuffers_.clear();
    inputPointers_.clear();
    outputPointers_.clear();
    return output;
}

void SignalsmithProcessor::Free()
{
    DWORD output;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        output = TakeOutputLocked();
    }
    if (output) BASS_StreamFree(output);
}
