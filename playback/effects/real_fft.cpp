// Real transforms over FFTW's single-precision plans. The planner is not re-entrant:
// the 3D library plans transforms of its own on other threads, so FFTW's own planner
// lock is switched on before any plan is made; running a plan needs no lock.
#include "playback/effects/real_fft.h"
#include "platform/fftw_include.h"
#include <algorithm>
#include <cstring>
#include <mutex>

namespace {
// Plans are measured (about twice as fast as estimated ones at 4096 points), for at
// most this long each; a size planned once is planned again at once from what FFTW
// remembers.
const double kPlanningSeconds = 0.05;

std::mutex& PlannerLock()
{
    static std::mutex lock = [] {
        fftwf_make_planner_thread_safe();
        fftwf_set_timelimit(kPlanningSeconds);
        return std::mutex();
    }();
    return lock;
}

// The alignment of FFTW's own buffers, which the plans are made for.
int PlannedAlignment()
{
    static int alignment = [] {
        float* p = fftwf_alloc_real(16);
        int a = fftwf_alignment_of(p);
        fftwf_free(p);
        return a;
    }();
    return alignment;
}

bool Aligned(const void* p) { return fftwf_alignment_of(static_cast<float*>(const_cast<void*>(p))) == PlannedAlignment(); }
} // namespace

void* FftAllocate(size_t bytes) { return fftwf_malloc(bytes); }
void FftRelease(void* p) { fftwf_free(p); }

RealFft::~RealFft() { Release(); }

void RealFft::Release()
{
    std::lock_guard<std::mutex> hold(PlannerLock());
    if (forward_) fftwf_destroy_plan(static_cast<fftwf_plan>(forward_));
    if (inverse_) fftwf_destroy_plan(static_cast<fftwf_plan>(inverse_));
    forward_ = inverse_ = nullptr;
    n_ = 0;
}

bool RealFft::Plan(int n)
{
    if (n == n_ && forward_) return true;
    Release();
    if (n < 2 || (n & (n - 1))) return false;
    time_.assign(n, 0.0f);
    bins_.assign(n / 2 + 1, ComplexF());
    std::lock_guard<std::mutex> hold(PlannerLock());   // measuring overwrites time_ and bins_ only
    fftwf_complex* bins = reinterpret_cast<fftwf_complex*>(bins_.data());
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, time_.data(), bins, FFTW_MEASURE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(n, bins, time_.data(), FFTW_MEASURE);
    if (!forward || !inverse) {
        if (forward) fftwf_destroy_plan(forward);
        if (inverse) fftwf_destroy_plan(inverse);
        return false;
    }
    forward_ = forward;
    inverse_ = inverse;
    n_ = n;
    return true;
}

void RealFft::Forward(const float* time, ComplexF* bins)
{
    fftwf_plan plan = static_cast<fftwf_plan>(forward_);
    float* in = const_cast<float*>(time);   // an out-of-place forward plan leaves its input alone
    if (Aligned(in) && Aligned(bins)) {
        fftwf_execute_dft_r2c(plan, in, reinterpret_cast<fftwf_complex*>(bins));
        return;
    }
    std::copy(time, time + n_, time_.begin());
    fftwf_execute_dft_r2c(plan, time_.data(), reinterpret_cast<fftwf_complex*>(bins_.data()));
    std::copy(bins_.begin(), bins_.end(), bins);
}

void RealFft::Inverse(ComplexF* bins, float* time)
{
    fftwf_plan plan = static_cast<fftwf_plan>(inverse_);
    if (Aligned(bins) && Aligned(time)) {
        fftwf_execute_dft_c2r(plan, reinterpret_cast<fftwf_complex*>(bins), time);
        return;
    }
    std::copy(bins, bins + Bins(), bins_.begin());
    fftwf_execute_dft_c2r(plan, reinterpret_cast<fftwf_complex*>(bins_.data()), time_.data());
    std::copy(time_.begin(), time_.end(), time);
}
