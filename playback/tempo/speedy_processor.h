// The Speedy processor, meant for speech: tempo change through the speech
// speed-up kit, which is not part of this build yet, so it cannot start and
// the player falls back to the SoundTouch processor.
#pragma once
#include "playback/tempo/tempo_processor.h"
#include <mutex>

class SpeedyProcessor : public TempoProcessor {
public:
    ~SpeedyProcessor() override;
    DWORD Create(DWORD source, float sampleRate) override;
    void Free() override;
    void SetTempo(float percent) override;
    void SetPitch(float semitones) override;
    void SetRate(float factor) override;
    float GetTempo() override;
    float GetPitch() override;
    float GetRate() override;
    bool IsActive() override;
    TempoProcessorType GetType() override { return TempoProcessorSpeedy; }
    double GetLength() override;     // of the source
    double GetPosition() override;   // of the source
    void SetPosition(double seconds) override;
    DWORD GetSourceChannel() override;

private:
    void FreeLocked();

    float sampleRate_ = 44100.0f;
    int channels_ = 2;
    float tempo_ = 0.0f;
    float pitch_ = 0.0f;
    float rate_ = 1.0f;
    bool nonlinear_ = true;
    std::mutex mutex_;
};
