// The Signalsmith processor, for music: decodes the source itself, time-stretches
// and pitch-shifts it block by block through the stretch kit into the FIFO the
// played stream is served from.
#pragma once
#include "platform/stretch/stretch.h"
#include <vector>
#include "playback/tempo/fifo_processor.h"

class SignalsmithProcessor : public FifoTempoProcessor {
public:
    ~SignalsmithProcessor() override;
    DWORD Create(DWORD source, float sampleRate) override;
    bool IsActive() override;
    TempoProcessorType GetType() override { return TempoProcessorSignalsmith; }
    double GetPosition() override;   // of the source: where reading has got to
    void SetPosition(double seconds) override;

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
    bool Fill() override;
    DWORD ServedLocked(size_t copied, size_t wanted) override;
    void ParametersChangedLocked() override;
    void ReleaseLocked() override;
    void SetTranspose();
    void SizeChannels(size_t frames, size_t outFrames);
    void Deinterleave(size_t frames);

    SignalsmithStretch stretch_;
    int preset_ = 0;
    int tonalityLimit_ = 0;   // Hz, 0 = none
    std::vector<float*> inputPointers_, outputPointers_;
    std::vector<std::vector<float>> inputBuffers_, outputBuffers_;
};
