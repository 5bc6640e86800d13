// The stretch kit: a short-time Fourier stretcher. Output frames are one interval
// apart on a fixed grid; each takes the block of input that ends where the input has
// got to at that point of the call (so the time ratio is the call's input over its
// output), has its spectrum moved (platform/stretch/spectral.cpp) and is added back
// with a synthesis window that makes the overlapping frames sum to one. The delay
// through it is one block; with split computation each frame's work is spread over
// the interval before it is due, which delays it by one interval more.
#include "platform/stretch/stretch.h"
#include "platform/stretch/spectral.h"
#include <kiss_fftr.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

struct SignalsmithStretch::Engine {
    int channels = 0, block = 0, interval = 0, fftSize = 0, bins = 0;
    bool split = false;
    float transpose = 1.0f, tonality = 0.0f;
    kiss_fftr_cfg forward = nullptr, inverse = nullptr;
    std::vector<float> analysisWindow, synthesisWindow;   // synthesis includes 1/fftSize

    struct Channel {
        std::vector<float> history;   // the last block of input before this call
        std::vector<float> overlap;   // output from the start of this call on
        std::vector<float> frame;     // windowed input, zero-padded to the transform
        std::vector<kiss_fft_cpx> spectrum, shifted;
        SpectralTrack track;
    };
    std::vector<Channel> chans;
    std::vector<float> timeOut;
    SpectralScratch scratch;

    int64_t inputDone = 0, outputDone = 0;   // frames consumed / produced since the reset
    int64_t nextFrame = 0;                   // output grid point of the next frame
    int64_t lastInputEnd = 0;                // where the last frame's input ended
    // The frame in work: its grid point, where it is added, how many steps are done.
    bool pending = false;
    int64_t pendingAt = 0, pendingAdd = 0;
    int pendingHop = 0, stepsDone = 0;

    void Free()
    {
        if (forward) kiss_fftr_free(forward);
        if (inverse) kiss_fftr_free(inverse);
        forward = inverse = nullptr;
    }

    void Build()
    {
        Free();
        chans.clear();
        if (channels < 1 || block < 1) return;
        fftSize = kiss_fftr_next_fast_size_real(std::max(block, 16));
        bins = fftSize / 2 + 1;
        forward = kiss_fftr_alloc(fftSize, 0, nullptr, nullptr);
        inverse = kiss_fftr_alloc(fftSize, 1, nullptr, nullptr);
        analysisWindow.resize(block);
        for (int i = 0; i < block; ++i)
            analysisWindow[i] = float(0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / block));
        // Frames sit on a grid of one interval: dividing by the sum of the squared
        // windows that overlap each place makes the overlap-add give back the input.
        std::vector<double> sum(interval, 0.0);
        for (int i = 0; i < block; ++i) sum[i % interval] += double(analysisWindow[i]) * analysisWindow[i];
        synthesisWindow.resize(block);
        for (int i = 0; i < block; ++i)
            synthesisWindow[i] = float(analysisWindow[i] / (sum[i % interval] > 1e-9 ? sum[i % interval] : 1.0) / fftSize);
        chans.resize(channels);
        for (Channel& c : chans) {
            c.frame.assign(fftSize, 0.0f);
            c.spectrum.assign(bins, kiss_fft_cpx{0, 0});
            c.shifted.assign(bins, kiss_fft_cpx{0, 0});
        }
        timeOut.assign(fftSize, 0.0f);
        Reset();
    }

    void Reset()
    {
        for (Channel& c : chans) {
            c.history.assign(block, 0.0f);
            c.overlap.assign(block + interval, 0.0f);
            c.track.previous.assign(bins, kiss_fft_cpx{0, 0});
            c.track.phase.assign(bins, 0.0f);
        }
        inputDone = outputDone = nextFrame = lastInputEnd = 0;
        pending = false;
        stepsDone = 0;
    }

    int Steps() const { return 3 * channels; }

    // Copies the block of input that ends at inputEnd (frames into this call's input).
    void Capture(const float* const* inputs, int inputEnd)
    {
        for (int ch = 0; ch < channels; ++ch) {
            Channel& c = chans[ch];
            int fromHistory = std::max(0, block - inputEnd);
            const float* h = c.history.data() + (block - fromHistory);
            for (int i = 0; i < fromHistory; ++i) c.frame[i] = h[i] * analysisWindow[i];
            if (fromHistory == block) continue;
            const float* in = inputs[ch] + (inputEnd - block + fromHistory);
            for (int i = fromHistory; i < block; ++i) c.frame[i] = in[i - fromHistory] * analysisWindow[i];
        }
    }

    // One step of the frame in work: the transform, the spectral step, or the inverse
    // transform added to the output, channel by channel.
    void Step(int step)
    {
        int ch = step % channels;
        Channel& c = chans[ch];
        switch (step / channels) {
        case 0: kiss_fftr(forward, c.frame.data(), c.spectrum.data()); break;
        case 1:
            ProcessSpectrum(c.spectrum.data(), c.shifted.data(), bins, fftSize, pendingHop, interval, transpose,
                            tonality * 6.28318530718f, c.track, scratch);
            break;
        default: {
            kiss_fftri(inverse, c.shifted.data(), timeOut.data());
            float* out = c.overlap.data() + (pendingAdd - outputDone);
            const float* w = synthesisWindow.data();
            for (int i = 0; i < block; ++i) out[i] += timeOut[i] * w[i];
        }
        }
    }

    void StepsUpTo(int target)
    {
        for (; stepsDone < std::min(target, Steps()); ++stepsDone) Step(stepsDone);
        if (stepsDone >= Steps()) pending = false;
    }

    void Process(const float* const* inputs, int n, float* const* outputs, int m)
    {
        // Room for every frame that can be added before this call's output leaves.
        size_t room = size_t(m) + interval + block;
        for (Channel& c : chans)
            if (c.overlap.size() < room) c.overlap.resize(room, 0.0f);
        const int64_t end = outputDone + m;
        for (; nextFrame < end; nextFrame += interval) {
            if (pending) StepsUpTo(Steps());
            int at = int(nextFrame - outputDone);
            int inputEnd = m > 0 ? int((int64_t(at) * n + m / 2) / m) : n;
            Capture(inputs, inputEnd);
            pending = true;
            stepsDone = 0;
            pendingAt = nextFrame;
            pendingAdd = split ? nextFrame + interval : nextFrame;
            pendingHop = int(inputDone + inputEnd - lastInputEnd);
            lastInputEnd = inputDone + inputEnd;
            if (!split) StepsUpTo(Steps());
        }
        // Split computation: the share of the frame's steps that this call's output
        // has reached of its interval.
        if (pending) StepsUpTo(int((end - pendingAt) * Steps() + interval - 1) / interval);

        for (int ch = 0; ch < channels; ++ch) {
            std::vector<float>& o = chans[ch].overlap;
            std::memcpy(outputs[ch], o.data(), sizeof(float) * m);
            std::memmove(o.data(), o.data() + m, sizeof(float) * (o.size() - m));
            std::fill(o.end() - m, o.end(), 0.0f);
            std::vector<float>& h = chans[ch].history;
            if (n >= block) {
                std::memcpy(h.data(), inputs[ch] + (n - block), sizeof(float) * block);
            } else if (n > 0) {
                std::memmove(h.data(), h.data() + n, sizeof(float) * (block - n));
                std::memcpy(h.data() + (block - n), inputs[ch], sizeof(float) * n);
            }
        }
        inputDone += n;
        outputDone = end;
    }
};

