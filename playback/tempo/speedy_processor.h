// The Speedy processor, meant for speech: decodes the source itself, changes its
// speed through the speech speed-up kit into the FIFO the played stream is served
// from.
#pragma once
#include <cstdint>
#include "playback/tempo/fifo_processor.h"

struct SpeedyStream;

class SpeedyProcessor : public FifoTempoProcessor {
public:
    ~SpeedyProcessor() override;
    DWORD Create(DWORD source, float sampleRate) override;
    bool IsActive() override;
    TempoProcessorType GetType() override { return TempoProcessorSpeedy; }
    // Of the source: the place heard, what the kit, the FIFO and the audio library
    // still hold taken back from where reading has got to.
    double GetPosition() override;
    void SetPosition(double seconds) override;

    // The kit's speed and pitch factor for the stored values.
    static float SpeedFor(float tempo, float rate);
    static float PitchFactorFor(float semitones);

private:
    bool Fill() override;
    DWORD ServedLocked(size_t copied, size_t wanted) override;
    void ParametersChangedLocked() override;
    void ReleaseLocked() override;
    bool NewKitStream();
    void Drain();

    SpeedyStream* kit_ = nullptr;
    bool nonlinear_ = true;
    double kitStart_ = 0.0;           // source seconds where the kit stream started
    uint64_t delivered_ = 0;          // output frames handed to the audio library
    uint64_t deliveredAtKit_ = 0;     // ... when the kit stream started
};
