// The stretch kit: a short-time Fourier stretcher. Output frames are one interval
// apart on a fixed grid; each reads the input around where the input has got to at
// that point of the call (so the time ratio is the call's input over its output),
// already moved in pitch: it is read band-limited at steps of the transposition
// (platform/stretch/interpolate.cpp), so the spectral step (platform/stretch/spectral.cpp)
// only stretches it, and every partial keeps its place in the harmonic series. At an
// attack (platform/stretch/onsets.cpp) the frames that hold it are read unstretched with
// their own phases, placed where the stretch puts it, and the frames before and after
// them leave it out, so it is heard once, sharp and on time. The frames are added back with a synthesis window that makes the
// overlapping frames sum to one, and a gain that follows how far the frames fail to add
// up in phase (as noise's do: what a frame read against what is heard over its span)
// keeps the level of what went in. The delay
// through it is one block; with split computation each frame's work is spread over the
// interval before it is due, which delays it by one interval more.
#include "platform/stretch/stretch.h"
#include "platform/stretch/interpolate.h"
#include "platform/stretch/onsets.h"
#include "platform/stretch/spectral.h"
#include <kiss_fftr.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

namespace {
const int kAttackGuard = 64;   // samples an attack's energy may start before its sharpest one
const double kCatchUp = 1.25;   // most a frame's step after an attack, in the input's own steps
const double kLevelFollow = 0.25;  // each frame's share of the level gain's energies
const double kSteady = 4;          // most (in energy) a frame's input may differ from either neighbour's
} // namespace

struct SignalsmithStretch::Engine {
    int channels = 0, block = 0, interval = 0, fftSize = 0, bins = 0;
    bool split = false;
    float transpose = 1.0f, tonality = 0.0f;
    kiss_fftr_cfg forward = nullptr, inverse = nullptr;
    // The frames' length: the block, shorter when reading faster than the input so that
    // a frame's reach stays within the block's delay.
    int frameLength = 0;
    float windowsFor = 0.0f;   // the transposition the windows were made for
    std::vector<float> analysisWindow, synthesisWindow;   // synthesis includes 1/fftSize
    std::vector<float> sumWindow;      // per sample, the two windows' product (frames sum to one)

    struct Channel {
        std::vector<float> input;     // the last `held` frames before this call, then the call's
        std::vector<float> overlap;   // output from the start of this call on
        std::vector<float> frame;     // windowed input, zero-padded to the transform
        std::vector<kiss_fft_cpx> spectrum, shifted;
        SpectralTrack track;
    };
    std::vector<Channel> chans;
    std::vector<float> timeOut;
    // Overlap-added with the output: the windows' products, one wherever no frame left
    // anything out.
    std::vector<float> cover;
    // Each frame added and not yet heard whole: where it starts, the energy it read, and
    // the energy of the output over its span, under its analysis window.
    struct Heard {
        int64_t at;
        double read, heard;
    };
    std::deque<Heard> heard;
    double readEnergy = 0;                    // of the frame in work
    // The energies read and heard over the last steady frames (each frame's weighed by
    // how recent it is), the gain in power they give, and the gain as applied; the
    // energy the last frame heard whole had read.
    double recentRead = 0, recentHeard = 0, levelGain = 1, gain = 1, lastRead = -1;
    int identityRun = 0;                      // frames in a row that give back the input
    SpectralScratch scratch;
    OnsetFinder onsets;
    std::vector<int64_t> attacks;             // found and not yet placed
    // An attack placed: where it is in the input, and the grid point at which the
    // stretch hears it.
    struct Placed {
        double t, s;
    };
    std::deque<Placed> placed;
    bool owned = false;                        // the first of them owns the frames

