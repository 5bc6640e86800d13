// The Signalsmith processor over the stretch kit (platform/stretch).
#include "playback/tempo/signalsmith_processor.h"
#include "base/settings.h"
#include "platform/audio/core/bass.h"
#include <algorithm>

namespace {
const DWORD kReadFrames = 1024;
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
    preset_ = g_settings.signalsmithPreset;
    tonalityLimit_ = g_settings.signalsmithTonalityLimit;
    if (!StartCreateLocked(source, sampleRate)) return 0;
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
    return CreateOutputLocked();
}

bool SignalsmithProcessor::Fill()
{
    if (sourceEnded_ || channels_ == 0) return false;
    size_t n;
    if (!ReadSourceLocked(kReadFrames, n)) {
        sourceEnded_ = true;
        // The stretcher still holds its latency of the last audio: silence of that
        // length pushes it out, at the tempo asked like the rest, so the end of the
        // source is heard whole and lasts what it should.
        int latency = stretch_.inputLatency() + stretch_.outputLatency();
        if (latency <= 0) return false;
        n = static_cast<size_t>(latency);
        readBuffer_.assign(n * channels_, 0.0f);
    }
    unsigned outFrames = OutputFramesFor(static_cast<unsigned>(n), tempo_, rate_);
    SizeChannels(n, outFrames);
    Deinterleave(n);
    stretch_.process(inputPointers_.data(), static_cast<int>(n), outputPointers_.data(), static_cast<int>(outFrames));
    size_t samples = static_cast<size_t>(outFrames) * channels_;
    float* room = fifo_.Room(samples);
    for (unsigned i = 0; i < outFrames; ++i)
        for (int c = 0; c < channels_; ++c) room[i * channels_ + c] = outputBuffers_[c][i];
    fifo_.Added(samples);
    return true;
}

// The stream ends once the FIFO has nothing left for it.
DWORD SignalsmithProcessor::ServedLocked(size_t copied, size_t wanted)
{
    if (copied == 0 && sourceEnded_) return BASS_STREAMPROC_END;
    return static_cast<DWORD>(wanted * 4);
}

// The transposition depends on the pitch only; tempo and rate are read block by block.
void SignalsmithProcessor::ParametersChangedLocked()
{
    SetTranspose();
}

bool SignalsmithProcessor::IsActive()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return output_ != 0;
}

double SignalsmithProcessor::GetPosition()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!source_) return 0.0;
    return SourceReadSecondsLocked();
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

void SignalsmithProcessor::ReleaseLocked()
{
    inputBuffers_.clear();
    outputBuffers_.clear();
    inputPointers_.clear();
    outputPointers_.clear();
}
