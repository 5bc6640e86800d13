// The plain-http connection: Winsock with every wait bounded by select, the answer's head
// parsed here, and its body taken out of its framing (chunks, a length, or up to the close).
// Winsock's headers come before any other: under winelib they clash with the C library's
// own socket types once those are in.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include "online/plain_http.h"
#include <cstring>

namespace {

// Winsock is called through addresses taken from ws2_32 at first use, never linked by
// name: under winelib a name is bound once for the whole program, and a linked socket,
// connect, send or recv would stand for the C library's in every file, the speech
// client's Unix socket among them.
struct Winsock {
    // Every pointer comes straight from the linked names in the native build, and from ws2_32's
    // exports otherwise; it is filled once by Ws() and never changed after.
    decltype(&::WSAStartup) startup;
    decltype(&::WSAGetLastError) lastError;
    decltype(&::getaddrinfo) getaddrinfo;
    decltype(&::freeaddrinfo) freeaddrinfo;
    decltype(&::socket) socket;
    decltype(&::ioctlsocket) ioctlsocket;
    decltype(&::connect) connect;
    int(WINAPI* getsockopt)(SOCKET, int, int, char*, int*);   // one of the native build's two
    decltype(&::select) select;
    decltype(&::send) send;
    decltype(&::recv) recv;
    decltype(&::closesocket) closesocket;
    // True only when ws2_32 was loaded and every export lookup succeeded; StartWinsock checks it
    // before any call goes through the table.
    bool loaded;
};

#ifdef QUORVELLINE_NATIVE_SOCKETS
const Winsock& Ws()
{
    // The native build links Winsock by name, so the table holds the linked functions and is
    // always marked loaded.
    static const Winsock calls = {::WSAStartup, ::WSAGetLastError, ::getaddrinfo, ::freeaddrinfo, ::socket, ::ioctlsocket,
                                  ::connect, ::getsockopt, ::select, ::send, ::recv, ::closesocket, true};
    return calls;
}
bool IsIn(SOCKET s, fd_set* set) { return FD_ISSET(s, set); }
#else
// Stores the export's address; `loaded` stays true only while every lookup so far found its name,
// so one missing export leaves that pointer null and the whole table unloaded.
template <typename F> void Take(HMODULE dll, const char* name, F& to, bool& loaded)
{
    to = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
    loaded = loaded && to;
}
const Winsock& Ws()
{
    // The lambda runs once, on the first call, and every later call gets the same table; the
    // module is never freed, so the addresses stay valid for the rest of the program.
    static const Winsock calls = [] {
        Winsock w = {};
        HMODULE dll = LoadLibraryW(TEXT("ws2_32.dll"));
        w.loaded = dll != nullptr;
        // With no module, every pointer stays null and loaded is false.
        if (!dll) return w;
        Take(dll, "WSAStartup", w.startup, w.loaded);
        Take(dll, "WSAGetLastError", w.lastError, w.loaded);
        Take(dll, "getaddrinfo", w.getaddrinfo, w.loaded);
        Take(dll, "freeaddrinfo", w.freeaddrinfo, w.loaded);
        Take(dll, "socket", w.socket, w.loaded);
        Take(dll, "ioctlsocket", w.ioctlsocket, w.loaded);
        Take(dll, "connect", w.connect, w.loaded);
        Take(dll, "getsockopt", w.getsockopt, w.loaded);
        Take(dll, "select", w.select, w.loaded);
        Take(dll, "send", w.send, w.loaded);
        Take(dll, "recv", w.recv, w.loaded);
        Take(dll, "closesocket", w.closesocket, w.loaded);
        return w;
    }();
    return calls;
}
// FD_ISSET would call Winsock by name: the set is searched here.
bool IsIn(SOCKET s, const fd_set* set)
{
    // Winsock's fd_set is a count followed by an array, so a linear search over fd_count entries
    // answers what FD_ISSET would.
    for (u_int i = 0; i < set->fd_count; ++i)
        if (set->fd_array[i] == s) return true;
    return false;
}
#endif

// Codes in the HTTP client's numbering, so that Error() can hand them out beside socket error
// codes.
const uint32_t kCannotConnect = 12029, kTimedOut = 12002, kCutOff = 12031, kNotHttp = 12152, kHeadTooLarge = 12182, kChunkTooLarge = 12183;
// Get checks this before each receive, so raw_ can grow past it by up to one block: 65000 bytes
// with no end of head, plus a 65536-byte block, gives 130536, and the next pass fails.
const size_t kMaxHeadBytes = 65536;
// The size of the stack buffer in Receive, and so the most that one Receive call adds to raw_.
const size_t kReceiveBlock = 65536;

bool StartWinsock()
{
    // Started once and the result kept, so a failed start is not tried again on a later Connect.
    static const bool started = [] {
        WSADATA data;
        return Ws().loaded && Ws().startup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// Only ASCII A to Z are changed; every other byte, UTF-8 ones included, is left as it is.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Trim(const std::string& text)
{
    // The front loses blanks and tabs only, the back also a CR, so " text\r" becomes "text"; a
    // string of only blanks and tabs becomes empty.
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return std::string();
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// Waits until the socket can be read (or written), at most timeoutMs: false on a time-out.
bool WaitFor(SOCKET s, bool write, uint32_t timeoutMs, bool& failed)
{
    fd_set ready, errors;
    FD_ZERO(&ready);
    FD_ZERO(&errors);
    FD_SET(s, &ready);
    FD_SET(s, &errors);
    timeval wait;
    // The wait is split into whole seconds and microseconds: 2500 ms gives 2 s and 500000 µs.
    wait.tv_sec = static_cast<long>(timeoutMs / 1000);
    wait.tv_usec = static_cast<long>((timeoutMs % 1000) * 1000);
    // Winsock ignores the first argument. The socket goes in the write set when waiting to send or
    // for a connect to finish, in the read set otherwise, and always in the error set, where
    // Winsock reports a failed non-blocking connect.
    int n = Ws().select(0, write ? nullptr : &ready, write ? &ready : nullptr, &errors, &wait);
    // A select error, or a socket in the error set but not ready, counts as failed; a time-out (n
    // == 0) leaves failed false.
    failed = n < 0 || (n > 0 && IsIn(s, &errors) && !IsIn(s, &ready));
    // True also when failed is set, so callers must test both.
    return n > 0;
}

// The request target as it goes on the request line: blanks, control bytes and bytes
// outside ASCII escaped, so that nothing in a link can end the line or add a header.
std::string RequestTarget(const std::string& object)
{
    // Every byte at or below 0x20 (blank, CR, LF included) or at or above 0x7f becomes %XX, so "/a
    // b" gives "/a%20b" and byte 0xC3 gives "%C3"; a '%' is kept, so escapes already in the link
    // pass through unchanged.
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : object) {
        if (c <= 0x20 || c >= 0x7f) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out.empty() ? std::string("/") : out;
}

}  // namespace

PlainHttpConnection::~PlainHttpConnection()
{
    // socket_ starts as all ones, the value of INVALID_SOCKET, so only a connected socket is
    // closed.
    if (socket_ != INVALID_SOCKET) Ws().closesocket(static_cast<SOCKET>(socket_));
}

bool PlainHttpConnection::Connect(const std::string& host, unsigned port, uint32_t timeoutMs)
{
    if (!StartWinsock()) {
        // With ws2_32 loaded the start's own error is given; without it there is no error call to
        // make, so kCannotConnect stands in.
        error_ = Ws().loaded ? static_cast<uint32_t>(Ws().lastError()) : kCannotConnect;
        return false;
    }
    // AF_UNSPEC asks for both IPv4 and IPv6 addresses, which are tried in the order getaddrinfo
    // returns them.
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    int resolved = Ws().getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (resolved != 0 || !found) {
        // getaddrinfo returns its error code directly; a success with no address list is given
        // WSAHOST_NOT_FOUND.
        error_ = resolved ? static_cast<uint32_t>(resolved) : static_cast<uint32_t>(WSAHOST_NOT_FOUND);
        return false;
    }
    // One start time for all addresses, so the time-out bounds the whole attempt: with 5000 ms, a
    // first address refused after 3000 ms leaves 2000 ms for the next.
    ULONGLONG started = GetTickCount64();
    error_ = 0;
    for (addrinfo* a = found; a; a = a->ai_next) {
        SOCKET s = Ws().socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == INVALID_SOCKET) {
            error_ = static_cast<uint32_t>(Ws().lastError());
            continue;
        }
        u_long nonBlocking = 1;
        // Non-blocking, so connect returns at once and the wait is bounded by select; the socket
        // stays so, which is why SendAll and Receive handle WSAEWOULDBLOCK.
        Ws().ioctlsocket(s, FIONBIO, &nonBlocking);
        bool ok = Ws().connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0;
        // WSAEWOULDBLOCK from a non-blocking connect means it is still in progress.
        if (!ok && Ws().lastError() == WSAEWOULDBLOCK) {
            ULONGLONG spent = GetTickCount64() - started;
            // Clamped at zero so the subtraction cannot wrap; with zero left, select only polls
            // once.
            uint32_t left = spent >= timeoutMs ? 0 : static_cast<uint32_t>(timeoutMs - spent);
            bool failed = false;
            // A failed wait sets no code here: SO_ERROR just below gives the connect's own one.
            if (WaitFor(s, true, left, failed) && !failed) {
                ok = true;
            } else if (!failed) {
                error_ = kTimedOut;
            }
            int code = 0;
            int size = sizeof code;
            // The socket's pending error overrides both a successful wait and the time-out code.
            if (Ws().getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &size) == 0 && code) {
                ok = false;
                error_ = static_cast<uint32_t>(code);
            }
        } else if (!ok) {
            error_ = static_cast<uint32_t>(Ws().lastError());
        }
        // A success clears any code left by earlier addresses.
        if (ok) {
            socket_ = static_cast<uintptr_t>(s);
            error_ = 0;
            break;
        }
        // A failed socket is closed before the next address is tried.
        Ws().closesocket(s);
        if (error_ == kTimedOut) break;   // the time is used up
    }
    Ws().freeaddrinfo(found);
    // True only when some address connected; socket_ is untouched otherwise.
    return socket_ != INVALID_SOCKET;
}

// send may take only part of the bytes, so the rest is sent in further calls; the time-out bounds
// each wait, not the whole send.
bool PlainHttpConnection::SendAll(const std::string& bytes, uint32_t timeoutMs)
{
    SOCKET s = static_cast<SOCKET>(socket_);
    size_t sent = 0;
    while (sent < bytes.size()) {
        int n = Ws().send(s, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        // A zero return, or WSAEWOULDBLOCK, means the send buffer is full: wait until the socket
        // is writable and try again.
        if (n < 0 && Ws().lastError() != WSAEWOULDBLOCK) {
            error_ = static_cast<uint32_t>(Ws().lastError());
            return false;
        }
        bool failed = false;
        if (!WaitFor(s, true, timeoutMs, failed) || failed) {
            error_ = failed ? kCutOff : kTimedOut;
            return false;
        }
    }
    return true;
}

// Appends to raw_ and returns after the first block, so one call adds at most kReceiveBlock bytes.
bool PlainHttpConnection::Receive(uint32_t timeoutMs, bool& closed)
{
    SOCKET s = static_cast<SOCKET>(socket_);
    closed = false;
    char block[kReceiveBlock];
    for (;;) {
        int n = Ws().recv(s, block, sizeof block, 0);
        if (n > 0) {
            raw_.append(block, static_cast<size_t>(n));
            return true;
        }
        // recv returning 0 is the peer's orderly close.
        if (n == 0) {
            closed = true;
            return true;
        }
        if (Ws().lastError() != WSAEWOULDBLOCK) {
            error_ = static_cast<uint32_t>(Ws().lastError());
            return false;
        }
        bool failed = false;
        // After a failed wait the loop goes back to recv, so the code reported comes from recv
        // itself.
        if (!WaitFor(s, false, timeoutMs, failed) && !failed) {
            error_ = kTimedOut;
            return false;
        }
    }
}

// receiveTimeoutMs_ is stored for Read, which takes the body later with the same per-wait bound.
bool PlainHttpConnection::Get(const std::string& host, unsigned port, const std::string& object,
                              const std::string& headerLines, uint32_t connectTimeoutMs, uint32_t receiveTimeoutMs)
{
    receiveTimeoutMs_ = receiveTimeoutMs;
    if (!Connect(host, port, connectTimeoutMs)) return false;
    // A colon in the host means an IPv6 literal, which the Host header needs in brackets: "::1" on
    // port 8080 gives "[::1]:8080", and "example.org" on port 80 gives "example.org".
    std::string hostHeader = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port != 80) hostHeader += ":" + std::to_string(port);
    // Connection: close makes the server end the connection after the answer, which is how an
    // answer with neither chunks nor a length ends.
    std::string request = "GET " + RequestTarget(object) + " HTTP/1.1\r\nHost: " + hostHeader +
                          "\r\nUser-Agent: Quorvelline/1.0\r\nConnection: close\r\n" + headerLines + "\r\n";
    // Sending the request is bounded by the connect time-out, not the receive one.
    if (!SendAll(request, connectTimeoutMs)) return false;
    // The head, up to its empty line; what follows it is the body's start.
    for (;;) {
        // Whichever comes first ends the head, CR LF CR LF or a bare LF LF: "HTTP/1.1 200
        // OK\n\nbody" ends at 15 and skips 2.
        size_t end = raw_.find("\r\n\r\n");
        size_t skip = 4;
        size_t bare = raw_.find("\n\n");
        if (bare != std::string::npos && (end == std::string::npos || bare < end)) {
            end = bare;
            skip = 2;
        }
        if (end != std::string::npos) {
            std::string head = raw_.substr(0, end);
            // What follows the empty line stays in raw_ as the body's start, for Read to take
            // through TakeRaw.
            raw_.erase(0, end + skip);
            return ParseHead(head);
        }
        if (raw_.size() > kMaxHeadBytes) {
            error_ = kHeadTooLarge;
            return false;
        }
        bool closed = false;
        if (!Receive(receiveTimeoutMs, closed)) return false;
        if (closed) {
            // A close with nothing received is a cut-off connection; one after some bytes but no
            // end of head is not an HTTP answer.
            error_ = raw_.empty() ? kCutOff : kNotHttp;
            return false;
        }
    }
}

bool PlainHttpConnection::ParseHead(const std::string& head)
{
    // The status line runs to the first LF; a CR left at its end is allowed by the check after the
    // digits.
    size_t lineEnd = head.find('\n');
    std::string statusLine = head.substr(0, lineEnd);
    // "HTTP/1.1 200 OK", or the "ICY 200 OK" of older stream servers: a word, then three digits.
    size_t space = statusLine.find(' ');
    // There must be a word of at least one character, a space, and three characters after it.
    if (space == std::string::npos || space == 0 || statusLine.size() < space + 4) {
        error_ = kNotHttp;
        return false;
    }
    uint32_t status = 0;
    // "HTTP/1.1 200 OK" has its space at 8, so the digits at 9 to 11 give 200.
    for (size_t i = space + 1; i < space + 4; ++i) {
        if (statusLine[i] < '0' || statusLine[i] > '9') {
            error_ = kNotHttp;
            return false;
        }
        status = status * 10 + static_cast<uint32_t>(statusLine[i] - '0');
    }
    // The three digits must be followed by a blank, a CR or the end, so "HTTP/1.1 2000" is
    // refused.
    if (statusLine.size() > space + 4 && statusLine[space + 4] != ' ' && statusLine[space + 4] != '\r') {
        error_ = kNotHttp;
        return false;
    }
    status_ = status;
    // A head of only the status line has no headers to read.
    size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 1;
    while (at < head.size()) {
        size_t next = head.find('\n', at);
        std::string line = head.substr(at, next == std::string::npos ? std::string::npos : next - at);
        at = next == std::string::npos ? head.size() : next + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if ((line[0] == ' ' || line[0] == '\t') && !headers_.empty()) {   // a folded line goes on the value
            headers_.back().second += " " + Trim(line);
            continue;
        }
        size_t colon = line.find(':');
        // Lines without a colon, or starting with one, are skipped.
        if (colon == std::string::npos || colon == 0) continue;
        // Names are lowercased so Header can match any letter case; values keep their case,
        // trimmed.
        headers_.emplace_back(Lower(Trim(line.substr(0, colon))), Trim(line.substr(colon + 1)));
    }
    std::string coding, length;
    // These statuses have no body, whatever the headers say.
    if ((status_ >= 100 && status_ < 200) || status_ == 204 || status_ == 304) {
        framing_ = Framing::None;
    } else if (Header("Transfer-Encoding", coding) && Lower(coding).find("chunked") != std::string::npos) {
        framing_ = Framing::Chunked;
    } else if (Header("Content-Length", length) && !length.empty() &&
               length.find_first_not_of("0123456789") == std::string::npos && length.size() < 16) {
        framing_ = Framing::Length;
        remaining_ = std::stoull(length);
    } else {
        framing_ = Framing::UntilClose;
    }
    // With no body, or a zero length, the body has ended at once, so Read returns no bytes.
    ended_ = framing_ == Framing::None || (framing_ == Framing::Length && remaining_ == 0);
    return true;
}

// Values are joined in the order the headers came.
bool PlainHttpConnection::Header(const char* name, std::string& value) const
{
    std::string key = Lower(name);
    bool found = false;
    value.clear();
    for (const auto& h : headers_) {
        if (h.first != key) continue;
        if (found) value += ", ";
        value += h.second;
        found = true;
    }
    return found;
}

// Moves what raw_ holds of the body into ready_, out of its framing.
bool PlainHttpConnection::TakeRaw()
{
    switch (framing_) {
    case Framing::Chunked: {
        // The decoder reports how many bytes of raw_ it used; those are erased, and its decoded
        // bytes are added to ready_.
        size_t used = chunks_.Take(raw_.data(), raw_.size(), ready_);
        raw_.erase(0, used);
        if (chunks_.Failed() != ChunkedDecoder::Fault::None) {
            error_ = chunks_.Failed() == ChunkedDecoder::Fault::HeaderTooLarge ? kChunkTooLarge : kNotHttp;
            return false;
        }
        if (chunks_.Done()) ended_ = true;
        break;
    }
    case Framing::Length: {
        // With 10 bytes left of the length and 25 in raw_, 10 are taken, the body ends, and the
        // other 15 are dropped with raw_.
        size_t take = raw_.size() < remaining_ ? raw_.size() : static_cast<size_t>(remaining_);
        ready_.append(raw_, 0, take);
        remaining_ -= take;
        if (remaining_ == 0) ended_ = true;
        break;
    }
    // Every byte is body; the end comes only when the connection closes, in Read.
    case Framing::UntilClose:
        ready_ += raw_;
        break;
    case Framing::None:
        break;
    }
    // raw_ is emptied whatever the framing.
    raw_.clear();
    return true;
}

// Each pass hands over decoded bytes first, then decodes what raw_ holds, then ends or receives
// more, so a body arrives through ready_ in order.
bool PlainHttpConnection::Read(char* buffer, uint32_t size, uint32_t& got)
{
    got = 0;
    // Without a connection the read fails with got 0.
    if (socket_ == INVALID_SOCKET) return false;
    for (;;) {
        if (readyAt_ < ready_.size()) {
            size_t n = ready_.size() - readyAt_;
            // A size of 0 returns true with got 0, as at the body's end, even with bytes waiting.
            if (n > size) n = size;
            memcpy(buffer, ready_.data() + readyAt_, n);
            readyAt_ += n;
            // ready_ is reset once handed over whole, so it holds only bytes not yet read.
            if (readyAt_ == ready_.size()) {
                ready_.clear();
                readyAt_ = 0;
            }
            got = static_cast<uint32_t>(n);
            return true;
        }
        if (!raw_.empty() && !ended_) {
            if (!TakeRaw()) return false;
            continue;
        }
        // The body has ended and nothing is left to hand over: true with got 0.
        if (ended_) return true;
        bool closed = false;
        if (!Receive(receiveTimeoutMs_, closed)) return false;
        if (closed) {
            // A body in chunks is whole only with its terminating chunk; one with a length
            // that came short is the caller's to judge, as it knows the length.
            if (framing_ == Framing::Chunked) {
                error_ = kCutOff;
                return false;
            }
            // A body with a length or read up to the close ends here; the next pass returns got 0
            // once ready_ is empty.
            ended_ = true;
        }
    }
}
