// Centre cancel: positive amounts in the frequency domain (4096-point frames at a
// hop of 1024, mid attenuated per bin), negative amounts by narrowing in the time
// domain. The one instance is created by the first stereo DSP call.
#include "playback/effects/center_cancel.h"
#include "playback/effects/effects.h"
#include "playback/effects/effects_state.h"
#include "dsp/spectrum_kernels.h"
#include <algorithm>
#include <cmath>
#include <new>

namespace {
CenterCancel* g_centerCancel = nullptr;
std::vector<float> g_scratchFloat;   // the DSP's output buffer
std::vector<short> g_scratch16;
std::vector<float> g_convert16;

const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;

short ToSample16(float v)
{
    v = std::min(1.0f, std::max(-1.0f, v));
    return static_cast<short>(v * 32767.0f);
}

void CenterCancelFrame(CenterCancel* cc)
{
    const int n = cc->frameSize, ring = 2 * n;
    const float* w = cc->window.data();
    float* timeLeft = cc->timeLeft.data();
    float* timeRight = cc->timeRight.data();
    for (int i = 0; i < n; ++i) {
        timeLeft[i] = cc->inputLeft[i] * w[i];
        timeRight[i] = cc->inputRight[i] * w[i];
    }
    cc->fft.Forward(timeLeft, cc->spectrumLeft.data());
    cc->fft.Forward(timeRight, cc->spectrumRight.data());
    CenterCancelBins(cc->spectrumLeft.data(), cc->spectrumRight.data(), n / 2 + 1, cc->amount, cc->gains.data());
    // Real signals: the upper half of each spectrum mirrors the lower, so the inverse
    // needs bins 0 to N/2 only.
    cc->fft.Inverse(cc->spectrumLeft.data(), timeLeft);
    cc->fft.Inverse(cc->spectrumRight.data(), timeRight);
    // Overlap-add through the window a second time (the synthesis window holds the
    // scale), in the two runs the ring splits it into.
    const float* sw = cc->synthesisWindow.data();
    const int at = cc->readPosition % ring, first = std::min(n, ring - at);
    float* outLeft = cc->outputLeft.data();
    float* outRight = cc->outputRight.data();
    for (int j = 0; j < first; ++j) {
        outLeft[at + j] += timeLeft[j] * sw[j];
        outRight[at + j] += timeRight[j] * sw[j];
    }
    for (int j = first; j < n; ++j) {
        outLeft[j - first] += timeLeft[j] * sw[j];
        outRight[j - first] += timeRight[j] * sw[j];
    }
    cc->available += cc->hop;
}

// `count` finished frames from the rings into interleaved output (silence while none
// are waiting), each taken position cleared.
void TakeOutput(CenterCancel* cc, float* output, int count)
{
    const int ring = 2 * cc->frameSize;
    while (count > 0) {
        if (cc->available <= 0) {
            std::fill(output, output + 2 * count, 0.0f);
            return;
        }
        int at = cc->readPosition;
        int run = std::min(std::min(count, cc->available), ring - at);
        float* left = cc->outputLeft.data() + at;
        float* right = cc->outputRight.data() + at;
        for (int i = 0; i < run; ++i) {
            output[2 * i] = left[i];
            output[2 * i + 1] = right[i];
        }
        std::fill(left, left + run, 0.0f);
        std::fill(right, right + run, 0.0f);
        cc->readPosition = (at + run) % ring;
        cc->available -= run;
        output += 2 * run;
        count -= run;
    }
}
} // namespace