SignalsmithStretch::SignalsmithStretch() : engine_(new Engine()) {}

SignalsmithStretch::~SignalsmithStretch()
{
    engine_->Free();
    delete engine_;
}

void SignalsmithStretch::configure(int channels, int blockSamples, int intervalSamples, bool splitComputation)
{
    Engine& e = *engine_;
    e.channels = std::max(0, channels);
    e.block = std::max(16, blockSamples);
    e.interval = std::min(e.block, std::max(1, intervalSamples > 0 ? intervalSamples : e.block / 4));
    e.split = splitComputation;
    e.Build();
}

void SignalsmithStretch::presetDefault(int channels, float sampleRate, bool splitComputation)
{
    configure(channels, static_cast<int>(sampleRate * 0.12f), static_cast<int>(sampleRate * 0.03f), splitComputation);
}

void SignalsmithStretch::presetCheaper(int channels, float sampleRate, bool splitComputation)
{
    configure(channels, static_cast<int>(sampleRate * 0.10f), static_cast<int>(sampleRate * 0.04f), splitComputation);
}

void SignalsmithStretch::setTransposeFactor(float factor, float tonalityLimit)
{
    engine_->transpose = factor > 0 ? factor : 1.0f;
    engine_->tonality = std::max(0.0f, std::min(0.5f, tonalityLimit));
}

void SignalsmithStretch::setTransposeSemitones(float semitones, float tonalityLimit)
{
    setTransposeFactor(std::pow(2.0f, semitones / 12.0f), tonalityLimit);
}

void SignalsmithStretch::reset()
{
    engine_->Reset();
}

void SignalsmithStretch::process(const float* const* inputs, int inputSamples, float* const* outputs, int outputSamples)
{
    if (engine_->chans.empty() || inputSamples < 0 || outputSamples < 0) return;
    engine_->Process(inputs, inputSamples, outputs, outputSamples);
}

int SignalsmithStretch::inputLatency() const { return engine_->chans.empty() ? 0 : engine_->block / 2; }
int SignalsmithStretch::outputLatency() const
{
    if (engine_->chans.empty()) return 0;
    return engine_->block - engine_->block / 2 + (engine_->split ? engine_->interval : 0);
}
int SignalsmithStretch::channels() const { return engine_->channels; }
int SignalsmithStretch::blockSamples() const { return engine_->block; }
int SignalsmithStretch::intervalSamples() const { return engine_->interval; }
bool SignalsmithStretch::splitComputation() const { return engine_->split; }
float SignalsmithStretch::transposeFactor() const { return engine_->transpose; }
float SignalsmithStretch::tonalityLimit() const { return engine_->tonality; }
