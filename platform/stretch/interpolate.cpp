// The windowed-sinc reader: a table of the kernel at 512 points per zero crossing,
// read with linear interpolation.
#include "platform/stretch/interpolate.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace {
const int kSteps = 512;
std::vector<float> g_kernel;   // the kernel at d = j / kSteps - kSincHalf, j = 0 .. 2 kSincHalf kSteps

double BesselI0(double x)
{
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// The kernel at a distance of d input samples (|d| < kSincHalf), cut-off a little
// under half the rate so that what a fast read folds back stays down (70 dB, a Kaiser
// beta of 7), with a transition narrow enough that the band kept is whole to 19 kHz at
// 44.1 kHz (0.2 dB down there; 1.5 dB at 20 kHz).
inline float Kernel(double d)
{
    const double cutoff = 0.48, beta = 7.0;
    double r = d / kSincHalf;
    if (std::fabs(r) >= 1) return 0.0f;
    double x = 2 * cutoff * d, sinc = std::fabs(x) < 1e-9 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
    return float(2 * cutoff * sinc * BesselI0(beta * std::sqrt(1 - r * r)) / BesselI0(beta));
}

inline float Table(double at)
{
    int i = int(at);
    float w = float(at - i);
    return g_kernel[i] * (1 - w) + g_kernel[i + 1] * w;
}
} // namespace

void PrepareSinc()
{
    if (!g_kernel.empty()) return;
    std::vector<float> k(2 * kSincHalf * kSteps + 2);
    for (size_t j = 0; j < k.size(); ++j) k[j] = Kernel(double(j) / kSteps - kSincHalf);
    g_kernel.swap(k);
}

int SincReach(double step)
{
    return int(std::ceil(kSincHalf * std::max(1.0, step))) + 1;
}

void ReadResampled(const float* x, double start, double step, int count, const float* window, float* out)
{
    if (step <= 1.0) {
        // Every tap sits at the same fraction of a table step.
        for (int i = 0; i < count; ++i) {
            double at = start + i * step;
            long base = long(std::floor(at));
            double frac = (at - base) * kSteps;
            int whole = int(frac);
            float w = float(frac - whole);
            const float* k = g_kernel.data() + kSteps - whole - 1;   // tap -kSincHalf + 1
            const float* s = x + base - kSincHalf + 1;
            float sum = 0;
            for (int t = 0; t < 2 * kSincHalf; ++t, k += kSteps) sum += s[t] * (k[0] * w + k[1] * (1 - w));
            out[i] = sum * window[i];
        }
        return;
    }
    // Reading faster: the kernel stretched by the step, its cut-off lowered with it.
    const double scale = 1.0 / step;
    const int reach = int(std::ceil(kSincHalf * step));
    for (int i = 0; i < count; ++i) {
        double at = start + i * step;
        long base = long(std::floor(at));
        double sum = 0;
        for (long t = base - reach + 1; t <= base + reach; ++t) {
            double d = (at - t) * scale;
            if (d <= -kSincHalf || d >= kSincHalf) continue;
            sum += x[t] * Table((d + kSincHalf) * kSteps);
        }
        out[i] = float(sum * scale) * window[i];
    }
}
