// Complex sums of products, plain and with AVX2/FMA; the processor is asked once.
#include "dsp/spectrum_kernels.h"
#include <atomic>
#include <immintrin.h>

namespace {
bool AskProcessor()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

std::atomic<bool> g_wideWanted{true};

// Bins `from` to `bins` one at a time (what the steps of several leave).
inline void SumOfProductsFrom(float* out, const float* const* h, const float* const* x, int terms, int from, int bins)
{
    for (int k = from; k < bins; ++k) {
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
} // namespace

bool WideKernelsAvailable()
{
    static const bool available = AskProcessor();
    return available;
}

void UseWideKernels(bool on) { g_wideWanted = on; }
bool WideKernelsInUse() { return g_wideWanted.load(std::memory_order_relaxed) && WideKernelsAvailable(); }

// Four bins at a time held in registers across all the terms (SSE2, which every
// x86-64 has): (hr, hr) * (xr, xi) plus (-hi, hi) * (xi, xr) for each bin.
void SumOfProductsPlain(float* out, const float* const* h, const float* const* x, int terms, int bins)
{
    const __m128 flip = _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f);
    int k = 0;
    for (; k + 4 <= bins; k += 4) {
        __m128 acc0 = _mm_setzero_ps(), acc1 = _mm_setzero_ps();
        for (int t = 0; t < terms; ++t) {
            const float* a = h[t] + 2 * k;
            const float* b = x[t] + 2 * k;
            __m128 h0 = _mm_loadu_ps(a), h1 = _mm_loadu_ps(a + 4);
            __m128 x0 = _mm_loadu_ps(b), x1 = _mm_loadu_ps(b + 4);
            __m128 r0 = _mm_shuffle_ps(h0, h0, _MM_SHUFFLE(2, 2, 0, 0)), r1 = _mm_shuffle_ps(h1, h1, _MM_SHUFFLE(2, 2, 0, 0));
            __m128 i0 = _mm_xor_ps(_mm_shuffle_ps(h0, h0, _MM_SHUFFLE(3, 3, 1, 1)), flip);
            __m128 i1 = _mm_xor_ps(_mm_shuffle_ps(h1, h1, _MM_SHUFFLE(3, 3, 1, 1)), flip);
            __m128 s0 = _mm_shuffle_ps(x0, x0, _MM_SHUFFLE(2, 3, 0, 1)), s1 = _mm_shuffle_ps(x1, x1, _MM_SHUFFLE(2, 3, 0, 1));
            acc0 = _mm_add_ps(acc0, _mm_add_ps(_mm_mul_ps(r0, x0), _mm_mul_ps(i0, s0)));
            acc1 = _mm_add_ps(acc1, _mm_add_ps(_mm_mul_ps(r1, x1), _mm_mul_ps(i1, s1)));
        }
        _mm_storeu_ps(out + 2 * k, acc0);
        _mm_storeu_ps(out + 2 * k + 4, acc1);
    }
    SumOfProductsFrom(out, h, x, terms, k, bins);
}

// Eight bins at a time held in registers across all the terms, then written once.
// For four bins in one register, (hr, hi) pairs times (xr, xi): hr * (xr, xi) plus
// (-hi, hi) * (xi, xr).
__attribute__((target("avx2,fma"))) void SumOfProductsWide(float* out, const float* const* h, const float* const* x,
                                                           int terms, int bins)
{
    const __m256 flip = _mm256_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f);
    int k = 0;
    for (; k + 8 <= bins; k += 8) {
        __m256 acc0 = _mm256_setzero_ps(), acc1 = _mm256_setzero_ps();
        for (int t = 0; t < terms; ++t) {
            const float* a = h[t] + 2 * k;
            const float* b = x[t] + 2 * k;
            __m256 h0 = _mm256_loadu_ps(a), h1 = _mm256_loadu_ps(a + 8);
            __m256 x0 = _mm256_loadu_ps(b), x1 = _mm256_loadu_ps(b + 8);
            acc0 = _mm256_fmadd_ps(_mm256_moveldup_ps(h0), x0, acc0);
            acc1 = _mm256_fmadd_ps(_mm256_moveldup_ps(h1), x1, acc1);
            acc0 = _mm256_fmadd_ps(_mm256_xor_ps(_mm256_movehdup_ps(h0), flip), _mm256_permute_ps(x0, 0xB1), acc0);
            acc1 = _mm256_fmadd_ps(_mm256_xor_ps(_mm256_movehdup_ps(h1), flip), _mm256_permute_ps(x1, 0xB1), acc1);
        }
        _mm256_storeu_ps(out + 2 * k, acc0);
        _mm256_storeu_ps(out + 2 * k + 8, acc1);
    }
    SumOfProductsFrom(out, h, x, terms, k, bins);
}

void SumOfProducts(float* out, const float* const* h, const float* const* x, int terms, int bins)
{
    if (WideKernelsInUse()) SumOfProductsWide(out, h, x, terms, bins);
    else SumOfProductsPlain(out, h, x, terms, bins);
}
