// The bytes the transfer benchmarks serve: a fixed pseudo-random run, the same at every
// run, that no pattern in a server, a cache or a compressor makes cheaper.
#pragma once
#include <cstddef>
#include <string>

namespace bench {

inline std::string NoiseBytes(size_t size)
{
    std::string bytes(size, '\0');
    unsigned state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

}  // namespace bench
