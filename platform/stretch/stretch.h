// The time-stretch and pitch-shift kit: configure by channels, block and interval
// (or one of the two presets), transpose with a tonality limit, and process exactly
// the asked number of output frames from any number of input frames.
#pragma once

class SignalsmithStretch {
public:
    SignalsmithStretch();
    ~SignalsmithStretch();
    SignalsmithStretch(const SignalsmithStretch&) = delete;
    SignalsmithStretch& operator=(const SignalsmithStretch&) = delete;

    // Block and interval in samples; forgets all buffered audio.
    void configure(int channels, int blockSamples, int intervalSamples, bool splitComputation = false);
    // Block 0.12 s, interval 0.03 s.
    void presetDefault(int channels, float sampleRate, bool splitComputation = false);
    // Block 0.10 s, interval 0.04 s.
    void presetCheaper(int channels, float sampleRate, bool splitComputation = true);
    // Transposition; the tonality limit is a fraction of the sample rate (0 = none).
    void setTransposeFactor(float factor, float tonalityLimit = 0.0f);
    void setTransposeSemitones(float semitones, float tonalityLimit = 0.0f);
    void reset();
    // Consumes inputSamples frames and writes exactly outputSamples frames (one
    // pointer per channel each side); their ratio is the time stretch.
    void process(const float* const* inputs, int inputSamples, float* const* outputs, int outputSamples);
    int inputLatency() const;
    int outputLatency() const;

    int channels() const;
    int blockSamples() const;
    int intervalSamples() const;
    bool splitComputation() const;
    float transposeFactor() const;
    float tonalityLimit() const;

private:
    struct Engine;
    Engine* engine_;
};
