// A GET over a plain-http connection that the client reads itself, so that it sees the
// answer's framing: a body sent in chunks ends only with its terminating chunk, and a
// connection that closes before it is a failed read, not the end of the body.
#pragma once
#include "online/chunked_body.h"
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class PlainHttpConnection {
public:
    PlainHttpConnection() = default;
    ~PlainHttpConnection();
    PlainHttpConnection(const PlainHttpConnection&) = delete;
    PlainHttpConnection& operator=(const PlainHttpConnection&) = delete;

    // Connects to host:port (within connectTimeoutMs), sends "GET object" with the header
    // lines given (each ended by CR LF) and reads the answer's status line and headers,
    // waiting at most receiveTimeoutMs for each part. False when a step failed (Error()).
    bool Get(const std::string& host, unsigned port, const std::string& object, const std::string& headerLines,
             uint32_t connectTimeoutMs, uint32_t receiveTimeoutMs);
    uint32_t Status() const { return status_; }
    // Every value of the header `name` (letter case ignored), joined by ", "; false when
    // the answer has none.
    bool Header(const char* name, std::string& value) const;
    // Up to `size` bytes of the body that have arrived, waiting for the first; `got` 0 at
    // its end. False on a failed read, and when the connection closed before the body's
    // terminating chunk (the body was cut off).
    bool Read(char* buffer, uint32_t size, uint32_t& got);
    // The failed step's code: a socket error, or an HTTP client code (12002 timed out,
    // 12031 cut off, 12152 not an HTTP answer, 12182 headers too large, 12183 a chunk
    // header too large).
    uint32_t Error() const { return error_; }

private:
    enum class Framing { None, Chunked, Length, UntilClose };
    bool Connect(const std::string& host, unsigned port, uint32_t timeoutMs);
    bool SendAll(const std::string& bytes, uint32_t timeoutMs);
    // Bytes from the connection into raw_: false on an error or time-out; `closed` at its end.
    bool Receive(uint32_t timeoutMs, bool& closed);
    bool ParseHead(const std::string& head);
    bool TakeRaw();

    uintptr_t socket_ = ~static_cast<uintptr_t>(0);
    uint32_t status_ = 0, error_ = 0, receiveTimeoutMs_ = 0;
    std::vector<std::pair<std::string, std::string>> headers_;
    Framing framing_ = Framing::None;
    uint64_t remaining_ = 0;   // of a body with a length
    bool ended_ = false;       // the whole body has been taken from the connection
    ChunkedDecoder chunks_;
    std::string raw_;          // received, not yet taken out of its framing
    std::string ready_;        // body bytes not yet handed to the caller
    size_t readyAt_ = 0;
};
