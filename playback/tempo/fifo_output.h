// The played side of a tempo processor that stretches into a sample FIFO: what the
// output stream asks for is copied out of the FIFO, refilled as it runs dry.
#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

// Interleaved samples in one buffer that is written at the back (into room asked for
// first) and read from the front; the read part is reused once the room runs out, and
// a bigger buffer is taken (twice the size, not zeroed: room is written before it is
// read) only when that is not enough.
class SampleFifo {
public:
    bool empty() const { return head_ == tail_; }
    size_t size() const { return tail_ - head_; }
    void clear() { head_ = tail_ = 0; }
    // Room for `count` samples at the back; Added says how many were written there.
    float* Room(size_t count)
    {
        if (capacity_ - tail_ < count && head_ > 0) {
            std::copy(buffer_.get() + head_, buffer_.get() + tail_, buffer_.get());
            tail_ -= head_;
            head_ = 0;
        }
        if (capacity_ - tail_ < count) {
            size_t capacity = (std::max)(tail_ + count, 2 * capacity_);
            std::unique_ptr<float[]> bigger(new float[capacity]);
            std::copy(buffer_.get(), buffer_.get() + tail_, bigger.get());
            buffer_ = std::move(bigger);
            capacity_ = capacity;
        }
        return buffer_.get() + tail_;
    }
    void Added(size_t count) { tail_ += count; }
    // Moves up to `count` samples from the front to `out`; returns how many.
    size_t Take(float* out, size_t count)
    {
        count = (std::min)(count, size());
        std::copy(buffer_.get() + head_, buffer_.get() + head_ + count, out);
        head_ += count;
        if (head_ == tail_) head_ = tail_ = 0;
        return count;
    }

private:
    std::unique_ptr<float[]> buffer_;
    size_t capacity_ = 0, head_ = 0, tail_ = 0;
};

inline size_t TakeFront(SampleFifo& fifo, float* out, size_t count) { return fifo.Take(out, count); }

// Copies up to `wanted` samples from `fifo` to `out`; when the FIFO is empty `more` is
// asked to refill it (false: nothing more comes). Returns how many were copied.
template <class Fifo, class More>
size_t CopyFromFifo(Fifo& fifo, float* out, size_t wanted, More more)
{
    size_t copied = 0;
    while (copied < wanted) {
        if (!fifo.empty()) copied += TakeFront(fifo, out + copied, wanted - copied);
        else if (!more()) break;
    }
    return copied;
}
