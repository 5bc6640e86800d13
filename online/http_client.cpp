// The shared GET over WinHTTP, and plain http without a proxy over the client's own
// connection (plain_http.h), whose framing it checks: connection and request opened apart
// so that the time-outs apply, the status and length read, the body bounded in size and
// time and its transfer ended at once when the bound is passed.
#include "online/http_client.h"
#include "base/text.h"
#include "online/plain_http.h"
#include "online/request_wait.h"
#include "online/winhttp_headers.h"
#include <wincrypt.h>
#include <winhttp.h>
#include <memory>

bool IsHttpUrl(const WString& url)
{
    size_t scheme = UrlSchemeLength(url);
    return scheme && url.size() > scheme;
}

HttpRequest::HttpRequest() = default;

HttpRequest::~HttpRequest()
{
    CloseHandles();
    if (session_) WinHttpCloseHandle(session_);
}

// WinHTTP closes a connection when its request handle closes, however much of the body
// is still coming (WinINet would first read the rest of it, a gigabyte if need be).
void HttpRequest::CloseHandles()
{
    if (request_) WinHttpCloseHandle(request_);
    if (connection_) WinHttpCloseHandle(connection_);
    request_ = connection_ = nullptr;
    plain_.reset();
}

namespace {

// Redirects one request follows; the library's own following is turned off, so that
// each hop is counted and checked.
const int kMaxRedirects = 10;

// The error codes the client reports of its own, in the numbering the system's HTTP
// errors share (12xxx), so that one table of texts words them all.
const DWORD kInvalidUrl = 12005, kCancelled = 12017, kConnectionReset = 12031, kRedirectFailed = 12156;

bool IsRedirect(DWORD status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

WString HostAndPortOf(const WString& url)
{
    size_t start = url.find(TEXT("://"));
    if (start == WString::npos) return WString();
    start += 3;
    size_t end = url.find_first_of(TEXT("/?#"), start);
    WString host = url.substr(start, end == WString::npos ? WString::npos : end - start);
    for (WCHAR& c : host)
        if (c >= 'A' && c <= 'Z') c = static_cast<WCHAR>(c - 'A' + 'a');
    return host;
}

// Whether the text begins with a URL scheme ("file:", "ftp:", "javascript:"): letters,
// then letters, digits, '+', '-' or '.', then ':', before any '/', '?' or '#'.
bool HasScheme(const WString& text)
{
    if (text.empty() || !((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'))) return false;
    for (size_t i = 1; i < text.size(); ++i) {
        WCHAR c = text[i];
        if (c == ':') return true;
        bool part = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                    c == '-' || c == '.';
        if (!part) return false;
    }
    return false;
}

// A Location header made absolute against the URL it answered: a whole URL, one from the
// scheme's "//", a path from the host, or a path relative to the current one. A URL of
// any other scheme (file:, ftp:) gives nothing: it is never fetched, nor taken for a path.
WString CombineLocation(const WString& current, const WString& location)
{
    if (IsHttpUrl(location)) return location;
    size_t scheme = current.find(TEXT("://"));
    if (scheme == WString::npos || location.empty() || HasScheme(location)) return WString();
    if (location.size() > 1 && location[0] == '/' && location[1] == '/') return current.substr(0, scheme + 1) + location;
    size_t pathStart = current.find_first_of(TEXT("/?#"), scheme + 3);
    WString origin = current.substr(0, pathStart);
    if (location[0] == '/') return origin + location;
    WString path = pathStart == WString::npos ? WString(TEXT("/")) : current.substr(pathStart);
    path.resize(path.find_first_of(TEXT("?#")) == WString::npos ? path.size() : path.find_first_of(TEXT("?#")));
    return origin + path.substr(0, path.rfind('/') + 1) + location;
}

// WinHTTP's failures, as its header numbers them, and the client's own among them.
const DWORD kClientErrors[] = {
    12001, 12002, 12004, 12005, 12006, 12007, 12009, 12011, 12012, 12015, 12017, 12018, 12019, 12029, 12030,
    12031, 12032, 12037, 12038, 12044, 12045, 12057, 12100, 12101, 12102, 12103, 12150, 12152, 12153, 12154,
    12155, 12156, 12157, 12166, 12167, 12169, 12170, 12172, 12175, 12176, 12177, 12178, 12179, 12180, 12181,
    12182, 12183, 12184, 12185, 12186,
};
const DWORD kInternalError = 12004, kTimedOut = 12002, kNameNotResolved = 12007, kCannotConnect = 12029,
            kConnectionAborted = 12030;

// The socket errors Wine's WinHTTP passes on, and what WinHTTP itself reports for each.
struct SocketError {
    DWORD socket, client;
};
const SocketError kSocketErrors[] = {
    {10060, kTimedOut},          {10061, kCannotConnect},      {10065, kCannotConnect},
    {10051, kCannotConnect},     {10050, kCannotConnect},      {10049, kCannotConnect},
    {10054, kConnectionReset},   {10053, kConnectionAborted},  {10057, kConnectionAborted},
    {10058, kConnectionAborted}, {11001, kNameNotResolved},    {11002, kNameNotResolved},
    {11003, kNameNotResolved},   {11004, kNameNotResolved},
};

// A Content-Length value: its digits, or -1 when it is not a length.
long long AnnouncedLength(const WString& text)
{
    if (text.empty() || text.size() >= 20) return -1;
    long long n = 0;
    for (WCHAR c : text) {
        if (c < '0' || c > '9' || n > (1LL << 50)) return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Whether a proxy stands between the client and the web: the library then makes the connection.
bool ProxyConfigured()
{
    WINHTTP_PROXY_INFO proxy = {};
    if (!WinHttpGetDefaultProxyConfiguration(&proxy)) return false;
    bool named = proxy.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && proxy.lpszProxy && proxy.lpszProxy[0];
    if (proxy.lpszProxy) GlobalFree(proxy.lpszProxy);
    if (proxy.lpszProxyBypass) GlobalFree(proxy.lpszProxyBypass);
    return named;
}

// Whether a WWW-Authenticate value offers the Basic scheme.
bool OffersBasic(const std::string& challenge)
{
    std::string lower;
    for (char c : challenge) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    for (size_t at = lower.find("basic"); at != std::string::npos; at = lower.find("basic", at + 1)) {
        bool starts = at == 0 || lower[at - 1] == ' ' || lower[at - 1] == ',';
        bool ends = at + 5 == lower.size() || lower[at + 5] == ' ' || lower[at + 5] == ',';
        if (starts && ends) return true;
    }
    return false;
}

std::string BasicCredentials(const WString& userName, const WString& password)
{
    std::string pair = WideToUtf8(userName) + ":" + WideToUtf8(password);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(pair.data());
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD chars = 0;
    if (!CryptBinaryToStringW(bytes, static_cast<DWORD>(pair.size()), flags, nullptr, &chars) || chars == 0)
        return std::string();
    WString text(chars, 0);
    if (!CryptBinaryToStringW(bytes, static_cast<DWORD>(pair.size()), flags, &text[0], &chars)) return std::string();
    text.resize(chars);
    return WideToUtf8(text);
}

}  // namespace

std::vector<DWORD> HttpClientErrorCodes() { return std::vector<DWORD>(std::begin(kClientErrors), std::end(kClientErrors)); }

DWORD HttpClientErrorOf(DWORD systemCode)
{
    if (systemCode == 0) return 0;
    for (DWORD code : kClientErrors)
        if (code == systemCode) return code;
    for (const SocketError& e : kSocketErrors)
        if (e.socket == systemCode) return e.client;
    return kInternalError;
}

DWORD HttpRequest::Error() const { return HttpClientErrorOf(error_); }

bool HttpRequest::Open(const WString& url, const WCHAR* extraHeaders, const WString& userName,
                       const WString& password, const HttpLimits& limits)
{
    // Only web addresses are fetched, never other schemes taken from an answer.
    if (!IsHttpUrl(url)) return false;
    session_ = WinHttpOpen(TEXT("Quorvelline/1.0"), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                           WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session_) {
        error_ = GetLastError();
        return false;
    }
    int connect = static_cast<int>(limits.connectTimeoutMs), receive = static_cast<int>(limits.receiveTimeoutMs);
    WinHttpSetTimeouts(session_, connect, connect, receive, receive);
    WString current = url;
    WString host = HostAndPortOf(url);
    for (int redirects = 0;; ++redirects) {
        // The user name and password go only to the host they were given for.
        bool sameHost = HostAndPortOf(current) == host;
        if (!Send(current, extraHeaders, sameHost ? userName : WString(), sameHost ? password : WString(), limits))
            return false;
        if (!IsRedirect(status_)) return true;
        if (redirects == kMaxRedirects) {
            error_ = kRedirectFailed;
            return false;
        }
        WString location;
        if (!LocationHeader(location)) return true;   // the answer itself
        WString next = CombineLocation(current, location);
        if (!IsHttpUrl(next) || next.size() >= 4096) {
            error_ = kRedirectFailed;
            return false;
        }
        current = next;
    }
}

bool HttpRequest::Send(const WString& url, const WCHAR* extraHeaders, const WString& userName,
                       const WString& password, const HttpLimits& limits)
{
    CloseHandles();
    status_ = 0;
    length_ = -1;
    WCHAR host[256] = {0}, path[4096] = {0}, extra[4096] = {0};
    URL_COMPONENTS parts = {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 4096;
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = 4096;
    if (url.size() >= 4096 || !WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) || !host[0]) {
        error_ = kInvalidUrl;
        return false;
    }
    bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    WString object = path[0] ? path : TEXT("/");
    object += extra;   // the query ("#fragment" is never sent)
    size_t fragment = object.find('#');
    if (fragment != WString::npos) object.resize(fragment);
    WString headers = TEXT("Accept: */*\r\n");
    if (extraHeaders) headers += extraHeaders;
    // Plain http is read here, where a body's framing can be checked; the library's reads
    // end a body in chunks that lost its last chunk as if it were whole.
    if (!secure && !ProxyConfigured()) {
        PlainOutcome outcome = SendPlain(host, parts.nPort, object, headers, userName, password, limits);
        if (outcome != PlainOutcome::ToLibrary) return outcome == PlainOutcome::Sent;
    }
    connection_ = WinHttpConnect(session_, host, parts.nPort, 0);
    if (!connection_) {
        error_ = GetLastError();
        return false;
    }
    request_ = WinHttpOpenRequest(connection_, TEXT("GET"), object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                  WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_REFRESH | (secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request_) {
        error_ = GetLastError();
        return false;
    }
    // Redirects come back here to be counted and checked.
    DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(request_, WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects);
    // The wait for the answer's headers has a time-out of its own, which Wine leaves
    // unlimited unless it is set.
    DWORD responseTimeout = limits.receiveTimeoutMs;
    WinHttpSetOption(request_, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseTimeout, sizeof responseTimeout);
    bool answered = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        answered = WinHttpSendRequest(request_, headers.c_str(), static_cast<DWORD>(headers.size()),
                                      WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
                   WinHttpReceiveResponse(request_, nullptr);
        if (!answered) break;
        if (!QueryStatusCode(request_, status_)) status_ = 0;
        // A server that asks for the user name and password given is asked again with them.
        DWORD schemes = 0, first = 0, target = 0;
        if (status_ != 401 || userName.empty() || attempt > 0 ||
            !WinHttpQueryAuthSchemes(request_, &schemes, &first, &target))
            break;
        DWORD scheme = (schemes & WINHTTP_AUTH_SCHEME_BASIC) ? WINHTTP_AUTH_SCHEME_BASIC : first;
        if (!WinHttpSetCredentials(request_, WINHTTP_AUTH_TARGET_SERVER, scheme, userName.c_str(), password.c_str(),
                                   nullptr))
            break;
    }
    if (!answered) {
        error_ = GetLastError();
        status_ = 0;
        return false;
    }
    WString text;
    if (QueryHeaderText(request_, WINHTTP_QUERY_CONTENT_LENGTH, text)) length_ = AnnouncedLength(text);
    return true;
}

HttpRequest::PlainOutcome HttpRequest::SendPlain(const WString& host, unsigned port, const WString& object,
                                                const WString& headers, const WString& userName,
                                                const WString& password, const HttpLimits& limits)
{
    std::string lines = WideToUtf8(headers);
    if (!lines.empty() && lines.back() != '\n') lines += "\r\n";   // a caller's last line left open
    for (int attempt = 0;; ++attempt) {
        plain_.reset(new PlainHttpConnection);
        if (!plain_->Get(WideToUtf8(host), port, WideToUtf8(object), lines, limits.connectTimeoutMs,
                         limits.receiveTimeoutMs)) {
            error_ = plain_->Error();
            plain_.reset();
            return PlainOutcome::Failed;
        }
        status_ = plain_->Status();
        // A server that asks for the user name and password given is asked again with
        // them: here when it takes Basic, by the library for its other schemes.
        std::string challenge;
        if (status_ != 401 || userName.empty() || attempt > 0 || !plain_->Header("WWW-Authenticate", challenge))
            break;
        if (!OffersBasic(challenge)) {
            plain_.reset();
            status_ = 0;
            return PlainOutcome::ToLibrary;
        }
        lines += "Authorization: Basic " + BasicCredentials(userName, password) + "\r\n";
    }
    std::string length;
    if (plain_->Header("Content-Length", length)) length_ = AnnouncedLength(Utf8ToWide(length));
    return PlainOutcome::Sent;
}

bool HttpRequest::LocationHeader(WString& location) const
{
    if (!plain_) return QueryHeaderText(request_, WINHTTP_QUERY_LOCATION, location);
    std::string value;
    if (!plain_->Header("Location", value)) return false;
    location = Utf8ToWide(value);
    return true;
}

bool HttpRequest::Read(char* buffer, DWORD size, DWORD& got)
{
    got = 0;
    if (plain_) {
        uint32_t n = 0;
        bool ok = plain_->Read(buffer, size, n);
        got = n;
        if (!ok) error_ = plain_->Error();
        return ok;
    }
    if (!request_) return false;
    // Only what has arrived is asked for: a read of a full buffer would wait for all of
    // it, however slowly it comes, and the caller's limits would never be looked at.
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request_, &available)) {
        error_ = GetLastError();
        return false;
    }
    if (available == 0) return true;   // the end
    if (available < size) size = available;
    if (!WinHttpReadData(request_, buffer, size, &got)) {
        error_ = GetLastError();
        got = 0;
        return false;
    }
    return true;
}

namespace {

// The whole answer, read here; `cancelled` is looked at after every block.
bool GetBodyHere(const WString& url, const WString& extraHeaders, const WString& userName, const WString& password,
                 const HttpLimits& limits, const std::atomic<bool>& cancelled, HttpBody& out)
{
    out = HttpBody();
    HttpRequest request;
    ULONGLONG started = GetTickCount64();
    bool opened = request.Open(url, extraHeaders.empty() ? nullptr : extraHeaders.c_str(), userName, password, limits);
    out.status = request.Status();
    if (!opened) {
        out.error = request.Error();
        return false;
    }
    char buffer[16384];
    for (;;) {
        DWORD got = 0;
        if (cancelled) {
            out.error = kCancelled;
            return false;
        }
        if (!request.Read(buffer, sizeof buffer, got)) {
            out.error = request.Error();
            return false;
        }
        if (got == 0) break;
        if (out.bytes.size() + got > limits.maxBodyBytes ||
            (limits.totalTimeoutMs && GetTickCount64() - started > limits.totalTimeoutMs)) {
            out.bytes.clear();
            out.tooLarge = true;
            return false;
        }
        out.bytes.append(buffer, got);
    }
    // A body shorter than the length the server announced was cut off.
    if (request.Length() >= 0 && static_cast<long long>(out.bytes.size()) < request.Length()) {
        out.error = kConnectionReset;
        return false;
    }
    return true;
}

}  // namespace

bool HttpGetBody(const WString& url, const WCHAR* extraHeaders, const WString& userName, const WString& password,
                 const HttpLimits& limits, HttpBody& out)
{
    // The transfer owns copies of everything: after a cancel it ends on its own.
    struct Transfer {
        WString url, headers, userName, password;
        HttpLimits limits;
        HttpBody body;
        bool whole = false;
    };
    std::shared_ptr<Transfer> t = std::make_shared<Transfer>();
    t->url = url;
    if (extraHeaders) t->headers = extraHeaders;
    t->userName = userName;
    t->password = password;
    t->limits = limits;
    bool finished = RunWithoutBlockingWindow([t](const std::atomic<bool>& cancelled) {
        t->whole = GetBodyHere(t->url, t->headers, t->userName, t->password, t->limits, cancelled, t->body);
    });
    out = HttpBody();
    if (!finished) {
        out.error = kCancelled;
        return false;
    }
    out = std::move(t->body);
    return t->whole;
}

WString DecodeUtf8Bytes(const std::string& bytes)
{
    return bytes.size() > 0x7fffffff ? WString() : Utf16Of(bytes);
}
