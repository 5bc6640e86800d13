// Convolution reverb: the impulse response is decoded, cut into partitions of 1024
// frames and transformed once; each block of 1024 input frames is transformed and
// multiplied with every partition against the history of input spectra.
//
// A load builds a complete new response and publishes it with one atomic exchange;
// the audio thread marks the time it spends inside a block, and the loader frees the
// old response only once the audio thread is outside, so a block never sees half of
// a response.
#include "playback/convolution.h"
#include "playback/center_cancel.h"
#include "playback/effects.h"
#include "playback/effects_state.h"
#include "app/l10n.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>

namespace {
const int kBlock = 1024;
const int kTransform = 2048;
const QWORD kMaxImpulseBytes = 104857600;   // 100 MiB of decoded float samples

// An impulse response as loaded; never changed once published.
struct ImpulseResponse {
    WString path;
    int sampleRate = 44100, channels = 2, frames = 0, partitions = 0;
    std::vector<std::vector<ComplexF>> left, right;   // one spectrum per partition
};
} // namespace

struct ConvolutionReverb {
    bool prepared = false;
    int sampleRate = 44100;
    int transformSize = kTransform, blockSize = kBlock;
    std::atomic<ImpulseResponse*> impulse{nullptr};
    std::atomic<bool> inBlock{false};          // the audio thread is using `impulse`
    const ImpulseResponse* preparedFor = nullptr;
    // The audio thread's state.
    std::vector<float> inputLeft, inputRight;
    std::vector<ComplexF> scratch;
    int inputFill = 0;
    std::vector<std::vector<ComplexF>> historyLeft, historyRight;
    int cursor = 0;
    std::vector<float> outputLeft, outputRight;
    std::vector<ComplexF> sumLeft, sumRight;
    float mix = 50.0f, gain = 0.0f;
};

namespace {
ConvolutionReverb* g_convolutionReverb = nullptr;
WString g_lastError;
std::vector<float> g_convert16;

void Refuse(const char* text) { g_lastError = Translate(text); }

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
    ir->left.assign(ir->partitions, std::vector<ComplexF>(kTransform));
    ir->right.assign(ir->partitions, std::vector<ComplexF>(kTransform));
    for (int p = 0; p < ir->partitions; ++p)
        for (int side = 0; side < 2; ++side) {
            std::vector<ComplexF>& spectrum = side == 0 ? ir->left[p] : ir->right[p];
            int channel = channels == 1 ? 0 : side;
            for (int k = 0; k < kBlock; ++k) {
                int frame = p * kBlock + k;
                spectrum[k] = ComplexF(frame < frames ? data[static_cast<size_t>(frame) * channels + channel] : 0.0f, 0.0f);
            }
            FftComplexInPlace(spectrum.data(), kTransform, false);
        }
    return ir.release();
}

void ResizeHistories(ConvolutionReverb* r, int partitions)
{
    for (auto* history : {&r->historyLeft, &r->historyRight}) {
        history->resize(partitions);
        for (auto& spectrum : *history) spectrum.resize(kTransform);
    }
    if (r->cursor >= partitions) r->cursor = 0;
}

void ConvolveBlock(ConvolutionReverb* r, const ImpulseResponse* ir)
{
    const int parts = ir->partitions;
    for (int side = 0; side < 2; ++side) {
        const std::vector<float>& input = side == 0 ? r->inputLeft : r->inputRight;
        auto& history = side == 0 ? r->historyLeft : r->historyRight;
        const auto& spectra = side == 0 ? ir->left : ir->right;
        std::vector<ComplexF>& y = side == 0 ? r->sumLeft : r->sumRight;
        for (int k = 0; k < kTransform; ++k) r->scratch[k] = ComplexF(k < kBlock ? input[k] : 0.0f, 0.0f);
        FftComplexInPlace(r->scratch.data(), kTransform, false);
        history[r->cursor] = r->scratch;
        // Input and response are real, so the upper half of every product is the
        // conjugate mirror of the lower: bins 0 to N/2 are summed, the rest mirrored.
        // Plain multiply-adds (std::complex's operator* checks for infinities).
        const int half = kTransform / 2;
        std::fill(y.begin(), y.end(), ComplexF());
        float* acc = reinterpret_cast<float*>(y.data());
        for (int j = 0; j < parts; ++j) {
            const float* h = reinterpret_cast<const float*>(spectra[j].data());
            const float* x = reinterpret_cast<const float*>(history[(parts + r->cursor - j) % parts].data());
            for (int k = 0; k <= half; ++k) {
                float hr = h[2 * k], hi = h[2 * k + 1], xr = x[2 * k], xi = x[2 * k + 1];
                acc[2 * k] += hr * xr - hi * xi;
                acc[2 * k + 1] += hr * xi + hi * xr;
            }
        }
        for (int k = 1; k < half; ++k) y[kTransform - k] = std::conj(y[k]);
        FftComplexInPlace(y.data(), kTransform, true);
        std::vector<float>& out = side == 0 ? r->outputLeft : r->outputRight;
        for (int k = 0; k < kBlock; ++k) {
            out[k] = out[kBlock + k] + y[k].real();
            out[kBlock + k] = y[kBlock + k].real();
        }
    }
    r->cursor = (r->cursor + 1) % parts;
    r->inputFill = 0;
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
    while (r->inBlock.load()) Sleep(1);   // at most the rest of one DSP call
    delete old;
    return true;
}

WString ImpulseResponseError() { return g_lastError; }

bool IsImpulseResponseLoaded(const ConvolutionReverb* reverb) { return reverb && reverb->impulse.load() != nullptr; }

int ImpulseResponsePartitions(const ConvolutionReverb* reverb)
{
    const ImpulseResponse* ir = reverb ? reverb->impulse.load() : nullptr;
    return ir ? ir->partitions : 0;
}

// Called with the DSP not running on the stream (before it is attached), or by the
// DSP itself.
bool PrepareConvolution(ConvolutionReverb* r, int sampleRate)
{
    r->sampleRate = sampleRate;
    r->inputLeft.resize(kTransform);
    r->inputRight.resize(kTransform);
    r->scratch.resize(kTransform);
    r->outputLeft.resize(kTransform);
    r->outputRight.resize(kTransform);
    r->sumLeft.resize(kTransform);
    r->sumRight.resize(kTransform);
    r->preparedFor = r->impulse.load();
    ResizeHistories(r, r->preparedFor ? r->preparedFor->partitions : 0);
    r->inputFill = 0;
    r->cursor = 0;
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
        for (int i = 0; i < frames; ++i) {
            float* s = samples + 2 * i;
            r->inputLeft[r->inputFill] = s[0];
            r->inputRight[r->inputFill] = s[1];
            s[0] = g * r->outputLeft[r->inputFill] * wet + s[0] * dry;
            s[1] = g * r->outputRight[r->inputFill] * wet + s[1] * dry;
            if (++r->inputFill == kBlock) ConvolveBlock(r, ir);
        }
    }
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
