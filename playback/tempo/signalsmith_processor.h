// The Signalsmith processor, for music: decodes the source itself, time-stretches
// and pitch-shifts it block by block through the stretch kit into a FIFO, and serves
// the played stream from that FIFO through a stream procedure of its own.
#pragma once
#include "platform/stretch/stretch.h"
#include <deque>
#include <mutex>
#include <vector>
#include "playback/tempo/tempo_processor.h"

class SignalsmithProcessor : public TempoProcessor {
public:
    ~SignalsmithProcessor() override;
    DWORD Create(DWORD source, float sampleRate) override;
    void Free() override;
    void SetTempo(float percent) override;
    void SetPitch(float semitones) override;
    void SetRate(float factor) override;
    float GetTempo() override;
    float GetPitch() override;
    float GetRate() override;
    bool IsActive() override;
    TempoProcessorType GetType() override { return TempoProcessorSignalsmith; }
    double GetLength() override;     // of the source
    double GetPosition() override;   // of the source: where reading has got to
    void SetPosition(double seconds) override;
    DWORD GetSourceChannel() override;

    // The stretcher's block and interval (samples) and split computation for a preset.
    struct Configuration {
        int block, interval;
        bool split;
    };
    static Configuration ConfigurationFor(int preset, float sampleRate);
    // Output frames for n input frames at a tempo and rate.
    static unsigned OutputFramesFor(unsigned inputFrames, float tempo, float rate);
    // The tonality limit passed to the stretcher: a fraction of the rate, 0 = none.
    static float TonalityLimitFor(int hz, float sampleRate);
    const SignalsmithStretch& Stretcher() const { return stretch_; }

private:
    static DWORD CALLBACK StreamProc(DWORD handle, void* buffer, DWORD length, void* user);
    void SetTranspose();
    void SizeChannels(size_t frames, size_t outFrames);
    void Deinterleave(size_t frames);
    bool Fill();
    DWORD TakeOutputLocked();

    SignalsmithStretch stretch_;
    float sampleRate_ = 44100.0f;
    int channels_ = 2;
    float tempo_ = 0.0f;
    float pitch_ = 0.0f;
    float rate_ = 1.0f;
    bool sourceEnded_ = false;
    int preset_ = 0;
    int tonalityLimit_ = 0;   // Hz, 0 = none
    std::mutex mutex_;
    std::vector<float> readBuffer_;
    std::vector<float*> inputPointers_, outputPointers_;
    std::vector<std::vector<float>> inputBuffers_, outputBuffers_;
    std::deque<float> fifo_;
};
