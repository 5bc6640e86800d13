// Fuzz target: the chunk framing of an HTTP body as it arrives. The input is the raw
// framing; its first byte sets the size of the pieces it is fed in. Whatever the split,
// the body taken and the verdict (whole, cut off, which fault) are the same, and the
// body is never longer than the framing.
// sources: online/chunked_body.cpp
#include <cstdint>
#include <string>
#include "online/chunked_body.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

struct Result {
    std::string body;
    size_t taken = 0;
    bool done = false;
    ChunkedDecoder::Fault fault = ChunkedDecoder::Fault::None;
};

Result Decode(const std::string& raw, size_t piece)
{
    Result r;
    ChunkedDecoder decoder;
    while (r.taken < raw.size()) {
        size_t n = raw.size() - r.taken < piece ? raw.size() - r.taken : piece;
        size_t used = decoder.Take(raw.data() + r.taken, n, r.body);
        FUZZ_CHECK(used <= n);
        r.taken += used;
        if (used < n) break;
    }
    r.done = decoder.Done();
    r.fault = decoder.Failed();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t piece = 1 + data[0] % 17;
    std::string raw(reinterpret_cast<const char*>(data) + 1, size - 1);
    Result whole = Decode(raw, raw.size() + 1);
    Result split = Decode(raw, piece);
    FUZZ_CHECK(whole.body == split.body);
    FUZZ_CHECK(whole.taken == split.taken);
    FUZZ_CHECK(whole.done == split.done && whole.fault == split.fault);
    FUZZ_CHECK(whole.body.size() <= raw.size());
    FUZZ_CHECK(!(whole.done && whole.fault != ChunkedDecoder::Fault::None));
    // Short of the end, every byte is taken unless a fault stopped it.
    if (!whole.done && whole.fault == ChunkedDecoder::Fault::None) FUZZ_CHECK(whole.taken == raw.size());
    return 0;
}