    int held = 0;                              // input frames kept before each call
    int64_t inputDone = 0, outputDone = 0;     // frames consumed / produced since the reset
    int64_t nextFrame = 0;                     // output grid point of the next frame
    double lastCentre = 0;                     // input position of the last frame's centre
    bool started = false;
    double keepFrom = 0, keepTo = 0;           // the input the frame in capture keeps
    // The frame in work: its grid point, where it is added, how many steps are done.
    bool pending = false;
    int64_t pendingAt = 0, pendingAdd = 0;
    float pendingHop = 0;
    int pendingFrom = 0, pendingTo = 0;
    double pendingRead = 0;
    bool pendingRestart = false;
    int stepsDone = 0;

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
        PrepareSinc();
        fftSize = kiss_fftr_next_fast_size_real(std::max(block, 16));
        bins = fftSize / 2 + 1;
        forward = kiss_fftr_alloc(fftSize, 0, nullptr, nullptr);
        inverse = kiss_fftr_alloc(fftSize, 1, nullptr, nullptr);
        held = 3 * block + 4 * kSincHalf;
        windowsFor = 0.0f;
        chans.resize(channels);
        for (Channel& c : chans) {
            c.frame.assign(fftSize, 0.0f);
            c.spectrum.assign(bins, kiss_fft_cpx{0, 0});
            c.shifted.assign(bins, kiss_fft_cpx{0, 0});
        }
        timeOut.assign(fftSize, 0.0f);
        Reset();
    }

    // The frame length for the transposition: a frame of F output samples reads F x t
    // input samples around its centre, which sits block - F/2 before the input's end.
    int FrameLengthFor(float t) const
    {
        if (t == 1.0f) return block;
        double most = 2.0 * (block - SincReach(t)) / (1.0 + t);
        return std::max(16, std::min(block, int(most)));
    }

    void MakeWindows()
    {
        if (windowsFor == transpose) return;
        windowsFor = transpose;
        const int f = frameLength = FrameLengthFor(transpose);
        analysisWindow.resize(f);
        for (int i = 0; i < f; ++i) analysisWindow[i] = float(0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / f));
        // Frames sit on a grid of one interval: dividing by the sum of the squared
        // windows that overlap each place makes the overlap-add give back the input.
        std::vector<double> sum(interval, 0.0);
        for (int i = 0; i < f; ++i) sum[i % interval] += double(analysisWindow[i]) * analysisWindow[i];
        synthesisWindow.resize(f);
        sumWindow.resize(f);
        for (int i = 0; i < f; ++i) {
            double s = sum[i % interval] > 1e-9 ? sum[i % interval] : 1.0;
            synthesisWindow[i] = float(analysisWindow[i] / s / fftSize);
            sumWindow[i] = float(double(analysisWindow[i]) * analysisWindow[i] / s);
        }
    }

    void Reset()
    {
        for (Channel& c : chans) {
            c.input.assign(held, 0.0f);
            c.overlap.assign(block + interval, 0.0f);
            c.track.previous.assign(bins, kiss_fft_cpx{0, 0});
            c.track.previousLength = 0;
            c.track.phase.assign(bins, 0.0f);
        }
        cover.assign(block + interval, 0.0f);
        heard.clear();
        recentRead = recentHeard = 0;
        lastRead = -1;
        levelGain = gain = 1;
        identityRun = 1 << 20;
        onsets.Reset(channels);
        attacks.clear();
        inputDone = outputDone = nextFrame = 0;
        lastCentre = 0;
        started = false;
        placed.clear();
        owned = false;
        pending = false;
        stepsDone = 0;
    }

    int Steps() const { return 3 * channels; }

    // Reads the frame centred on input position `centre` (absolute), at steps of the
    // transposition, keeping only the input from keepFrom to keepTo.
    void Capture(double centre)
    {
        const int f = frameLength;
        const double first = centre - 0.5 * f * transpose, start = first - double(inputDone - held);
        auto index = [&](double at) { return int(std::max(0.0, std::min(double(f), std::ceil((at - first) / transpose)))); };
        keptFrom = index(keepFrom);
        keptTo = std::max(keptFrom, index(keepTo));
        for (int ch = 0; ch < channels; ++ch) {
            Channel& c = chans[ch];
            if (transpose == 1.0f) {
                const float* in = c.input.data() + long(start);
                for (int i = 0; i < f; ++i) c.frame[i] = in[i] * analysisWindow[i];
            } else {
                ReadResampled(c.input.data(), start, transpose, f, analysisWindow.data(), c.frame.data());
            }
            std::fill(c.frame.begin() + f, c.frame.end(), 0.0f);
            std::fill(c.frame.begin(), c.frame.begin() + keptFrom, 0.0f);
            std::fill(c.frame.begin() + keptTo, c.frame.begin() + f, 0.0f);
        }
        readEnergy = 0;
        for (const Channel& c : chans)
            for (int i = 0; i < f; ++i) readEnergy += double(c.frame[i]) * c.frame[i];
    }
    int keptFrom = 0, keptTo = 0;   // the samples of the frame in work that were kept

    // One step of the frame in work: the transform, the spectral step, or the inverse
    // transform added to the output, channel by channel.
    void Step(int step)
    {
        int ch = step % channels;
        Channel& c = chans[ch];
        switch (step / channels) {
        case 0: kiss_fftr(forward, c.frame.data(), c.spectrum.data()); break;
        case 1: {
            const bool whole = pendingFrom == 0 && pendingTo == frameLength;
            SpectralMove move = {pendingHop, interval, transpose, tonality * 6.28318530718f, pendingRestart, frameLength, whole};
            ProcessSpectrum(c.spectrum.data(), c.shifted.data(), bins, fftSize, move, c.track, scratch);
            break;
        }
        default: {
            kiss_fftri(inverse, c.shifted.data(), timeOut.data());
            const size_t at = size_t(pendingAdd - outputDone);
            float* out = c.overlap.data() + at;
            const float* w = synthesisWindow.data();
            for (int i = 0; i < frameLength; ++i) out[i] += timeOut[i] * w[i];
            if (ch == 0) {
                float* sum = cover.data() + at;
                for (int i = pendingFrom; i < pendingTo; ++i) sum[i] += sumWindow[i];
            }
            if (ch == channels - 1) heard.push_back({pendingAdd, pendingRead, 0.0});
        }
        }
    }

    void StepsUpTo(int target)
    {
        for (; stepsDone < std::min(target, Steps()); ++stepsDone) Step(stepsDone);
        if (stepsDone >= Steps()) pending = false;
    }

    // Where the frame of grid point `g` reads: where the input has got to
    // (`proportional`, never past `reach`), except around attacks. Each attack is given
    // its stretched place when it comes in sight (the grid point at which the input
    // would reach it), and owns the frames from there to the next one's (and those just
    // before whose window holds it, when they can afford it): while it is in their
    // window they read at one interval of transposed input each from it (not
    // stretched, with their own phases), so it is heard once at its place, however
    // close the next one is. After them, slower than the input, the frames go on from
    // where they got to towards the next attack's place (never reading the same input
    // again); faster, they catch up with where the input has got to. Every frame keeps
    // only the input of its own attack's span: the next attack, and whatever of its
    // input would be heard after the next attack's place, is left out.
    double NextCentre(double g, double proportional, double reach, double hopIn, bool& restart)
    {
        const double half = 0.5 * frameLength, tr = transpose, guard = kAttackGuard, stepIn = double(interval) * tr;
        restart = false;
        keepFrom = -1e18, keepTo = 1e18;
        // Place the attacks the frames may reach soon.
        while (!attacks.empty() && hopIn > 0 && double(attacks.front()) <= proportional + 2.0 * frameLength * tr + block) {
            const double t = double(attacks.front());
            attacks.erase(attacks.begin());
            if (!placed.empty() && t <= placed.back().t) continue;
            placed.push_back({t, g + (t - proportional) * interval / hopIn});
        }
        // The attack that owns this frame: the last one whose place is reached, or
        // whose place is in the frame's window when the frame can afford its
        // unstretched reading without reading again what the last frame read (past its
        // place it owns the frame even when it cannot). Those before it go.
        auto affords = [&](const Placed& a) {
            const double at = a.t + (g - a.s) * tr;
            return a.s <= g || (a.s - half - guard <= g && at <= reach && (at >= lastCentre || a.s - guard <= g));
        };
        while (placed.size() > 1 && affords(placed[1])) placed.pop_front(), owned = true;
        if (!owned && !placed.empty() && affords(placed[0])) owned = true;
        const int owner = owned ? 0 : -1;
        double centre = proportional;
        if (owner >= 0) {
            const Placed& a = placed[size_t(owner)];
            const double into = g - a.s;
            if (into < half - guard) {
                centre = std::min(a.t + into * tr, reach);
                restart = true;
                keepFrom = a.t - guard;
            } else {
                keepFrom = a.t + guard;
                if (hopIn < stepIn) {
                    // Slower than the input: on from the last frame, reaching the next
                    // attack at its place, or catching up with the input.
                    if (size_t(owner) + 1 < placed.size() && placed[size_t(owner) + 1].s > g) {
                        const Placed& b = placed[size_t(owner) + 1];
                        centre = lastCentre + interval * (b.t - guard - lastCentre) / std::max(double(interval), b.s - (g - interval));
                    } else {
                        centre = std::max(proportional, lastCentre + 0.5 * hopIn);
                    }
                    centre = std::max(lastCentre, std::min(centre, reach));
                } else {
                    // Faster: back to where the input has got to over a few frames, as
                    // one long step would cancel what rings on from the attack.
                    centre = std::min(proportional, lastCentre + kCatchUp * hopIn);
                }
            }
        }
        if (size_t(owner + 1) < placed.size()) {
            const Placed& b = placed[size_t(owner + 1)];
            keepTo = std::min(b.t - guard, centre + (b.s - guard - g) * tr);
        }
        // Within what is held.
        const double lowest = double(inputDone - held) + half * tr + SincReach(transpose) + 1;
        return std::max(centre, lowest);
    }

    void Process(const float* const* inputs, int n, float* const* outputs, int m)
    {
        // Room for every frame that can be added before this call's output leaves.
        size_t room = size_t(m) + interval + block;
        for (Channel& c : chans)
            if (c.overlap.size() < room) c.overlap.resize(room, 0.0f);
        if (cover.size() < room) cover.resize(room, 0.0f);
        for (int ch = 0; ch < channels; ++ch) {
            std::vector<float>& in = chans[ch].input;
            in.resize(size_t(held) + n);
            if (n > 0) std::memcpy(in.data() + held, inputs[ch], sizeof(float) * n);
        }
        onsets.Feed(inputs, n, inputDone, attacks);

        const int64_t end = outputDone + m;
        const double hopIn = m > 0 ? double(interval) * n / m : double(interval);
        for (; nextFrame < end; nextFrame += interval) {
            if (pending) StepsUpTo(Steps());
            MakeWindows();
            int at = int(nextFrame - outputDone);
            int inputEnd = m > 0 ? int((int64_t(at) * n + m / 2) / m) : n;
            // The frame's centre is heard where the input it reads would be heard at the
            // call's ratio one latency on; when that reaches past what the block's delay
            // allows (faster than the input), it reads one block back from where the
            // input has got to.
            const double ahead = (split ? interval : 0) + 0.5 * frameLength;
            double proportional = std::min(double(inputDone + inputEnd) - block + 0.5 * frameLength,
                                           double(inputDone + inputEnd) + ahead * hopIn / interval -
                                               (block + (split ? interval : 0)));
            bool restart = false;
            const double reach = double(inputDone + inputEnd) - block + 0.5 * frameLength;
            double centre = NextCentre(double(nextFrame), proportional, reach, hopIn, restart);
            if (transpose == 1.0f) centre = std::floor(centre - 0.5 * frameLength + 0.5) + 0.5 * frameLength;
            float hop = started ? float((centre - lastCentre) / transpose) : 0.0f;
            const bool moves = tonality > 0.0f && transpose != 1.0f;
            identityRun = transpose == 1.0f && !moves && (!started || hop == float(interval)) ? identityRun + 1 : 0;
            started = true;
            lastCentre = centre;
            Capture(centre);
            pending = true;
            stepsDone = 0;
            pendingAt = nextFrame;
            pendingAdd = split ? nextFrame + interval : nextFrame;
            pendingHop = hop;
            pendingRestart = restart;
            pendingFrom = keptFrom, pendingTo = keptTo;
            pendingRead = readEnergy;
            if (!split) StepsUpTo(Steps());
        }
        // Split computation: the share of the frame's steps that this call's output
        // has reached of its interval.
        if (pending) StepsUpTo(int((end - pendingAt) * Steps() + interval - 1) / interval);

        Emit(outputs, m);
        for (int ch = 0; ch < channels; ++ch) {
            std::vector<float>& o = chans[ch].overlap;
            std::memmove(o.data(), o.data() + m, sizeof(float) * (o.size() - m));
            std::fill(o.end() - m, o.end(), 0.0f);
            std::vector<float>& in = chans[ch].input;
            std::memmove(in.data(), in.data() + n, sizeof(float) * held);
            in.resize(held);
        }
        std::memmove(cover.data(), cover.data() + m, sizeof(float) * (cover.size() - m));
        std::fill(cover.end() - m, cover.end(), 0.0f);
        inputDone += n;
        outputDone = end;
    }

    // Copies the finished output out, made up where frames left input out, with the
    // level gain: over the last frames heard whole, the energy they read against the
    // energy heard over their spans under the same window (one when the frames add up
    // in phase, more when they do not), from one to four. Loud frames count for what
    // they weigh. Only steady frames count, whose input is within kSteady of the
    // frames' either side: where a sound starts or stops, what a frame's span holds
    // is set by where the stretch smears the energy more than by how the frames add
    // up (the start of a word is short, its end heard on into the silence after), and
    // as the gain comes a frame or two late, the start's shortfall would raise it for
    // the word and the end's excess lower it only for the silence. In silence the two
    // energies fade alike and the gain is kept.
    void Emit(float* const* outputs, int m)
    {
        const double follow = 1.0 / interval, recent = kLevelFollow;
        const bool identity = identityRun > (frameLength + interval - 1) / interval + 1;
        const int f = frameLength;
        for (int i = 0; i < m; ++i) {
            const int64_t t = outputDone + i;
            if (cover[i] > 0.05f && cover[i] < 0.9999f)
                for (int ch = 0; ch < channels; ++ch) chans[ch].overlap[i] /= cover[i];
            double power = 0;
            for (int ch = 0; ch < channels; ++ch) power += double(chans[ch].overlap[i]) * chans[ch].overlap[i];
            for (Heard& h : heard)
                if (t >= h.at && t < h.at + f) {
                    double w = analysisWindow[size_t(t - h.at)];
                    h.heard += w * w * power;
                }
            while (!heard.empty() && heard.front().at + f <= t + 1) {
                const Heard& h = heard.front();
                double low = h.read, high = h.read;
                if (lastRead >= 0) low = std::min(low, lastRead), high = std::max(high, lastRead);
                if (heard.size() > 1) low = std::min(low, heard[1].read), high = std::max(high, heard[1].read);
                lastRead = h.read;
                if (high <= kSteady * low)
                    recentRead += recent * (h.read - recentRead), recentHeard += recent * (h.heard - recentHeard);
                if (recentRead > 1e-9 && recentHeard > 1e-9) levelGain = std::min(4.0, std::max(1.0, recentRead / recentHeard));
                heard.pop_front();
            }
            gain += follow * ((identity ? 1.0 : std::sqrt(levelGain)) - gain);
            const float g = identity ? 1.0f : float(gain);
            for (int ch = 0; ch < channels; ++ch) outputs[ch][i] = chans[ch].overlap[i] * g;
        }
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
    // Read at steps of the transposition, a frame can reach at most four octaves.
    engine_->transpose = factor > 0 ? std::max(1.0f / 16, std::min(16.0f, factor)) : 1.0f;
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
