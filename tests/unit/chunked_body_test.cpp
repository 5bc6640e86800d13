// The chunk framing of an HTTP body: what is taken out of it, whether it was whole, and
// framings no server should send; each fed at once and one byte at a time.
#include "gtest_win.h"
#include "online/chunked_body.h"

namespace {

using Fault = ChunkedDecoder::Fault;

struct Framing {
    const char* name;
    std::string raw;
    std::string body;
    bool done;
    Fault fault;
    const char* after = "";   // left untaken after the end
};

const Framing kFramings[] = {
    {"two chunks and the end", "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", "hello world", true, Fault::None},
    {"sizes in either case, an extension, a trailer", "A;name=v\r\n0123456789\r\nf\r\nabcdefghijklmno\r\n0\r\nX-Sum: 1\r\n\r\n",
     "0123456789abcdefghijklmno", true, Fault::None},
    {"bare line feeds", "3\nabc\n0\n\n", "abc", true, Fault::None},
    {"what follows the end is not taken", "1\r\nz\r\n0\r\n\r\nHTTP/1.1 200 OK\r\n", "z", true, Fault::None, "HTTP/1.1 200 OK\r\n"},
    {"cut at the end of a chunk", "5\r\nhello\r\n", "hello", false, Fault::None},
    {"cut inside a chunk", "5\r\nhel", "hel", false, Fault::None},
    {"cut inside a size line", "5\r\nhello\r\n1", "hello", false, Fault::None},
    {"cut after the last chunk's size, before its empty line", "5\r\nhello\r\n0\r\n", "hello", false, Fault::None},
    {"cut inside the trailer", "0\r\nX-Sum: 1\r\n", "", false, Fault::None},
    {"a size that is not hexadecimal", "zz\r\nab\r\n", "", false, Fault::Malformed},
    {"no size at all", "\r\nab\r\n", "", false, Fault::Malformed},
    {"a chunk longer than its size", "2\r\nabc\r\n0\r\n\r\n", "ab", false, Fault::Malformed},
    {"a size of more than fifteen digits", "1000000000000000\r\n", "", false, Fault::HeaderTooLarge},
    {"an endless extension", "1;" + std::string(20000, 'x') + "\r\n", "", false, Fault::HeaderTooLarge},
    {"an endless trailer", "0\r\n" + std::string(20000, 'x'), "", false, Fault::HeaderTooLarge},
};

TEST(ChunkedBody, EachFramingGivesItsBodyAndSaysWhetherItWasWhole)
{
    for (const Framing& f : kFramings) {
        SCOPED_TRACE(f.name);
        for (bool bytewise : {false, true}) {
            SCOPED_TRACE(bytewise ? "one byte at a time" : "at once");
            ChunkedDecoder decoder;
            std::string body;
            size_t taken = 0;
            if (bytewise) {
                while (taken < f.raw.size() && decoder.Take(f.raw.data() + taken, 1, body) == 1) ++taken;
            } else {
                taken = decoder.Take(f.raw.data(), f.raw.size(), body);
            }
            EXPECT_EQ(body, f.body);
            EXPECT_EQ(decoder.Done(), f.done);
            EXPECT_EQ(decoder.Failed(), f.fault);
            // All of it is taken, but for what follows the end of a body.
            if (f.fault == Fault::None) {
                EXPECT_EQ(f.raw.substr(taken), f.done ? f.after : "");
            }
        }
    }
}

}  // namespace
