// The shared WinINet GET: connection and request opened apart so that the time-outs
// apply, the status and length read, the body bounded in size and time.
#include "online/http_client.h"
#include "app/text.h"

bool IsHttpUrl(const WString& url)
{
    if (StartsWithAsciiNoCase(url, "http://")) return url.size() > 7;
    if (StartsWithAsciiNoCase(url, "https://")) return url.size() > 8;
    return false;
}

HttpRequest::~HttpRequest()
{
    if (request_) InternetCloseHandle(request_);
    if (connection_) InternetCloseHandle(connection_);
    if (session_) InternetCloseHandle(session_);
}

namespace {

// Redirects one request follows; WinINet's own following has no bound, so a loop would
// never end.
const int kMaxRedirects = 10;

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

}  // namespace

bool HttpRequest::Open(const WString& url, const WCHAR* extraHeaders, const WString& userName,
                       const WString& password, const HttpLimits& limits)
{
    // WinINet would also fetch ftp:// and file-like URLs taken from an answer.
    if (!IsHttpUrl(url)) return false;
    session_ = InternetOpenW(TEXT("Quorvelline/1.0"), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session_) {
        error_ = GetLastError();
        return false;
    }
    DWORD connect = limits.connectTimeoutMs;
    InternetSetOptionW(session_, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
    WString current = url;
    WString host = HostAndPortOf(url);
    for (int redirects = 0;; ++redirects) {
        // The user name and password go only to the host they were given for.
        bool sameHost = HostAndPortOf(current) == host;
        if (!Send(current, extraHeaders, sameHost ? userName : WString(), sameHost ? password : WString(), limits))
            return false;
        if (!IsRedirect(status_)) return true;
        if (redirects == kMaxRedirects) {
            error_ = ERROR_HTTP_REDIRECT_FAILED;
            return false;
        }
        WCHAR location[4096] = {0};
        DWORD size = sizeof location - sizeof(WCHAR);
        if (!HttpQueryInfoW(request_, HTTP_QUERY_LOCATION, location, &size, nullptr)) return true;   // the answer itself
        WCHAR next[4096] = {0};
        DWORD length = 4095;
        if (!InternetCombineUrlW(current.c_str(), location, next, &length, ICU_NO_ENCODE) || !IsHttpUrl(next)) {
            error_ = ERROR_HTTP_REDIRECT_FAILED;
            return false;
        }
        current = next;
    }
}

bool HttpRequest::Send(const WString& url, const WCHAR* extraHeaders, const WString& userName,
                       const WString& password, const HttpLimits& limits)
{
    if (request_) InternetCloseHandle(request_);
    if (connection_) InternetCloseHandle(connection_);
    request_ = connection_ = nullptr;
    status_ = 0;
    length_ = -1;
    DWORD receive = limits.receiveTimeoutMs;
    WCHAR host[256] = {0}, path[4096] = {0}, extra[4096] = {0};
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 4096;
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = 4096;
    if (url.size() >= 4096 || !InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) || !host[0]) {
        error_ = ERROR_INTERNET_INVALID_URL;
        return false;
    }
    bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    connection_ = InternetConnectW(session_, host, parts.nPort, userName.empty() ? nullptr : userName.c_str(),
                                   password.empty() ? nullptr : password.c_str(), INTERNET_SERVICE_HTTP, 0, 0);
    if (!connection_) {
        error_ = GetLastError();
        return false;
    }
    // Redirects come back here to be counted and checked.
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT;
    if (secure) flags |= INTERNET_FLAG_SECURE;
    WString object = path[0] ? path : TEXT("/");
    object += extra;   // the query ("#fragment" is never sent)
    size_t fragment = object.find('#');
    if (fragment != WString::npos) object.resize(fragment);
    request_ = HttpOpenRequestW(connection_, TEXT("GET"), object.c_str(), nullptr, nullptr, nullptr, flags, 0);
    if (!request_) {
        error_ = GetLastError();
        return false;
    }
    InternetSetOptionW(request_, INTERNET_OPTION_SEND_TIMEOUT, &receive, sizeof receive);
    InternetSetOptionW(request_, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
    WString headers = TEXT("Accept: */*\r\n");
    if (extraHeaders) headers += extraHeaders;
    if (!HttpSendRequestW(request_, headers.c_str(), static_cast<DWORD>(headers.size()), nullptr, 0)) {
        error_ = GetLastError();
        return false;
    }
    DWORD size = sizeof status_;
    if (!HttpQueryInfoW(request_, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status_, &size, nullptr))
        status_ = 0;
    WCHAR text[32] = {0};
    size = sizeof text - sizeof(WCHAR);
    if (HttpQueryInfoW(request_, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr)) {
        long long n = 0;
        bool digits = text[0] != 0;
        for (const WCHAR* p = text; *p; ++p) {
            if (*p < '0' || *p > '9' || n > (1LL << 50)) {
                digits = false;
                break;
            }
            n = n * 10 + (*p - '0');
        }
        if (digits) length_ = n;
    }
    return true;
}

bool HttpRequest::Read(char* buffer, DWORD size, DWORD& got)
{
    got = 0;
    if (!request_) return false;
    // Only what has arrived is asked for: a read of a full buffer would wait for all of
    // it, however slowly it comes, and the caller's limits would never be looked at.
    DWORD available = 0;
    if (!InternetQueryDataAvailable(request_, &available, 0, 0)) {
        error_ = GetLastError();
        return false;
    }
    if (available == 0) return true;   // the end
    if (available < size) size = available;
    if (!InternetReadFile(request_, buffer, size, &got)) {
        error_ = GetLastError();
        got = 0;
        return false;
    }
    return true;
}

bool HttpGetBody(const WString& url, const WCHAR* extraHeaders, const WString& userName, const WString& password,
                 const HttpLimits& limits, HttpBody& out)
{
    out = HttpBody();
    HttpRequest request;
    ULONGLONG started = GetTickCount64();
    bool opened = request.Open(url, extraHeaders, userName, password, limits);
    out.status = request.Status();
    if (!opened) {
        out.error = request.Error();
        return false;
    }
    char buffer[16384];
    for (;;) {
        DWORD got = 0;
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
        out.error = ERROR_INTERNET_CONNECTION_RESET;
        return false;
    }
    return true;
}

WString DecodeUtf8Bytes(const std::string& bytes)
{
    if (bytes.empty() || bytes.size() > 0x7fffffff) return WString();
    int length = static_cast<int>(bytes.size());
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, nullptr, 0);
    if (n <= 0) return WString();
    WString out(static_cast<size_t>(n), 0);
    n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, &out[0], n);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}
