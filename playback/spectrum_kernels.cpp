// Complex sums of products, plain and with AVX2/FMA; the processor is asked once.
#include "playback/spectrum_kernels.h"
#include <atomic>
#include <immintrin.h>

namespace {
// __builtin_cpu_init fills the data that __builtin_cpu_supports reads. Both AVX2 and FMA are
// required, because the wide kernel uses each.
bool AskProcessor()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// The wide kernel is wanted by default. The flag is atomic so that another thread can switch it
// while sums run.
std::atomic<bool> g_wideWanted{true};
} // namespace

bool WideKernelsAvailable()
{
    // A function-local static: the processor is asked once, on first call, and C++ makes that
    // first initialisation thread-safe.
    static const bool available = AskProcessor();
    return available;
}

void UseWideKernels(bool on) { g_wideWanted = on; }
bool WideKernelsInUse() { return g_wideWanted.load(std::memory_order_relaxed) && WideKernelsAvailable(); }

// out holds 2 * bins interleaved (re, im) floats. It is zeroed and then accumulates h[t] times
// x[t] per bin over all terms. With zero terms the result is all zeros.
void SumOfProductsPlain(float* out, const float* const* h, const float* const* x, int terms, int bins)
{
    for (int k = 0; k < 2 * bins; ++k) out[k] = 0.0f;
    for (int t = 0; t < terms; ++t) {
        const float* a = h[t];
        const float* b = x[t];
        for (int k = 0; k < bins; ++k) {
            float ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
            out[2 * k] += ar * br - ai * bi;
            out[2 * k + 1] += ar * bi + ai * br;
        }
    }
}

// Eight bins at a time held in registers across all the terms, then written once.
// For four bins in one register, (hr, hi) pairs times (xr, xi): hr * (xr, xi) plus
// (-hi, hi) * (xi, xr).
__attribute__((target("avx2,fma"))) void SumOfProductsWide(float* out, const float* const* h, const float* const* x,
                                                           int terms, int bins)
{
    // XOR with -0.0 flips the sign bit of the even (real) lanes only. This turns (hi, hi) into
    // (-hi, hi).
    const __m256 flip = _mm256_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f);
    int k = 0;
    for (; k + 8 <= bins; k += 8) {
        __m256 acc0 = _mm256_setzero_ps(), acc1 = _mm256_setzero_ps();
        for (int t = 0; t < terms; ++t) {
            const float* a = h[t] + 2 * k;
            const float* b = x[t] + 2 * k;
            __m256 h0 = _mm256_loadu_ps(a), h1 = _mm256_loadu_ps(a + 8);
            __m256 x0 = _mm256_loadu_ps(b), x1 = _mm256_loadu_ps(b + 8);
            // moveldup duplicates each hr, giving hr*xr and hr*xi. The next pair of lines adds
            // (-hi*xi, hi*xr), where permute 0xB1 swaps each (xr, xi) to (xi, xr).
            acc0 = _mm256_fmadd_ps(_mm256_moveldup_ps(h0), x0, acc0);
            acc1 = _mm256_fmadd_ps(_mm256_moveldup_ps(h1), x1, acc1);
            acc0 = _mm256_fmadd_ps(_mm256_xor_ps(_mm256_movehdup_ps(h0), flip), _mm256_permute_ps(x0, 0xB1), acc0);
            acc1 = _mm256_fmadd_ps(_mm256_xor_ps(_mm256_movehdup_ps(h1), flip), _mm256_permute_ps(x1, 0xB1), acc1);
        }
        // Stores overwrite out, matching the plain kernel's zero-then-add result. Fused
        // multiply-adds round once, so the last bits can differ from the plain kernel.
        _mm256_storeu_ps(out + 2 * k, acc0);
        _mm256_storeu_ps(out + 2 * k + 8, acc1);
    }
    // The remaining bins, fewer than eight (e.g. bins 8 to 10 of 11), use the same complex product
    // without vectors.
    for (; k < bins; ++k) {
        float re = 0.0f, im = 0.0f;
        for (int t = 0; t < terms; ++t) {
            const float* a = h[t] + 2 * k;
            const float* b = x[t] + 2 * k;
            re += a[0] * b[0] - a[1] * b[1];
            im += a[0] * b[1] + a[1] * b[0];
        }
        out[2 * k] = re;
        out[2 * k + 1] = im;
    }
}

void SumOfProducts(float* out, const float* const* h, const float* const* x, int terms, int bins)
{
    // The choice is made per call, so UseWideKernels takes effect on the next sum.
    if (WideKernelsInUse()) SumOfProductsWide(out, h, x, terms, bins);
    else SumOfProductsPlain(out, h, x, terms, bins);
}
