// The played side of a tempo processor that stretches into a sample FIFO: what the
// output stream asks for is copied out of the FIFO, refilled as it runs dry.
#pragma once
#include <algorithm>
#include <cstddef>
#include <deque>

// Copies up to `wanted` samples from `fifo` to `out`; when the FIFO is empty `more` is
// asked to refill it (false: nothing more comes). Returns how many were copied.
template <class More>
size_t CopyFromFifo(std::deque<float>& fifo, float* out, size_t wanted, More more)
{
    size_t copied = 0;
    while (copied < wanted) {
        if (!fifo.empty()) {
            size_t n = std::min(fifo.size(), wanted - copied);
            std::copy(fifo.begin(), fifo.begin() + n, out + copied);
            fifo.erase(fifo.begin(), fifo.begin() + n);
            copied += n;
        } else if (!more()) {
            break;
        }
    }
    return copied;
}
