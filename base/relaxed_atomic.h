// RelaxedAtomic<T>: a value that the audio mixing thread reads while the user-interface
// thread writes it; loads and stores are whole and relaxed, and copies copy the value.
#pragma once
#include <atomic>

template <typename T>
class RelaxedAtomic {
public:
    RelaxedAtomic(T value = T()) : value_(value) {}
    RelaxedAtomic(const RelaxedAtomic& other) : value_(other.load()) {}
    RelaxedAtomic& operator=(const RelaxedAtomic& other) { store(other.load()); return *this; }
    RelaxedAtomic& operator=(T value) { store(value); return *this; }
    operator T() const { return load(); }
    T load() const { return value_.load(std::memory_order_relaxed); }
    void store(T value) { value_.store(value, std::memory_order_relaxed); }

private:
    std::atomic<T> value_;
};
