// Centre cancel: positive amounts in the frequency domain (4096-point frames at a
// hop of 1024, mid attenuated per bin), negative amounts by narrowing in the time
// domain. The one instance is created by the first stereo DSP call.
#include "playback/center_cancel.h"
#include "playback/effects.h"
#include "playback/effects_state.h"
#include <algorithm>
#include <cmath>
#include <new>

namespace {
// Made lazily by the first stereo DSP call, or by CenterCancelCreate. It is shared by every stream
// the DSP runs on.
CenterCancel* g_centerCancel = nullptr;
// These buffers are reused across calls and only grow to the largest block seen.
std::vector<float> g_scratchFloat;   // the DSP's output buffer
std::vector<short> g_scratch16;
std::vector<float> g_convert16;

const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;

// Clamps to [-1, 1] before scaling. For example, 1.2 gives 32767 and -1.0 gives -32767.
short ToSample16(float v)
{
    v = std::min(1.0f, std::max(-1.0f, v));
    return static_cast<short>(v * 32767.0f);
}

// Processes one full input frame: window, transform both channels, reweight the mid of each bin,
// transform back, and overlap-add one frame into the output ring.
void CenterCancelFrame(CenterCancel* cc)
{
    const int n = cc->frameSize;
    for (int i = 0; i < n; ++i) {
        cc->spectrumLeft[i] = ComplexF(cc->inputLeft[i] * cc->window[i], 0.0f);
        cc->spectrumRight[i] = ComplexF(cc->inputRight[i] * cc->window[i], 0.0f);
    }
    FftComplexInPlace(cc->spectrumLeft.data(), n, false);
    FftComplexInPlace(cc->spectrumRight.data(), n, false);
    // Only bins 0 to n/2 are computed, and the rest are mirrored as conjugates. Bins 0 and n/2 are
    // their own mirror. Near-silent bins are left unchanged.
    for (int i = 0; i <= n / 2; ++i) {
        ComplexF l = cc->spectrumLeft[i], r = cc->spectrumRight[i];
        ComplexF mid = (l + r) * 0.5f, side = (l - r) * 0.5f;
        if (std::abs(mid) + std::abs(side) < 1e-10f) continue;
        float gain = CenterCancelBinGain(l, r, cc->amount);
        // Since mid + side = l and mid - side = r, a gain of 1 returns both bins unchanged.
        cc->spectrumLeft[i] = gain * mid + side;
        cc->spectrumRight[i] = gain * mid - side;
        if (i > 0 && i < n / 2) {
            cc->spectrumLeft[n - i] = std::conj(cc->spectrumLeft[i]);
            cc->spectrumRight[n - i] = std::conj(cc->spectrumRight[i]);
        }
    }
    FftComplexInPlace(cc->spectrumLeft.data(), n, true);
    FftComplexInPlace(cc->spectrumRight.data(), n, true);
    // Windowed a second time; the squared windows overlap to hop / sum(w^2) at this hop,
    // which the scale undoes so that untouched audio comes out at unity gain.
    double sumSquares = 0;
    for (int i = 0; i < n; ++i) sumSquares += double(cc->window[i]) * cc->window[i];
    // For the Hann window at n = 4096, sum(w^2) is about 1536, so the scale is about 1024 / 1536,
    // or 0.667.
    float scale = static_cast<float>(cc->hop / sumSquares);
    // The ring holds 2n samples. Each frame is added starting at the current read position, and
    // each frame adds one hop of readable output.
    const int ring = 2 * n;
    for (int j = 0; j < n; ++j) {
        int at = (j + cc->readPosition) % ring;
        float w = cc->window[j] * scale;
        cc->outputLeft[at] += cc->spectrumLeft[j].real() * w;
        cc->outputRight[at] += cc->spectrumRight[j].real() * w;
    }
    cc->available += cc->hop;
}
} // namespace

// n must be a power of two. The first loop reorders by bit-reversed index; for n = 8, index 1
// (001) swaps with index 4 (100). Radix-2 butterflies follow, using twiddles advanced by
// recurrence.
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
    // Only the inverse divides by n, so a forward and then inverse pass returns the input.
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
    // A small term keeps the ratio finite when both magnitudes are zero.
    float ratio = m / (m + s + 1e-10f);
    float phase = std::atan2(left.imag(), left.real()) - std::atan2(right.imag(), right.real());
    // Wraps the difference into [-pi, pi]. For example, 3pi/2 becomes -pi/2.
    if (phase > kPi) phase -= kTwoPi;
    if (phase < -kPi) phase += kTwoPi;
    float reduction = (std::cos(phase) * 0.5f + 0.5f) * 0.3f + ratio * 0.7f;
    // Clamped at zero. For example, a mid-only bin (ratio 1, phase 0) at amount 0.5 gets gain 0.5.
    // The sign of amount is ignored here.
    return std::max(0.0f, 1.0f - reduction * std::fabs(amount));
}

