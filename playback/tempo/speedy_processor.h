// The Speedy processor, meant for speech: decodes the source itself, changes its
// speed through the speech speed-up kit into a FIFO, and serves the played stream
// from that FIFO through a stream procedure of its own.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>
#include "playback/tempo/fifo_output.h"
#include "playback/tempo/tempo_processor.h"

struct SpeedyStream;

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
    // Of the source: the place heard, what the kit, the FIFO and the audio library
    // still hold taken back from where reading has got to.
    double GetPosition() override;
    void SetPosition(double seconds) override;
    DWORD GetSourceChannel() override;

    // The kit's speed and pitch factor for the stored values.
    static float SpeedFor(float tempo, float rate);
    static float PitchFactorFor(float semitones);

private:
    static DWORD CALLBACK StreamProc(DWORD handle, void* buffer, DWORD length, void* user);
    bool NewKitStream();
    void ApplyParameters();
    bool Fill();
    void Drain();
    DWORD TakeOutputLocked();

    SpeedyStream* kit_ = nullptr;
    float sampleRate_ = 44100.0f;
    int channels_ = 2;
    float tempo_ = 0.0f;
    float pitch_ = 0.0f;
    float rate_ = 1.0f;
    bool sourceEnded_ = false;
    bool nonlinear_ = true;
    std::mutex mutex_;
    std::vector<float> readBuffer_;
    SampleFifo fifo_;
    double kitStart_ = 0.0;           // source seconds where the kit stream started
    uint64_t delivered_ = 0;          // output frames handed to the audio library
    uint64_t deliveredAtKit_ = 0;     // ... when the kit stream started
};
