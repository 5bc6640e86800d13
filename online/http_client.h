// The one HTTP(S) GET the online code shares: a request opened with
// time-outs, its status and length, its body read in blocks or whole within bounds.
#pragma once
#include "base/text.h"
#include <memory>
#include <vector>

class PlainHttpConnection;

// Whether the text begins with "http://" or "https://" (letter case ignored) and has
// something after the scheme.
bool IsHttpUrl(const WString& url);

struct HttpLimits {
    DWORD connectTimeoutMs = 10000;
    DWORD receiveTimeoutMs = 15000;   // for each read
    DWORD totalTimeoutMs = 30000;     // for the whole answer; 0: no limit
    size_t maxBodyBytes = 8 * 1024 * 1024;
};

// One GET in flight. Open sends it; the status and length are then known and the body
// is read with Read. Handles close with the object.
class HttpRequest {
public:
    HttpRequest();
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // False when the URL is not http(s) or a step failed (Error() says which code).
    // An explicit port in the URL is used; a fragment is not sent. Redirects to http(s)
    // URLs are followed, ten at most; the user name and password go only to the first host.
    bool Open(const WString& url, const WCHAR* extraHeaders, const WString& userName, const WString& password,
              const HttpLimits& limits);
    DWORD Status() const { return status_; }
    // The Content-Length the server announced, or -1 when it gave none.
    long long Length() const { return length_; }
    // Up to `size` bytes of what has arrived (waiting for the first); false on a failed
    // read (Error() holds its code), `got` 0 at the end. A plain-http body sent in chunks
    // whose connection closed before its terminating chunk is a failed read (12031); over
    // https the library's end is taken as it comes.
    bool Read(char* buffer, DWORD size, DWORD& got);
    // One of HttpClientErrorCodes(), 0 when no step failed.
    DWORD Error() const;

private:
    bool Send(const WString& url, const WCHAR* extraHeaders, const WString& userName, const WString& password,
              const HttpLimits& limits);
    enum class PlainOutcome { Sent, Failed, ToLibrary };
    PlainOutcome SendPlain(const WString& host, unsigned port, const WString& object, const WString& headers,
                           const WString& userName, const WString& password, const HttpLimits& limits);
    bool LocationHeader(WString& location) const;
    void CloseHandles();

    void* session_ = nullptr;   // the library's handles
    void* connection_ = nullptr;
    void* request_ = nullptr;
    // A plain-http answer is read by the client itself, which sees its framing; the
    // library's handles then stay closed.
    std::unique_ptr<PlainHttpConnection> plain_;
    DWORD status_ = 0, error_ = 0;
    long long length_ = -1;
};

struct HttpBody {
    DWORD status = 0;          // 0 when no answer arrived
    DWORD error = 0;           // the failed step's error code, 0 when none
    bool tooLarge = false;     // the body passed maxBodyBytes or the total time-out
    std::string bytes;         // the body as far as it was read
};

// The whole answer, whatever its status: false when no answer arrived, a read failed
// part-way (what came is kept), or the bounds were passed (the body is then empty).
bool HttpGetBody(const WString& url, const WCHAR* extraHeaders, const WString& userName, const WString& password,
                 const HttpLimits& limits, HttpBody& out);

// Every error code the client reports (HttpRequest::Error, HttpBody::error): WinHTTP's
// failures and the client's own, in WinHTTP's numbering, each of which the report words.
std::vector<DWORD> HttpClientErrorCodes();
// A failed call's system code as the client reports it: the socket errors that Wine's
// WinHTTP leaks in their WinHTTP counterparts (10060, timed out: 12002), any code not
// among the client's an internal error (12004).
DWORD HttpClientErrorOf(DWORD systemCode);

// All bytes, NULs included, as UTF-16 (invalid sequences become U+FFFD).
WString DecodeUtf8Bytes(const std::string& bytes);
