// Transforms of real signals of one power-of-two size (FFTW, single precision), and
// the aligned buffers they run fastest on. Plans are made once, at preparation time;
// running a transform allocates nothing.
#pragma once
#include <complex>
#include <cstddef>
#include <new>
#include <vector>

typedef std::complex<float> ComplexF;

void* FftAllocate(size_t bytes);
void FftRelease(void* p);

// Vectors whose data start where the transforms want them.
template <typename T>
struct FftAllocator {
    typedef T value_type;
    FftAllocator() = default;
    template <typename U>
    FftAllocator(const FftAllocator<U>&) {}
    T* allocate(size_t n)
    {
        void* p = FftAllocate(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { FftRelease(p); }
    template <typename U>
    bool operator==(const FftAllocator<U>&) const { return true; }
    template <typename U>
    bool operator!=(const FftAllocator<U>&) const { return false; }
};
typedef std::vector<float, FftAllocator<float>> FftFloats;
typedef std::vector<ComplexF, FftAllocator<ComplexF>> FftBins;

class RealFft {
public:
    RealFft() = default;
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;
    // Plans both directions for n points (n a power of two, at least 2); false when
    // planning failed, and the object then stays unplanned.
    bool Plan(int n);
    int Size() const { return n_; }
    int Bins() const { return n_ / 2 + 1; }
    // n samples to n/2 + 1 bins, unscaled.
    void Forward(const float* time, ComplexF* bins);
    // n/2 + 1 bins to n samples, scaled by n (the bins are used up: their contents are
    // undefined afterwards). The imaginary parts of bins 0 and n/2 are taken as 0.
    void Inverse(ComplexF* bins, float* time);

private:
    void Release();
    void* forward_ = nullptr;
    void* inverse_ = nullptr;
    int n_ = 0;
    FftFloats time_;   // for buffers that do not start where the plans want them
    FftBins bins_;
};
