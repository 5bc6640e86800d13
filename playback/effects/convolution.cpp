// Convolution reverb: the impulse response is decoded and cut into partitions that
// grow with their distance from its start: seven of 1024 frames, then seven of 8192,
// then of 65536 (the last size in use takes the rest), each transformed once. The
// input is transformed in blocks of each size as they complete, and multiplied with
// that size's partitions against the history of its input spectra. A partition of
// size P starts P - 1024 frames into the response, so that its part of the output
// is due exactly when its block completes: the whole output is the direct
// convolution, one block of 1024 frames late, as with partitions of 1024 alone, for
// a fraction of the work on long responses.
//
// A load builds a complete new response and publishes it with one atomic exchange;
// the audio thread marks the time it spends inside a block and counts the blocks it
// ends, and the loader frees the old response once the audio thread is outside a block
// or has ended the one under way at the exchange, so a block never sees half of a
// response.
#include "playback/effects/convolution.h"
#include "playback/effects/effects.h"
#include "playback/effects/effects_state.h"
#include "playback/effects/real_fft.h"
#include "dsp/spectrum_kernels.h"
#include "base/l10n.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>

namespace {
const int kBlock = 1024;
const int kGrowth = 8;               // each size is 8 times the one before
const int kPartitionsPerSize = 7;    // of every size but the last
const int kMostOfTheLastSize = 32;   // more than this, and the next size begins
static_assert(kPartitionsPerSize <= kMostOfTheLastSize, "a size holds at most kMostOfTheLastSize partitions");
const QWORD kMaxImpulseBytes = 104857600;   // 100 MiB of decoded float samples

// The partitions of one size, and the transforms of twice that size.
struct Level {
    int block = kBlock, offset = 0, partitions = 0;
    std::vector<FftBins> left, right;   // one spectrum (block + 1 bins) per partition
    std::unique_ptr<RealFft> fft;
};

// An impulse response as loaded; never changed once published (the audio thread
// runs its transforms).
struct ImpulseResponse {
    WString path;
    int sampleRate = 44100, channels = 2, frames = 0, partitions = 0;   // partitions of 1024 frames
    std::vector<Level> levels;
    int largestBlock = kBlock;
};

// The audio thread's state for one size.
struct LevelState {
    std::vector<FftBins> historyLeft, historyRight;
    int cursor = 0;
};
} // namespace

struct ConvolutionReverb {
    bool prepared = false;
    int sampleRate = 44100;
    std::atomic<ImpulseResponse*> impulse{nullptr};
    std::atomic<bool> inBlock{false};          // the audio thread is using `impulse`
    std::atomic<unsigned> blocksEnded{0};
    const ImpulseResponse* preparedFor = nullptr;
    // The audio thread's state: the last input frames and the wet signal still to be
    // played, both rings; frames since preparation (modulo the largest block).
    std::vector<float> inputLeft, inputRight, wetLeft, wetRight;
    int inputAt = 0, wetAt = 0, phase = 0;
    std::vector<LevelState> levels;
    FftFloats time;
    FftBins spectrum, sum;
    float mix = 50.0f, gain = 0.0f;
};

