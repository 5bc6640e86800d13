// Chunk framing: a hexadecimal size line (an extension after ';' skipped), that many
// bytes, CR LF; a size of 0 ends the body, after trailer lines and an empty line. Bare
// LF line ends are taken, as servers send them.
#include "online/chunked_body.h"

namespace {

// A size line's extension and the whole trailer have a bound: past it the framing is
// not a body's.
const size_t kMaxLineBytes = 16384;
// Fifteen hex digits hold at most 60 bits, so remaining_ * 16 + v cannot overflow the 64-bit
// count.
const int kMaxSizeDigits = 15;

// The -1 for a non-hex byte is how Take finds the end of the size digits.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Once Bad, Take's loop stops and every later call takes nothing; returning `at` leaves the faulty
// byte uncounted as taken.
size_t ChunkedDecoder::Fail(Fault fault, size_t at)
{
    state_ = State::Bad;
    fault_ = fault;
    return at;
}

// A size of 0 is the terminating chunk, so the trailer follows; lineBytes_ restarts so the
// trailer's own bound starts from zero.
void ChunkedDecoder::EndSizeLine()
{
    state_ = remaining_ ? State::Data : State::TrailerStart;
    lineBytes_ = 0;
}

size_t ChunkedDecoder::Take(const char* in, size_t n, std::string& out)
{
    size_t at = 0;
    while (at < n && state_ != State::Done && state_ != State::Bad) {
        char c = in[at];
        switch (state_) {
        case State::Size: {
            int v = HexValue(c);
            if (v >= 0) {
                // Leading zeros count too, so a size written with 16 digits fails even when its
                // value is small.
                if (++digits_ > kMaxSizeDigits) return Fail(Fault::HeaderTooLarge, at);
                remaining_ = remaining_ * 16 + static_cast<uint64_t>(v);
                ++at;
                break;
            }
            // A size line that does not start with a hex digit, an empty line included, is
            // malformed.
            if (digits_ == 0) return Fail(Fault::Malformed, at);
            // A space or tab also starts the skipped part, so whitespace after the size is
            // accepted.
            if (c == ';' || c == ' ' || c == '\t') {
                state_ = State::Extension;
                lineBytes_ = 0;
            } else if (c == '\r') {
                state_ = State::SizeLf;
            } else if (c == '\n') {
                EndSizeLine();
            } else {
                return Fail(Fault::Malformed, at);
            }
            ++at;
            break;
        }
        // A CR before the LF is counted here like any extension byte and dropped with it.
        case State::Extension:
            if (c == '\n') {
                EndSizeLine();
            } else if (++lineBytes_ > kMaxLineBytes) {
                return Fail(Fault::HeaderTooLarge, at);
            }
            ++at;
            break;
        case State::SizeLf:
            if (c != '\n') return Fail(Fault::Malformed, at);
            EndSizeLine();
            ++at;
            break;
        case State::Data: {
            // The data is copied in one step, as much as both the input and the chunk allow;
            // remaining_ may exceed size_t, so it is cast only after the comparison.
            size_t take = n - at;
            if (take > remaining_) take = static_cast<size_t>(remaining_);
            out.append(in + at, take);
            at += take;
            remaining_ -= take;
            if (remaining_ == 0) state_ = State::DataCr;
            break;
        }
        // The line end after the data may be CR LF or a bare LF; digits_ is reset for the next
        // size line.
        case State::DataCr:
            if (c == '\r') {
                state_ = State::DataLf;
            } else if (c == '\n') {
                state_ = State::Size;
                digits_ = 0;
            } else {
                return Fail(Fault::Malformed, at);
            }
            ++at;
            break;
        case State::DataLf:
            if (c != '\n') return Fail(Fault::Malformed, at);
            state_ = State::Size;
            digits_ = 0;
            ++at;
            break;
        // lineBytes_ is not reset between trailer lines, so the 16384-byte bound applies to the
        // whole trailer, not to each line.
        case State::TrailerStart:
            // An empty line ends the trailer, and the body with it.
            if (c == '\n') state_ = State::Done;
            else if (c == '\r') state_ = State::TrailerLf;
            else state_ = State::TrailerLine;
            if (++lineBytes_ > kMaxLineBytes) return Fail(Fault::HeaderTooLarge, at);
            ++at;
            break;
        case State::TrailerLf:
            if (c != '\n') return Fail(Fault::Malformed, at);
            state_ = State::Done;
            ++at;
            break;
        case State::TrailerLine:
            if (c == '\n') state_ = State::TrailerStart;
            if (++lineBytes_ > kMaxLineBytes) return Fail(Fault::HeaderTooLarge, at);
            ++at;
            break;
        case State::Done:
        case State::Bad:
            break;
        }
    }
    // This equals n unless the body ended or a fault stopped the loop; bytes after the final empty
    // line are left to the caller.
    return at;
}