void FftComplexInPlace(ComplexF* data, int n, bool inverse)
{
    for (int i = 0, j = 0; i < n - 1; ++i) {
        if (i < j) std::swap(data[i], data[j]);
        int bit = n >> 1;
        while (j & bit) {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    }
    for (int len = 2; len <= n; len <<= 1) {
        float angle = (inverse ? 2.0f : -2.0f) * kPi / static_cast<float>(len);
        ComplexF step(std::cos(angle), std::sin(angle));
        int half = len / 2;
        for (int start = 0; start < n; start += len) {
            // Written out: std::complex's operator* checks for infinities at every call.
            float wr = 1.0f, wi = 0.0f;
            for (int k = 0; k < half; ++k) {
                ComplexF a = data[start + k], x = data[start + k + half];
                ComplexF b(wr * x.real() - wi * x.imag(), wr * x.imag() + wi * x.real());
                data[start + k] = a + b;
                data[start + k + half] = a - b;
                float next = wr * step.real() - wi * step.imag();
                wi = wr * step.imag() + wi * step.real();
                wr = next;
            }
        }
    }
    if (inverse)
        for (int i = 0; i < n; ++i) data[i] /= static_cast<float>(n);
}

// The mid's gain falls where the two channels agree in phase and where the mid
// outweighs the side: a bin of mid alone loses it all at amount 1, a bin of side
// alone keeps it, and a source panned fully to one channel (as much mid as side)
// loses part of its level and leaks, inverted, into the other channel.
float CenterCancelBinGain(ComplexF left, ComplexF right, float amount)
{
    ComplexF mid = (left + right) * 0.5f, side = (left - right) * 0.5f;
    float m = std::hypot(mid.real(), mid.imag()), s = std::hypot(side.real(), side.imag());
    float ratio = m / (m + s + 1e-10f);
    float phase = std::atan2(left.imag(), left.real()) - std::atan2(right.imag(), right.real());
    if (phase > kPi) phase -= kTwoPi;
    if (phase < -kPi) phase += kTwoPi;
    float reduction = (std::cos(phase) * 0.5f + 0.5f) * 0.3f + ratio * 0.7f;
    return std::max(0.0f, 1.0f - reduction * std::fabs(amount));
}

namespace {
// Without branches (so that the compiler can do several bins at once), the gain of
// every bin. cos(angle(L) - angle(R)) is the dot product of L and R over |L| |R|;
// where that product of magnitudes is too small to divide by, the bin is marked (-1)
// and takes the angles' form. 2 marks a bin left unchanged.
__attribute__((always_inline)) inline void BinGains(const float* l, const float* r, int bins, float size, float* gains)
{
    for (int i = 0; i < bins; ++i) {
        float lr = l[2 * i], li = l[2 * i + 1], rr = r[2 * i], ri = r[2 * i + 1];
        float mr = (lr + rr) * 0.5f, mi = (li + ri) * 0.5f, sr = (lr - rr) * 0.5f, si = (li - ri) * 0.5f;
        float m = std::sqrt(mr * mr + mi * mi), s = std::sqrt(sr * sr + si * si);
        float ratio = m / (m + s + 1e-10f);
        float norms = (lr * lr + li * li) * (rr * rr + ri * ri);
        bool divisible = norms > 1e-30f;
        float cosine = (lr * rr + li * ri) / std::sqrt(divisible ? norms : 1.0f);
        float reduction = (cosine * 0.5f + 0.5f) * 0.3f + ratio * 0.7f;
        float gain = 1.0f - reduction * size;
        gain = gain > 0.0f ? gain : 0.0f;
        float mark = divisible ? gain : -1.0f;   // selects, not branches
        gains[i] = m + s < 1e-10f ? 2.0f : mark;
    }
}

// Every bin's mid times its gain, its side kept; a bin marked 2 is left as it was.
__attribute__((always_inline)) inline void ApplyGains(float* l, float* r, int bins, const float* gains)
{
    for (int i = 0; i < bins; ++i) {
        float gain = gains[i], lr = l[2 * i], li = l[2 * i + 1], rr = r[2 * i], ri = r[2 * i + 1];
        float mr = (lr + rr) * 0.5f, mi = (li + ri) * 0.5f, sr = (lr - rr) * 0.5f, si = (li - ri) * 0.5f;
        bool keep = gain == 2.0f;
        l[2 * i] = keep ? lr : gain * mr + sr;
        l[2 * i + 1] = keep ? li : gain * mi + si;
        r[2 * i] = keep ? rr : gain * mr - sr;
        r[2 * i + 1] = keep ? ri : gain * mi - si;
    }
}

void BinGainsPlain(const float* l, const float* r, int bins, float size, float* gains) { BinGains(l, r, bins, size, gains); }
__attribute__((target("avx2,fma"))) void BinGainsWide(const float* l, const float* r, int bins, float size, float* gains)
{
    BinGains(l, r, bins, size, gains);
}
void ApplyGainsPlain(float* l, float* r, int bins, const float* gains) { ApplyGains(l, r, bins, gains); }
__attribute__((target("avx2,fma"))) void ApplyGainsWide(float* l, float* r, int bins, const float* gains)
{
    ApplyGains(l, r, bins, gains);
}
} // namespace

void CenterCancelBins(ComplexF* left, ComplexF* right, int bins, float amount, float* gains)
{
    const float size = std::fabs(amount);
    float* l = reinterpret_cast<float*>(left);
    float* r = reinterpret_cast<float*>(right);
    const bool wide = WideKernelsInUse();
    if (wide) BinGainsWide(l, r, bins, size, gains);
    else BinGainsPlain(l, r, bins, size, gains);
    for (int i = 0; i < bins; ++i)
        if (gains[i] < 0.0f) gains[i] = CenterCancelBinGain(left[i], right[i], amount);
    if (wide) ApplyGainsWide(l, r, bins, gains);
    else ApplyGainsPlain(l, r, bins, gains);
}

CenterCancel* GetCenterCancel() { return g_centerCancel; }

void CenterCancelCreate(int sampleRate)
{
    if (!g_centerCancel) g_centerCancel = new (std::nothrow) CenterCancel();
    if (g_centerCancel) CenterCancelPrepare(g_centerCancel, sampleRate, 4096);
}

bool CenterCancelPrepare(CenterCancel* cc, int sampleRate, int frameSize)
{
    cc->sampleRate = sampleRate;
    cc->frameSize = frameSize;
    cc->hop = frameSize / 4;
    cc->inputLeft.assign(frameSize, 0.0f);
    cc->inputRight.assign(frameSize, 0.0f);
    cc->outputLeft.assign(2 * frameSize, 0.0f);
    cc->outputRight.assign(2 * frameSize, 0.0f);
    if (!cc->fft.Plan(frameSize)) return cc->prepared = false;
    cc->spectrumLeft.assign(frameSize / 2 + 1, ComplexF());
    cc->spectrumRight.assign(frameSize / 2 + 1, ComplexF());
    cc->timeLeft.assign(frameSize, 0.0f);
    cc->timeRight.assign(frameSize, 0.0f);
    cc->gains.assign(frameSize / 2 + 1, 0.0f);
    cc->window.resize(frameSize);
    for (int i = 0; i < frameSize; ++i)
        cc->window[i] = (1.0f - std::cos(static_cast<float>(i) * kTwoPi / static_cast<float>(frameSize - 1))) * 0.5f;
    // Windowed a second time on the way out; the squared windows overlap to
    // sum(w^2) / hop at this hop, which the scale undoes so that untouched audio comes
    // out at unity gain. The inverse transform leaves its 1/N to this scale too.
    double sumSquares = 0;
    for (int i = 0; i < frameSize; ++i) sumSquares += double(cc->window[i]) * cc->window[i];
    float scale = static_cast<float>(cc->hop / sumSquares);
    cc->synthesisWindow.resize(frameSize);
    for (int i = 0; i < frameSize; ++i) cc->synthesisWindow[i] = cc->window[i] * scale / static_cast<float>(frameSize);
    cc->inputFill = 0;
    cc->readPosition = 0;
    cc->available = 0;
    cc->prepared = true;
    return true;
}

void CenterCancelProcessFloat(CenterCancel* cc, const float* input, int frames, float* output, int* outFrames)
{
    if (outFrames) *outFrames = frames;
    if (!cc->prepared || cc->amount == 0.0f) {
        std::copy(input, input + 2 * frames, output);
        return;
    }
    if (cc->amount < 0.0f) {
        float keep = 1.0f + cc->amount;
        for (int i = 0; i < frames; ++i) {
            float l = input[2 * i], r = input[2 * i + 1], mid = (l + r) * 0.5f;
            output[2 * i] = (l - mid) * keep + mid;
            output[2 * i + 1] = (r - mid) * keep + mid;
        }
        return;
    }
    // In runs up to the next full frame: the run's input appended, its output taken
    // (the last frame of a run that fills the input frames after the frame step, as
    // each output frame follows its own input).
    const int n = cc->frameSize;
    while (frames > 0) {
        int run = std::min(frames, n - cc->inputFill);
        float* left = cc->inputLeft.data() + cc->inputFill;
        float* right = cc->inputRight.data() + cc->inputFill;
        for (int i = 0; i < run; ++i) {
            left[i] = input[2 * i];
            right[i] = input[2 * i + 1];
        }
        cc->inputFill += run;
        if (cc->inputFill == n) {
            TakeOutput(cc, output, run - 1);
            CenterCancelFrame(cc);
            std::copy(cc->inputLeft.begin() + cc->hop, cc->inputLeft.end(), cc->inputLeft.begin());
            std::copy(cc->inputRight.begin() + cc->hop, cc->inputRight.end(), cc->inputRight.begin());
            cc->inputFill = n - cc->hop;
            TakeOutput(cc, output + 2 * (run - 1), 1);
        } else {
            TakeOutput(cc, output, run);
        }
        input += 2 * run;
        output += 2 * run;
        frames -= run;
    }
}

void CenterCancelProcess16(CenterCancel* cc, const short* input, int frames, short* output, int* outFrames)
{
    g_convert16.resize(static_cast<size_t>(frames) * 4);
    float* in = g_convert16.data();
    float* out = in + 2 * frames;
    for (int i = 0; i < 2 * frames; ++i) in[i] = input[i] / 32768.0f;
    CenterCancelProcessFloat(cc, in, frames, out, outFrames);
    for (int i = 0; i < 2 * frames; ++i) output[i] = ToSample16(out[i]);
}

void CALLBACK CenterCancelDSP(HDSP, DWORD channel, void* buffer, DWORD length, void*)
{
    BASS_CHANNELINFO info;
    if (!buffer || !BASS_ChannelGetInfo(channel, &info) || info.chans != 2) return;
    float amount = EffectParamValueForDsp(EFFECT_CENTER_CANCEL) / 100.0f;
    if (!g_centerCancel) CenterCancelCreate(static_cast<int>(info.freq));
    if (!g_centerCancel || !g_centerCancel->prepared) return;
    g_centerCancel->amount = amount;
    int written = 0;
    if (info.flags & BASS_SAMPLE_FLOAT) {
        int frames = static_cast<int>(length / (2 * sizeof(float)));
        g_scratchFloat.resize(static_cast<size_t>(frames) * 2);
        CenterCancelProcessFloat(g_centerCancel, static_cast<float*>(buffer), frames, g_scratchFloat.data(), &written);
        std::copy(g_scratchFloat.begin(), g_scratchFloat.begin() + 2 * written, static_cast<float*>(buffer));
    } else {
        int frames = static_cast<int>(length / (2 * sizeof(short)));
        g_scratch16.resize(static_cast<size_t>(frames) * 2);
        CenterCancelProcess16(g_centerCancel, static_cast<short*>(buffer), frames, g_scratch16.data(), &written);
        std::copy(g_scratch16.begin(), g_scratch16.begin() + 2 * written, static_cast<short*>(buffer));
    }
}