CenterCancel* GetCenterCancel() { return g_centerCancel; }

void CenterCancelCreate(int sampleRate)
{
    // If allocation fails the pointer stays null, and the DSP tries again on its next call.
    if (!g_centerCancel) g_centerCancel = new (std::nothrow) CenterCancel();
    if (g_centerCancel) CenterCancelPrepare(g_centerCancel, sampleRate, 4096);
}

bool CenterCancelPrepare(CenterCancel* cc, int sampleRate, int frameSize)
{
    cc->sampleRate = sampleRate;
    cc->frameSize = frameSize;
    // Frames of 4096 at a hop of 1024 overlap four times.
    cc->hop = frameSize / 4;
    cc->inputLeft.assign(frameSize, 0.0f);
    cc->inputRight.assign(frameSize, 0.0f);
    cc->outputLeft.assign(2 * frameSize, 0.0f);
    cc->outputRight.assign(2 * frameSize, 0.0f);
    cc->spectrumLeft.assign(frameSize, ComplexF());
    cc->spectrumRight.assign(frameSize, ComplexF());
    cc->window.resize(frameSize);
    // A symmetric Hann window, with its denominator at frameSize - 1.
    for (int i = 0; i < frameSize; ++i)
        cc->window[i] = (1.0f - std::cos(static_cast<float>(i) * kTwoPi / static_cast<float>(frameSize - 1))) * 0.5f;
    cc->inputFill = 0;
    cc->readPosition = 0;
    cc->available = 0;
    cc->prepared = true;
    return true;
}

void CenterCancelProcessFloat(CenterCancel* cc, const float* input, int frames, float* output, int* outFrames)
{
    // Every input frame yields one output frame. During the start-up delay those output frames are
    // silence.
    if (outFrames) *outFrames = frames;
    if (!cc->prepared || cc->amount == 0.0f) {
        std::copy(input, input + 2 * frames, output);
        return;
    }
    if (cc->amount < 0.0f) {
        // Narrowing scales each channel's distance from the mid. For example, l = 1, r = 0 at
        // amount -0.5 gives 0.75 and 0.25. At -1 both channels become the mid.
        float keep = 1.0f + cc->amount;
        for (int i = 0; i < frames; ++i) {
            float l = input[2 * i], r = input[2 * i + 1], mid = (l + r) * 0.5f;
            output[2 * i] = (l - mid) * keep + mid;
            output[2 * i + 1] = (r - mid) * keep + mid;
        }
        return;
    }
    const int n = cc->frameSize, ring = 2 * n;
    for (int i = 0; i < frames; ++i) {
        cc->inputLeft[cc->inputFill] = input[2 * i];
        cc->inputRight[cc->inputFill] = input[2 * i + 1];
        // The first frame completes on the 4096th input sample, so the first 4095 output samples
        // are zero.
        if (++cc->inputFill == n) {
            CenterCancelFrame(cc);
            // Keeps the newest n - hop samples, so filling resumes at 3072 and another frame runs
            // after each 1024 samples.
            std::copy(cc->inputLeft.begin() + cc->hop, cc->inputLeft.end(), cc->inputLeft.begin());
            std::copy(cc->inputRight.begin() + cc->hop, cc->inputRight.end(), cc->inputRight.begin());
            cc->inputFill = n - cc->hop;
        }
        if (cc->available <= 0) {
            output[2 * i] = output[2 * i + 1] = 0.0f;
            continue;
        }
        int at = cc->readPosition % ring;
        output[2 * i] = cc->outputLeft[at];
        output[2 * i + 1] = cc->outputRight[at];
        // The slot is zeroed once read so that later frames can overlap-add into it.
        cc->outputLeft[at] = cc->outputRight[at] = 0.0f;
        cc->readPosition = (cc->readPosition + 1) % ring;
        --cc->available;
    }
}

void CenterCancelProcess16(CenterCancel* cc, const short* input, int frames, short* output, int* outFrames)
{
    // One buffer holds the input floats in its first half and the output floats in its second
    // half.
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
    // The parameter is a percentage, read on every call so that a change applies from the next
    // block.
    float amount = EffectParamValueForDsp(EFFECT_CENTER_CANCEL) / 100.0f;
    if (!g_centerCancel) CenterCancelCreate(static_cast<int>(info.freq));
    if (!g_centerCancel || !g_centerCancel->prepared) return;
    g_centerCancel->amount = amount;
    int written = 0;
    if (info.flags & BASS_SAMPLE_FLOAT) {
        // Each stereo frame holds two samples. Anything that is not float is handled as 16-bit.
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