namespace {
ConvolutionReverb* g_convolutionReverb = nullptr;
WString g_lastError;
std::vector<float> g_convert16;

void Refuse(const char* text) { g_lastError = Translate(text); }

// The sizes for a response of `frames` frames.
std::vector<Level> Layout(int frames)
{
    std::vector<Level> levels;
    int block = kBlock, offset = 0;
    for (;;) {
        Level level;
        level.block = block;
        level.offset = offset;
        int needed = (frames - offset + block - 1) / block;
        level.partitions = needed <= kMostOfTheLastSize ? needed : kPartitionsPerSize;
        levels.push_back(std::move(level));
        if (needed <= kMostOfTheLastSize) return levels;
        offset += kPartitionsPerSize * block;
        block *= kGrowth;
    }
}

// The new response built whole from a file, or null.
ImpulseResponse* DecodeImpulse(const WString& path)
{
    DWORD stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    if (!stream) {
        Refuse("The impulse response file cannot be opened as audio.");
        return nullptr;
    }
    BASS_CHANNELINFO info;
    QWORD length = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
    if (!BASS_ChannelGetInfo(stream, &info) || info.chans == 0 || length < 1 || length == static_cast<QWORD>(-1) ||
        length > kMaxImpulseBytes) {
        BASS_StreamFree(stream);
        Refuse(length > kMaxImpulseBytes && length != static_cast<QWORD>(-1)
                   ? "The impulse response is too long: at most 100 MiB of decoded audio."
                   : "The impulse response file is empty or cannot be read.");
        return nullptr;
    }
    int channels = static_cast<int>(info.chans);
    int frames = static_cast<int>(length / (channels * 4));
    std::vector<float> data(static_cast<size_t>(frames) * channels, 0.0f);
    DWORD got = BASS_ChannelGetData(stream, data.data(), static_cast<DWORD>(data.size() * 4) | BASS_DATA_FLOAT);
    BASS_StreamFree(stream);
    if (got == static_cast<DWORD>(-1) || frames == 0) {
        Refuse("The impulse response file is empty or cannot be read.");
        return nullptr;
    }
    std::unique_ptr<ImpulseResponse> ir(new (std::nothrow) ImpulseResponse());
    if (!ir) return nullptr;
    ir->path = path;
    ir->sampleRate = static_cast<int>(info.freq);
    ir->channels = channels;
    ir->frames = frames;
    ir->partitions = (frames + kBlock - 1) / kBlock;
    ir->levels = Layout(frames);
    FftFloats time;
    for (Level& level : ir->levels) {
        const int n = 2 * level.block;
        level.fft.reset(new (std::nothrow) RealFft());
        if (!level.fft || !level.fft->Plan(n)) return nullptr;
        ir->largestBlock = level.block;
        time.assign(n, 0.0f);
        level.left.assign(level.partitions, FftBins(level.block + 1));
        level.right.assign(level.partitions, FftBins(level.block + 1));
        for (int p = 0; p < level.partitions; ++p)
            for (int side = 0; side < 2; ++side) {
                int channel = channels == 1 ? 0 : side;
                for (int k = 0; k < level.block; ++k) {
                    int frame = level.offset + p * level.block + k;
                    time[k] = frame < frames ? data[static_cast<size_t>(frame) * channels + channel] : 0.0f;
                }
                level.fft->Forward(time.data(), (side == 0 ? level.left[p] : level.right[p]).data());
            }
    }
    return ir.release();
}

// One size's block has completed: its input transformed into the history, multiplied
// with every partition of that size against the history, and the result (due from
// now on) added to the wet rings.
void ConvolveLevel(ConvolutionReverb* r, const Level& level, LevelState& state)
{
    const int parts = level.partitions, block = level.block, n = 2 * block, bins = block + 1;
    const int inputMask = static_cast<int>(r->inputLeft.size()) - 1;
    const int wetMask = static_cast<int>(r->wetLeft.size()) - 1;
    const float scale = 1.0f / static_cast<float>(n);
    for (int side = 0; side < 2; ++side) {
        const std::vector<float>& input = side == 0 ? r->inputLeft : r->inputRight;
        auto& history = side == 0 ? state.historyLeft : state.historyRight;
        const auto& spectra = side == 0 ? level.left : level.right;
        float* time = r->time.data();
        for (int k = 0; k < block; ++k) time[k] = input[(r->inputAt - block + k) & inputMask];
        std::fill(time + block, time + n, 0.0f);
        level.fft->Forward(time, history[state.cursor].data());
        const float* h[kMostOfTheLastSize];
        const float* x[kMostOfTheLastSize];
        for (int j = 0; j < parts; ++j) {
            h[j] = reinterpret_cast<const float*>(spectra[j].data());
            x[j] = reinterpret_cast<const float*>(history[(parts + state.cursor - j) % parts].data());
        }
        SumOfProducts(reinterpret_cast<float*>(r->sum.data()), h, x, parts, bins);
        level.fft->Inverse(r->sum.data(), time);
        float* wet = side == 0 ? r->wetLeft.data() : r->wetRight.data();
        for (int k = 0; k < n; ++k) wet[(r->wetAt + k) & wetMask] += time[k] * scale;
    }
    state.cursor = (state.cursor + 1) % parts;
}

void ResizeRing(std::vector<float>& ring, size_t size)
{
    if (ring.size() != size) ring.assign(size, 0.0f);
}
} // namespace

ConvolutionReverb* GetConvolutionReverb()
{
    if (!g_convolutionReverb) g_convolutionReverb = new (std::nothrow) ConvolutionReverb();
    return g_convolutionReverb;
}

bool LoadImpulseResponse(const WString& path)
{
    ConvolutionReverb* r = GetConvolutionReverb();
    if (!r) return false;
    g_lastError.clear();
    ImpulseResponse* fresh = DecodeImpulse(path);
    if (!fresh) return false;
    ImpulseResponse* old = r->impulse.exchange(fresh);
    // Only the block under way can still hold the old response. An unpaced output calls
    // the effect back to back, so the audio thread may never be seen outside a block:
    // the block's end is enough.
    const unsigned underWay = r->blocksEnded.load();
    while (r->inBlock.load() && r->blocksEnded.load() == underWay) Sleep(1);
    delete old;
    return true;
}

std::vector<std::pair<int, int>> ConvolutionPartitionSizes(int frames)
{
    std::vector<std::pair<int, int>> sizes;
    for (const Level& level : Layout(frames)) sizes.push_back({level.block, level.partitions});
    return sizes;
}

WString ImpulseResponseError() { return g_lastError; }

bool IsImpulseResponseLoaded(const ConvolutionReverb* reverb) { return reverb && reverb->impulse.load() != nullptr; }

