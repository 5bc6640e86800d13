// The Speedy processor over the speech speed-up kit (platform/speedy).
#include "playback/tempo/speedy_processor.h"
#include "base/settings.h"
#include "platform/audio/core/bass.h"
#include "platform/speedy/speedy.h"
#include <algorithm>
#include <cmath>

namespace {
const DWORD kReadFrames = 2048;
const int kDrainFrames = 4096;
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

void SpeedyProcessor::ParametersChangedLocked()
{
    if (!kit_) return;
    speedySetSpeed(kit_, SpeedFor(tempo_, rate_));
    speedySetPitch(kit_, PitchFactorFor(pitch_));
}

DWORD SpeedyProcessor::Create(DWORD source, float sampleRate)
{
    std::lock_guard<std::mutex> lock(mutex_);
    kitStart_ = 0.0;
    delivered_ = deliveredAtKit_ = 0;
    nonlinear_ = g_settings.speedyNonlinear;
    if (!StartCreateLocked(source, sampleRate)) return 0;
    if (!NewKitStream()) return 0;
    ParametersChangedLocked();
    if (!CreateOutputLocked()) {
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
    size_t frames;
    if (!ReadSourceLocked(kReadFrames, frames)) {
        sourceEnded_ = true;
        speedyFlushStream(kit_);
        Drain();
        return false;
    }
    speedyWriteFloatToStream(kit_, readBuffer_.data(), static_cast<int>(frames));
    Drain();
    return true;
}

// The last samples go out with the end.
DWORD SpeedyProcessor::ServedLocked(size_t, size_t wanted)
{
    delivered_ += wanted / static_cast<size_t>(channels_);
    DWORD result = static_cast<DWORD>(wanted * 4);
    if (sourceEnded_ && fifo_.empty()) result |= BASS_STREAMPROC_END;
    return result;
}

bool SpeedyProcessor::IsActive()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return kit_ != nullptr;
}

double SpeedyProcessor::GetPosition()
{
    // The output's place is asked before taking the lock: the library holds the output
    // channel's own lock while it calls StreamProc, which takes this one.
    DWORD output = output_;
    QWORD heardBytes = output ? BASS_ChannelGetPosition(output, BASS_POS_BYTE) : static_cast<QWORD>(-1);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!source_) return 0.0;
    double read = SourceReadSecondsLocked();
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
    kitStart_ = SourceReadSecondsLocked();
    deliveredAtKit_ = delivered_;
    speedyDestroyStream(kit_);
    kit_ = nullptr;
    if (NewKitStream()) ParametersChangedLocked();
    fifo_.clear();
    sourceEnded_ = false;
}

void SpeedyProcessor::ReleaseLocked()
{
    if (kit_) speedyDestroyStream(kit_);
    kit_ = nullptr;
}
