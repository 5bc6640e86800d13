// The chunk framing of an HTTP body sent in chunks: the body taken out of it, and
// whether its terminating chunk arrived (a connection that closes before it cut the body off).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class ChunkedDecoder {
public:
    enum class Fault { None, Malformed, HeaderTooLarge };

    // Takes raw bytes of the framing and appends the body bytes among them to `out`.
    // Returns how many were taken: all of them, or fewer when the body ended (what is
    // left belongs to no body) or a fault was met.
    size_t Take(const char* in, size_t n, std::string& out);
    // The terminating chunk and the trailer after it have arrived: the body is whole.
    bool Done() const { return state_ == State::Done; }
    Fault Failed() const { return fault_; }

private:
    enum class State { Size, Extension, SizeLf, Data, DataCr, DataLf, TrailerStart, TrailerLine, TrailerLf, Done, Bad };
    size_t Fail(Fault fault, size_t at);
    void EndSizeLine();

    State state_ = State::Size;
    Fault fault_ = Fault::None;
    uint64_t remaining_ = 0;   // of the chunk being read
    int digits_ = 0;           // of its size
    size_t lineBytes_ = 0;     // of the size line's extension or the trailer, bounded
};
