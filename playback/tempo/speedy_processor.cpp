// The Speedy processor over the speech speed-up kit (platform/speedy).
#include "playback/tempo/fifo_output.h"
#include "playback/tempo/speedy_processor.h"
#include "app/settings.h"
#include "platform/audio/bass.h"
#include "platform/speedy/speedy.h"
#include <algorithm>
#include <cmath>

namespace {
const DWORD kReadFrames = 2048;
const int kDrainFrames = 4096;

double SourceSeconds(DWORD source, QWORD bytes)
{
    if (bytes == static_cast<QWORD>(-1)) return 0.0;
    return BASS_ChannelBytes2Seconds(source, bytes);
}
} // namespace

float SpeedyProcessor::SpeedFor(float tempo, float rate)
{
    float speed = (tempo + 100.0f) / 100.0f * rate;
    return std::min(6.0f, std::max(0.1f, speed));
}

float SpeedyProcessor::PitchFactorFor(float semitones) { return std::pow(2.0f, semitones / 12.0f); }

SpeedyProcessor::~SpeedyProcessor()
{
    Free();
}

bool SpeedyProcessor::NewKitStream()
{
    kit_ = speedyCreateStream(static_cast<int>(sampleRate_), channels_);
    if (!kit_) return false;
    if (nonlinear_) speedySetNonlinearFactor(kit_, 1.0f);
    return true;
}

void SpeedyProcessor::ApplyParameters()
{
    if (!kit_) return;
    speedySetSpeed(kit_, SpeedFor(tempo_, rate_));
    speedySetPitch(kit_, PitchFactorFor(pitch_));
}

DWORD SpeedyProcessor::Create(DWORD source, float sampleRate)
{
    std::lock_guard<std::mutex> lock(mutex_);
    sampleRate_ = sampleRate;
    source_ = source;
    sourceEnded_ = false;
    fifo_.clear();
    kitStart_ = 0.0;
    delivered_ = deliveredAtKit_ = 0;
    nonlinear_ = g_settings.speedyNonlinear;
    BASS_CHANNELINFO info;
    if (!BASS_ChannelGetInfo(source, &info)) return 0;
    channels_ = static_cast<int>(info.chans);
    if (!NewKitStream()) return 0;
    ApplyParameters();
    output_ = BASS_StreamCreate(static_cast<DWORD>(sampleRate_), static_cast<DWORD>(channels_), BASS_SAMPLE_FLOAT,
                                StreamProc, this);
    if (!output_) {
        speedyDestroyStream(kit_);
        kit_ = nullptr;
        return 0;
    }
    return output_;
}

// What the kit has is read straight into the FIFO's back, 4096 frames at a time.
void SpeedyProcessor::Drain()
{
    for (;;) {
        float* room = fifo_.Room(static_cast<size_t>(channels_) * kDrainFrames);
        int frames = speedyReadFloatFromStream(kit_, room, kDrainFrames);
        if (frames <= 0) break;
        fifo_.Added(static_cast<size_t>(frames) * channels_);
    }
}

bool SpeedyProcessor::Fill()
{
    if (sourceEnded_ || !kit_) return false;
    readBuffer_.resize(static_cast<size_t>(channels_) * kReadFrames);
    DWORD got = BASS_ChannelGetData(source_, readBuffer_.data(),
                                    static_cast<DWORD>(channels_) * kReadFrames * 4 | BASS_DATA_FLOAT);
    if (got == 0 || got == static_cast<DWORD>(-1)) {
        sourceEnded_ = true;
        speedyFlushStream(kit_);
        Drain();
        return false;
    }
    speedyWriteFloatToStream(kit_, readBuffer_.data(), static_cast<int>(got / 4 / channels_));
    Drain();
    return true;
}

