// The radio HTTP GET: one WinINet session per call, with time-outs, a status check
// and a bound on the body.
#include "online/radio/radio_http.h"
#include <wininet.h>

namespace {

bool StartsWithNoCase(const WString& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size()) return false;
        WCHAR c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<WCHAR>(c - 'A' + 'a');
        if (c != static_cast<WCHAR>(prefix[i])) return false;
    }
    return true;
}

class InternetHandle {
public:
    explicit InternetHandle(HINTERNET h) : h_(h) {}
    ~InternetHandle()
    {
        if (h_) InternetCloseHandle(h_);
    }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    HINTERNET get() const { return h_; }

private:
    HINTERNET h_;
};

// All bytes, NULs included, as UTF-16.
WString DecodeUtf8(const std::string& bytes)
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

}  // namespace

bool IsHttpUrl(const WString& url)
{
    if (StartsWithNoCase(url, "http://")) return url.size() > 7;
    if (StartsWithNoCase(url, "https://")) return url.size() > 8;
    return false;
}

WString HttpGetText(const WString& url, const WCHAR* extraHeaders)
{
    return HttpGetTextLimited(url, extraHeaders, HttpLimits());
}

WString HttpGetTextLimited(const WString& url, const WCHAR* extraHeaders, const HttpLimits& limits)
{
    // WinINet would also fetch ftp:// and file-like URLs taken from an answer.
    if (!IsHttpUrl(url)) return WString();
    InternetHandle session(InternetOpenW(TEXT("Quorvelline/1.0"), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session.get()) return WString();
    DWORD connect = limits.connectTimeoutMs, receive = limits.receiveTimeoutMs;
    InternetSetOptionW(session.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);

    // Connection and request are opened apart (not with InternetOpenUrlW, which sends the
    // request before a handle exists) so that the time-outs apply to this request.
    WCHAR host[256] = {0}, path[4096] = {0}, extra[4096] = {0};
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 4096;
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = 4096;
    if (url.size() >= 4096 || !InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) || !host[0])
        return WString();
    bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    InternetHandle connection(InternetConnectW(session.get(), host, parts.nPort, nullptr, nullptr,
                                               INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection.get()) return WString();
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
    if (secure) flags |= INTERNET_FLAG_SECURE;
    WString object = path[0] ? path : TEXT("/");
    object += extra;   // the query ("#fragment" is never sent)
    size_t fragment = object.find('#');
    if (fragment != WString::npos) object.resize(fragment);
    InternetHandle request(HttpOpenRequestW(connection.get(), TEXT("GET"), object.c_str(), nullptr, nullptr, nullptr,
                                            flags, 0));
    if (!request.get()) return WString();
    InternetSetOptionW(request.get(), INTERNET_OPTION_SEND_TIMEOUT, &receive, sizeof receive);
    InternetSetOptionW(request.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
    WString headers = TEXT("Accept: */*\r\n");
    if (extraHeaders) headers += extraHeaders;
    ULONGLONG started = GetTickCount64();
    if (!HttpSendRequestW(request.get(), headers.c_str(), static_cast<DWORD>(headers.size()), nullptr, 0))
        return WString();

    DWORD status = 0, size = sizeof status;
    if (!HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
        status < 200 || status > 299)
        return WString();

    std::string body;
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        if (!InternetReadFile(request.get(), buffer, sizeof buffer, &got) || got == 0) break;
        if (body.size() + got > limits.maxBodyBytes) return WString();
        body.append(buffer, got);
        if (GetTickCount64() - started > limits.totalTimeoutMs) return WString();
    }
    return DecodeUtf8(body);
}
