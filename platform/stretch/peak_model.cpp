// The peak model: the Hann window's spectrum as a table (centred, so real and even),
// and the amplitudes of the peaks' sinusoids by a few Gauss-Seidel sweeps of the
// least-squares equations, in which only peaks whose spans meet are coupled.
#include "platform/stretch/peak_model.h"
#include <algorithm>
#include <cmath>

namespace {
const int kSteps = 64;       // table points a bin
const int kSweeps = 4;

// sum of cos(x m) over the f centred sample places m = n - (f - 1) / 2.
double Dirichlet(double x, int f)
{
    const double half = std::sin(0.5 * x);
    if (std::fabs(half) < 1e-9) return std::cos(0.5 * x * (f - 1)) > 0 ? f : -f;   // x a whole turn
    return std::sin(0.5 * f * x) / half;
}

// The centred spectrum of a Hann window of f samples at d radians, over its value at 0:
// the window is 0.5 + 0.5 cos(2 pi m / f), three Dirichlet kernels.
double HannSpectrum(double d, int f)
{
    const double step = 2 * M_PI / f;
    return (0.5 * Dirichlet(d, f) + 0.25 * (Dirichlet(d - step, f) + Dirichlet(d + step, f))) / (0.5 * f);
}

// Two such spectra d radians apart, multiplied and summed over all fftSize bins:
// fftSize sum w^2 cos(d m), with w^2 = 0.375 + 0.5 cos(2 pi m / f) + 0.125 cos(4 pi m / f).
double HannProducts(double d, int f, int fftSize)
{
    const double step = 2 * M_PI / f;
    double sum = 0.375 * Dirichlet(d, f) + 0.25 * (Dirichlet(d - step, f) + Dirichlet(d + step, f)) +
                 0.0625 * (Dirichlet(d - 2 * step, f) + Dirichlet(d + 2 * step, f));
    return fftSize * sum / (0.25 * double(f) * f);
}

inline float Table(const std::vector<float>& kernel, float x)
{
    x = std::fabs(x) * kSteps;
    int i = int(x);
    if (i + 1 >= int(kernel.size())) return 0.0f;
    float w = x - float(i);
    return kernel[i] * (1 - w) + kernel[i + 1] * w;
}
} // namespace

void PrepareKernel(PeakModel& model, int frameLength, int fftSize)
{
    if (model.frameLength == frameLength && model.fftSize == fftSize) return;
    model.frameLength = frameLength, model.fftSize = fftSize;
    // The main lobe is two of the window's bins each side; the side lobes from four on
    // are 45 dB down.
    const double perBin = double(fftSize) / frameLength;
    model.span = int(std::ceil(4.0 * perBin));
    model.kernel.resize(size_t(model.span + 1) * kSteps + 2);
    for (size_t j = 0; j < model.kernel.size(); ++j)
        model.kernel[j] = float(HannSpectrum(2 * M_PI * (double(j) / kSteps) / fftSize, frameLength));
    // Summed over all bins, two of the spectra make a function of their distance alone.
    model.products.resize(size_t(2 * model.span + 2) * kSteps + 2);
    for (size_t j = 0; j < model.products.size(); ++j)
        model.products[j] = float(HannProducts(2 * M_PI * (double(j) / kSteps) / fftSize, frameLength, fftSize));
    const int bins = fftSize / 2 + 1;
    model.centring.resize(bins);
    for (int k = 0; k < bins; ++k) {
        const float turn = CentringPhase(k, frameLength, fftSize);
        model.centring[k] = {std::cos(turn), std::sin(turn)};
    }
}

void FitPeaks(const kiss_fft_cpx* X, int bins, const std::vector<float>& at, PeakModel& model)
{
    const int count = int(at.size()), width = 2 * model.span + 1;
    model.first.resize(count);
    model.values.resize(size_t(count) * width);
    model.amplitude.assign(count, kiss_fft_cpx{0, 0});
    std::vector<kiss_fft_cpx>& projection = model.projection;
    projection.resize(count);
    // Each peak's spectrum over its span, and its product with the centred frame.
    for (int i = 0; i < count; ++i) {
        const int first = int(std::floor(at[i])) - model.span + 1;
        model.first[i] = first;
        float* v = model.values.data() + size_t(i) * width;
        float br = 0, bi = 0;
        for (int j = 0; j < width; ++j) {
            const int k = first + j;
            if (k < 0 || k >= bins) {
                v[j] = 0.0f;
                continue;
            }
            v[j] = Table(model.kernel, float(k) - at[i]);
            const kiss_fft_cpx c = model.centring[k];
            br += v[j] * (X[k].r * c.r - X[k].i * c.i);
            bi += v[j] * (X[k].r * c.i + X[k].i * c.r);
        }
        projection[i] = {br, bi};
    }
    // Gauss-Seidel: each amplitude from its projection less its neighbours' shares.
    const float self = model.products[0], most = float(width + 1);
    for (int sweep = 0; sweep < kSweeps; ++sweep)
        for (int i = 0; i < count; ++i) {
            float r = projection[i].r, im = projection[i].i;
            for (int j = i - 1; j >= 0 && at[i] - at[j] < most; --j) {
                const float g = Table(model.products, at[i] - at[j]);
                r -= g * model.amplitude[j].r, im -= g * model.amplitude[j].i;
            }
            for (int j = i + 1; j < count && at[j] - at[i] < most; ++j) {
                const float g = Table(model.products, at[j] - at[i]);
                r -= g * model.amplitude[j].r, im -= g * model.amplitude[j].i;
            }
            model.amplitude[i] = {r / self, im / self};
        }
}
