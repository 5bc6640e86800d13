// The part the Speedy and Signalsmith processors share: each decodes the source
// itself, turns it into a FIFO of played samples and serves the output stream from
// that FIFO through the stream procedure here, all under one lock.
#pragma once
#include <mutex>
#include <vector>
#include "playback/tempo/fifo_output.h"
#include "playback/tempo/tempo_processor.h"

class FifoTempoProcessor : public TempoProcessor {
public:
    void Free() override;
    void SetTempo(float percent) override;
    void SetPitch(float semitones) override;
    void SetRate(float factor) override;
    float GetTempo() override;
    float GetPitch() override;
    float GetRate() override;
    double GetLength() override;     // of the source
    DWORD GetSourceChannel() override;

protected:
    // Takes the source and the rate for a new output and forgets what was queued;
    // false when the source's channel count cannot be had.
    bool StartCreateLocked(DWORD source, float sampleRate);
    // The played stream over StreamProc, kept as output_; 0 on failure.
    DWORD CreateOutputLocked();
    // Reads up to `frames` frames of the source into readBuffer_ and tells how many
    // came; false at the end of the source (or when it cannot be read).
    bool ReadSourceLocked(DWORD frames, size_t& framesRead);
    // Seconds of the source where reading has got to; 0 when unknown.
    double SourceReadSecondsLocked();

    // Adds to the FIFO; false when nothing more comes.
    virtual bool Fill() = 0;
    // After `copied` of the `wanted` samples came from the FIFO (the rest is silence):
    // what the stream procedure returns.
    virtual DWORD ServedLocked(size_t copied, size_t wanted) = 0;
    // Tempo, pitch or rate has changed.
    virtual void ParametersChangedLocked() = 0;
    // Lets go of the processor's own state when the output is freed.
    virtual void ReleaseLocked() = 0;

    float sampleRate_ = 44100.0f;
    int channels_ = 2;
    float tempo_ = 0.0f;
    float pitch_ = 0.0f;
    float rate_ = 1.0f;
    bool sourceEnded_ = false;
    std::mutex mutex_;
    std::vector<float> readBuffer_;
    SampleFifo fifo_;

private:
    static DWORD CALLBACK StreamProc(DWORD handle, void* buffer, DWORD length, void* user);
    // Tempo, pitch or rate, stored or read under the lock.
    void SetParameter(float& field, float value);
    float Parameter(const float& field);
};
