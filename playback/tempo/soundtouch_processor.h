// The SoundTouch processor: the played stream is the audio library's tempo
// stream built on the source, which it frees with itself.
#pragma once
#include "playback/tempo/tempo_processor.h"

class SoundTouchProcessor : public TempoProcessor {
public:
    ~SoundTouchProcessor() override;
    DWORD Create(DWORD source, float sampleRate) override;
    void Free() override;
    void SetTempo(float percent) override;
    void SetPitch(float semitones) override;
    void SetRate(float factor) override;
    float GetTempo() override { return tempo_; }
    float GetPitch() override { return pitch_; }
    float GetRate() override { return rate_; }
    bool IsActive() override { return output_ != 0; }
    TempoProcessorType GetType() override { return TempoProcessorSoundTouch; }
    double GetLength() override;
    double GetPosition() override;
    void SetPosition(double seconds) override;
    DWORD GetSourceChannel() override { return source_; }

private:
    float sampleRate_ = 44100.0f;
    float tempo_ = 0.0f;
    float pitch_ = 0.0f;
    float rate_ = 1.0f;
};