int ImpulseResponsePartitions(const ConvolutionReverb* reverb)
{
    const ImpulseResponse* ir = reverb ? reverb->impulse.load() : nullptr;
    return ir ? ir->partitions : 0;
}

// Called with the DSP not running on the stream (before it is attached), or by the
// DSP itself. Histories and rings keep what they hold where their sizes stay.
bool PrepareConvolution(ConvolutionReverb* r, int sampleRate)
{
    r->sampleRate = sampleRate;
    const ImpulseResponse* ir = r->impulse.load();
    r->preparedFor = ir;
    const size_t largest = ir ? static_cast<size_t>(ir->largestBlock) : kBlock;
    ResizeRing(r->inputLeft, largest);
    ResizeRing(r->inputRight, largest);
    ResizeRing(r->wetLeft, 2 * largest);
    ResizeRing(r->wetRight, 2 * largest);
    if (r->inputAt >= static_cast<int>(largest)) r->inputAt = 0;
    if (r->wetAt >= static_cast<int>(2 * largest)) r->wetAt = 0;
    r->time.resize(2 * largest);
    r->spectrum.resize(largest + 1);
    r->sum.resize(largest + 1);
    const size_t count = ir ? ir->levels.size() : 0;
    r->levels.resize(count);
    for (size_t l = 0; l < count; ++l) {
        const Level& level = ir->levels[l];
        for (auto* history : {&r->levels[l].historyLeft, &r->levels[l].historyRight}) {
            history->resize(level.partitions);
            for (auto& spectrum : *history) spectrum.resize(level.block + 1);
        }
        r->levels[l].cursor = 0;
    }
    r->phase = 0;
    r->prepared = true;
    return true;
}

void ProcessConvolution(ConvolutionReverb* r, float* samples, int frames, float mix, float gain)
{
    r->mix = mix;
    r->gain = gain;
    r->inBlock.store(true);
    const ImpulseResponse* ir = r->impulse.load();
    if (ir && (!r->prepared || r->preparedFor != ir)) PrepareConvolution(r, r->sampleRate);
    if (ir && ir->partitions > 0) {
        float wet = mix / 100.0f, dry = 1.0f - wet, g = std::pow(10.0f, gain / 20.0f);
        const int inputMask = static_cast<int>(r->inputLeft.size()) - 1;
        const int wetMask = static_cast<int>(r->wetLeft.size()) - 1;
        // In runs up to the next block of 1024: input into its ring, the wet signal
        // due now out of its ring (which is cleared behind).
        while (frames > 0) {
            int run = std::min(frames, kBlock - (r->phase & (kBlock - 1)));
            float* inLeft = r->inputLeft.data();
            float* inRight = r->inputRight.data();
            float* wetLeft = r->wetLeft.data();
            float* wetRight = r->wetRight.data();
            for (int i = 0; i < run; ++i) {
                float* s = samples + 2 * i;
                int in = (r->inputAt + i) & inputMask, out = (r->wetAt + i) & wetMask;
                inLeft[in] = s[0];
                inRight[in] = s[1];
                s[0] = g * wetLeft[out] * wet + s[0] * dry;
                s[1] = g * wetRight[out] * wet + s[1] * dry;
                wetLeft[out] = wetRight[out] = 0.0f;
            }
            r->inputAt = (r->inputAt + run) & inputMask;
            r->wetAt = (r->wetAt + run) & wetMask;
            r->phase = (r->phase + run) % ir->largestBlock;
            samples += 2 * run;
            frames -= run;
            for (size_t l = 0; l < ir->levels.size(); ++l)
                if (r->phase % ir->levels[l].block == 0) ConvolveLevel(r, ir->levels[l], r->levels[l]);
        }
    }
    r->blocksEnded.fetch_add(1);
    r->inBlock.store(false);
}

void CALLBACK ConvolutionDSP(HDSP, DWORD channel, void* buffer, DWORD length, void*)
{
    BASS_CHANNELINFO info;
    if (!buffer || !g_convolutionReverb || !BASS_ChannelGetInfo(channel, &info) || info.chans != 2) return;
    ConvolutionReverb* r = g_convolutionReverb;
    if (!r->prepared) r->sampleRate = static_cast<int>(info.freq);
    float mix = EffectParamValueForDsp(EFFECT_CONV_MIX), gain = EffectParamValueForDsp(EFFECT_CONV_GAIN);
    if (info.flags & BASS_SAMPLE_FLOAT) {
        ProcessConvolution(r, static_cast<float*>(buffer), static_cast<int>(length / 8), mix, gain);
        return;
    }
    short* s = static_cast<short*>(buffer);
    int count = static_cast<int>(length / 2);
    g_convert16.resize(count);
    for (int i = 0; i < count; ++i) g_convert16[i] = s[i] / 32768.0f;
    ProcessConvolution(r, g_convert16.data(), count / 2, mix, gain);
    for (int i = 0; i < count; ++i)
        s[i] = static_cast<short>(std::min(1.0f, std::max(-1.0f, g_convert16[i])) * 32767.0f);
}
