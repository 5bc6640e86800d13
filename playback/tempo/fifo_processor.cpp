// The stream procedure, the stored values and the source's side of the processors
// that serve their output from a FIFO.
#include "playback/tempo/fifo_processor.h"
#include "platform/audio/core/bass.h"
#include <algorithm>

namespace {
double SourceSeconds(DWORD source, QWORD bytes)
{
    // The library gives -1 for an unknown length or position; that value is reported as 0 seconds
    // rather than converted.
    if (bytes == static_cast<QWORD>(-1)) return 0.0;
    return BASS_ChannelBytes2Seconds(source, bytes);
}
} // namespace

bool FifoTempoProcessor::StartCreateLocked(DWORD source, float sampleRate)
{
    source_ = source;
    sampleRate_ = sampleRate;
    // A new source starts not ended and with an empty FIFO, so nothing queued for a previous
    // output is played.
    sourceEnded_ = false;
    fifo_.clear();
    BASS_CHANNELINFO info;
    if (!BASS_ChannelGetInfo(source, &info)) return false;
    // This count sets the interleave of the reads, the FIFO and the output stream created next.
    channels_ = static_cast<int>(info.chans);
    return true;
}

DWORD FifoTempoProcessor::CreateOutputLocked()
{
    // The output is a float stream at the stored rate and channel count, so StreamProc receives
    // byte lengths of 4 bytes per sample; `this` is passed as the user pointer that StreamProc
    // casts back.
    output_ = BASS_StreamCreate(static_cast<DWORD>(sampleRate_), static_cast<DWORD>(channels_), BASS_SAMPLE_FLOAT,
                                StreamProc, this);
    return output_;
}

bool FifoTempoProcessor::ReadSourceLocked(DWORD frames, size_t& framesRead)
{
    // The buffer is sized in samples and the request is made in bytes, e.g. stereo at 1024 frames
    // asks for 2*1024*4 = 8192 bytes.
    readBuffer_.resize(static_cast<size_t>(channels_) * frames);
    DWORD got = BASS_ChannelGetData(source_, readBuffer_.data(),
                                    static_cast<DWORD>(channels_) * frames * 4 | BASS_DATA_FLOAT);
    if (got == 0 || got == static_cast<DWORD>(-1)) return false;
    // Bytes are turned back into frames: 8192 bytes of stereo float give 1024 frames.
    framesRead = got / 4 / channels_;
    return true;
}

double FifoTempoProcessor::SourceReadSecondsLocked()
{
    return SourceSeconds(source_, BASS_ChannelGetPosition(source_, BASS_POS_BYTE));
}

DWORD CALLBACK FifoTempoProcessor::StreamProc(DWORD, void* buffer, DWORD length, void* user)
{
    if (!user) return BASS_STREAMPROC_END;
    FifoTempoProcessor* self = static_cast<FifoTempoProcessor*>(user);
    std::lock_guard<std::mutex> lock(self->mutex_);
    float* out = static_cast<float*>(buffer);
    // length is in bytes of float samples, e.g. 4096 bytes ask for 1024 samples.
    size_t wanted = length / 4;
    size_t copied = CopyFromFifo(self->fifo_, out, wanted, [self] {
        // Refilling stops once the source has ended; a Fill that returns false still lets copying
        // go on while the FIFO holds samples.
        return !self->sourceEnded_ && (self->Fill() || !self->fifo_.empty());
    });
    // Any shortfall is padded with silence so the whole buffer is written; ServedLocked then
    // decides whether the stream continues.
    std::fill(out + copied, out + wanted, 0.0f);
    return self->ServedLocked(copied, wanted);
}

void FifoTempoProcessor::SetParameter(float& field, float value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    field = value;
    // The hook runs under the same lock as StreamProc, so a change takes effect between two
    // blocks, not during one.
    ParametersChangedLocked();
}

float FifoTempoProcessor::Parameter(const float& field)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return field;
}

void FifoTempoProcessor::SetTempo(float percent) { SetParameter(tempo_, percent); }
void FifoTempoProcessor::SetPitch(float semitones) { SetParameter(pitch_, semitones); }
void FifoTempoProcessor::SetRate(float factor) { SetParameter(rate_, factor); }
float FifoTempoProcessor::GetTempo() { return Parameter(tempo_); }
float FifoTempoProcessor::GetPitch() { return Parameter(pitch_); }
float FifoTempoProcessor::GetRate() { return Parameter(rate_); }

DWORD FifoTempoProcessor::GetSourceChannel()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return source_;
}

double FifoTempoProcessor::GetLength()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!source_) return 0.0;
    // This is the source's own length, unaffected by tempo or rate.
    return SourceSeconds(source_, BASS_ChannelGetLength(source_, BASS_POS_BYTE));
}

// Everything but the output stream is let go under the lock; the stream is freed once
// the lock is released, because freeing it waits for a running stream procedure,
// which waits for this lock.
void FifoTempoProcessor::Free()
{
    DWORD output;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        output = output_;
        // Clearing output_ under the lock makes checks that go by output_ report the processor
        // inactive from here on.
        output_ = 0;
        ReleaseLocked();
        source_ = 0;   // the player frees the source after the output
        fifo_.clear();
    }
    if (output) BASS_StreamFree(output);
}