DWORD CALLBACK SpeedyProcessor::StreamProc(DWORD, void* buffer, DWORD length, void* user)
{
    if (!user) return BASS_STREAMPROC_END;
    SpeedyProcessor* self = static_cast<SpeedyProcessor*>(user);
    std::lock_guard<std::mutex> lock(self->mutex_);
    float* out = static_cast<float*>(buffer);
    size_t wanted = length / 4;
    size_t copied = CopyFromFifo(self->fifo_, out, wanted, [self] {
        return !self->sourceEnded_ && (self->Fill() || !self->fifo_.empty());
    });
    std::fill(out + copied, out + wanted, 0.0f);
    self->delivered_ += wanted / static_cast<size_t>(self->channels_);
    DWORD result = static_cast<DWORD>(wanted * 4);
    if (self->sourceEnded_ && self->fifo_.empty()) result |= BASS_STREAMPROC_END;
    return result;
}

void SpeedyProcessor::SetTempo(float percent)
{
    std::lock_guard<std::mutex> lock(mutex_);
    tempo_ = percent;
    ApplyParameters();
}

void SpeedyProcessor::SetPitch(float semitones)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pitch_ = semitones;
    ApplyParameters();
}

void SpeedyProcessor::SetRate(float factor)
{
    std::lock_guard<std::mutex> lock(mutex_);
    rate_ = factor;
    ApplyParameters();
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

bool SpeedyProcessor::IsActive()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return kit_ != nullptr;
}

DWORD SpeedyProcessor::GetSourceChannel()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return source_;
}

double SpeedyProcessor::GetLength()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!source_) return 0.0;
    return SourceSeconds(source_, BASS_ChannelGetLength(source_, BASS_POS_BYTE));
}

double SpeedyProcessor::GetPosition()
{
    // The output's place is asked before taking the lock: the library holds the output
    // channel's own lock while it calls StreamProc, which takes this one.
    DWORD output = output_;
    QWORD heardBytes = output ? BASS_ChannelGetPosition(output, BASS_POS_BYTE) : static_cast<QWORD>(-1);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!source_) return 0.0;
    double read = SourceSeconds(source_, BASS_ChannelGetPosition(source_, BASS_POS_BYTE));
    if (output != output_) heardBytes = static_cast<QWORD>(-1);   // replaced meanwhile
    if (!kit_ || heardBytes == static_cast<QWORD>(-1)) return read;
    // The kit's output frame being heard: what the library has played of this kit
    // stream's output (audio from before a seek may still be playing).
    double heard = static_cast<double>(heardBytes / (4 * static_cast<QWORD>(channels_)));
    double ofKit = std::max(0.0, heard - static_cast<double>(deliveredAtKit_));
    ofKit = std::min(ofKit, speedyOutputFramesRead(kit_));
    double seconds = kitStart_ + speedyInputFrameFor(kit_, ofKit) / sampleRate_;
    return std::min(seconds, read);
}

void SpeedyProcessor::SetPosition(double seconds)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!source_ || !kit_) return;
    BASS_ChannelSetPosition(source_, BASS_ChannelSeconds2Bytes(source_, seconds), BASS_POS_BYTE | BASS_POS_FLUSH);
    kitStart_ = SourceSeconds(source_, BASS_ChannelGetPosition(source_, BASS_POS_BYTE));
    deliveredAtKit_ = delivered_;
    speedyDestroyStream(kit_);
    kit_ = nullptr;
    if (NewKitStream()) ApplyParameters();
    fifo_.clear();
    sourceEnded_ = false;
}

// Everything but the output stream is let go under the lock; the stream itself is
// freed by the caller after the lock is released, because freeing it waits for a
// running stream procedure, which waits for this lock.
DWORD SpeedyProcessor::TakeOutputLocked()
{
    DWORD output = output_;
    output_ = 0;
    if (kit_) speedyDestroyStream(kit_);
    kit_ = nullptr;
    source_ = 0;   // the player frees the source after the output
    fifo_.clear();
    return output;
}

void SpeedyProcessor::Free()
{
    DWORD output;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        output = TakeOutputLocked();
    }
    if (output) BASS_StreamFree(output);
}
