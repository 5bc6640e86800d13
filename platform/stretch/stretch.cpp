// The stretch kit over Rubber Band in real-time mode. Rubber Band delivers output in
// its own blocks; a FIFO per channel holds it, and starts with a fixed reserve of
// silence so that every call can hand out exactly the frames asked for with one
// fixed latency. The start pad and start delay Rubber Band asks for are fed and
// dropped at every reset, so output frame 0 (after the latency) is input frame 0.
#include "platform/stretch/stretch.h"
#include <rubberband/rubberband-c.h>
#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace {
const int kMaxFeed = 4096;   // frames handed to Rubber Band per call
}

struct SignalsmithStretch::Engine {
    RubberBandState rb = nullptr;
    int channels = 0, block = 0, interval = 0, rate = 44100;
    bool split = false;
    float transpose = 1.0f, tonality = 0.0f;
    double ratio = 1.0;
    unsigned startDelay = 0;       // Rubber Band's own start delay, in output frames
    int reserve = 0;               // the silence each FIFO starts with
    unsigned toDrop = 0;           // output frames still to drop after a reset
    std::vector<std::deque<float>> fifo;
    std::vector<std::vector<float>> scratch, zeros;
    std::vector<float*> scratchPtr;
    std::vector<const float*> feedPtr;

    void Destroy()
    {
        if (rb) rubberband_delete(rb);
        rb = nullptr;
    }

    void Create()
    {
        Destroy();
        if (channels < 1) return;
        // The block length picks Rubber Band's analysis window; the interval and
        // split computation have no counterpart there.
        RubberBandOptions options = RubberBandOptionProcessRealTime | RubberBandOptionEngineFaster |
                                    RubberBandOptionThreadingNever | RubberBandOptionPitchHighSpeed |
                                    RubberBandOptionWindowStandard;
        rb = rubberband_new(static_cast<unsigned>(rate), static_cast<unsigned>(channels), options, ratio, transpose);
        rubberband_set_max_process_size(rb, kMaxFeed);
        fifo.assign(channels, std::deque<float>());
        scratch.assign(channels, std::vector<float>(kMaxFeed));
        zeros.assign(channels, std::vector<float>(kMaxFeed, 0.0f));
        scratchPtr.resize(channels);
        feedPtr.resize(channels);
        for (int c = 0; c < channels; ++c) scratchPtr[c] = scratch[c].data();
        Prime();
    }

    // After a reset: the start pad in, the start delay marked to drop, the reserve queued.
    void Prime()
    {
        startDelay = rubberband_get_start_delay(rb);
        toDrop = startDelay;
        reserve = static_cast<int>(startDelay) + 3 * 2048;
        for (auto& q : fifo) q.assign(reserve, 0.0f);
        unsigned pad = rubberband_get_preferred_start_pad(rb);
        while (pad > 0) {
            unsigned n = std::min<unsigned>(pad, kMaxFeed);
            for (int c = 0; c < channels; ++c) feedPtr[c] = zeros[c].data();
            rubberband_process(rb, feedPtr.data(), n, 0);
            Collect();
            pad -= n;
        }
    }

    void Collect()
    {
        for (;;) {
            int available = rubberband_available(rb);
            if (available <= 0) break;
            unsigned n = rubberband_retrieve(rb, scratchPtr.data(), std::min(available, kMaxFeed));
            if (n == 0) break;
            unsigned skip = std::min(n, toDrop);
            toDrop -= skip;
            for (int c = 0; c < channels; ++c) fifo[c].insert(fifo[c].end(), scratch[c].begin() + skip, scratch[c].begin() + n);
        }
    }
};

SignalsmithStretch::SignalsmithStretch() : engine_(new Engine()) {}

SignalsmithStretch::~SignalsmithStretch()
{
    engine_->Destroy();
    delete engine_;
}

void SignalsmithStretch::configure(int channels, int blockSamples, int intervalSamples, bool splitComputation)
{
    engine_->channels = channels;
    engine_->block = blockSamples;
    engine_->interval = intervalSamples;
    engine_->split = splitComputation;
    // The block was chosen as a fraction of a second: 0.12 s or 0.10 s of the rate.
    engine_->rate = blockSamples > 0 ? std::max(8000, static_cast<int>(std::lround(blockSamples / 0.12))) : 44100;
    if (intervalSamples > 0 && blockSamples > 0 && intervalSamples * 10 >= blockSamples * 4)
        engine_->rate = static_cast<int>(std::lround(blockSamples / 0.10));
    engine_->Create();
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
    engine_->tonality = tonalityLimit;   // kept: Rubber Band has no tonality limit
    if (engine_->rb) rubberband_set_pitch_scale(engine_->rb, engine_->transpose);
}

void SignalsmithStretch::setTransposeSemitones(float semitones, float tonalityLimit)
{
    setTransposeFactor(std::pow(2.0f, semitones / 12.0f), tonalityLimit);
}

void SignalsmithStretch::reset()
{
    if (!engine_->rb) return;
    rubberband_reset(engine_->rb);
    engine_->Prime();
}

void SignalsmithStretch::process(const float* const* inputs, int inputSamples, float* const* outputs, int outputSamples)
{
    Engine& e = *engine_;
    if (!e.rb || outputSamples < 0) return;
    if (inputSamples > 0 && outputSamples > 0) {
        double ratio = static_cast<double>(outputSamples) / inputSamples;
        if (std::fabs(ratio - e.ratio) > 1e-9) {
            e.ratio = ratio;
            rubberband_set_time_ratio(e.rb, ratio);
        }
    }
    for (int done = 0; done < inputSamples;) {
        int n = std::min(kMaxFeed, inputSamples - done);
        for (int c = 0; c < e.channels; ++c) e.feedPtr[c] = inputs[c] + done;
        rubberband_process(e.rb, e.feedPtr.data(), static_cast<unsigned>(n), 0);
        e.Collect();
        done += n;
    }
    // Exactly outputSamples frames: what is queued, after silence for what is missing.
    for (int c = 0; c < e.channels; ++c) {
        std::deque<float>& q = e.fifo[c];
        int have = std::min<int>(static_cast<int>(q.size()), outputSamples);
        int missing = outputSamples - have;
        std::fill(outputs[c], outputs[c] + missing, 0.0f);
        std::copy(q.begin(), q.begin() + have, outputs[c] + missing);
        q.erase(q.begin(), q.begin() + have);
    }
}

int SignalsmithStretch::inputLatency() const { return engine_->rb ? static_cast<int>(engine_->startDelay) : 0; }
int SignalsmithStretch::outputLatency() const
{
    return engine_->rb ? engine_->reserve - static_cast<int>(engine_->startDelay) : 0;
}
int SignalsmithStretch::channels() const { return engine_->channels; }
int SignalsmithStretch::blockSamples() const { return engine_->block; }
int SignalsmithStretch::intervalSamples() const { return engine_->interval; }
bool SignalsmithStretch::splitComputation() const { return engine_->split; }
float SignalsmithStretch::transposeFactor() const { return engine_->transpose; }
float SignalsmithStretch::tonalityLimit() const { return engine_->tonality; }
