// WinHTTP requests of the updates: URL policy, one request per hop with WinHTTP's own
// redirects off, and the text and file readers over it.
#include "updates/update_http.h"
#include "base/text.h"
#include "online/endpoints.h"
#include "online/winhttp_headers.h"
#include "updates/sha256_pipe.h"
#include <winhttp.h>
#include <vector>

namespace {

class HttpHandle {
public:
    explicit HttpHandle(HINTERNET h = nullptr) : h_(h) {}
    ~HttpHandle() { Reset(nullptr); }
    HttpHandle(const HttpHandle&) = delete;
    HttpHandle& operator=(const HttpHandle&) = delete;
    void Reset(HINTERNET h)
    {
        if (h_) WinHttpCloseHandle(h_);
        h_ = h;
    }
    HINTERNET get() const { return h_; }

private:
    HINTERNET h_;
};

struct CrackedUrl {
    bool secure = false;
    WString host;
    INTERNET_PORT port = 0;
    WString object;   // path and query, never the fragment
};

bool CrackUrl(const WString& url, CrackedUrl& out)
{
    if (url.empty() || url.size() > 4096) return false;
    WCHAR host[256] = {0};
    URL_COMPONENTS parts = {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) || !host[0]) return false;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
    out.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    out.host = host;
    out.port = parts.nPort;
    out.object.clear();
    if (parts.lpszUrlPath && parts.dwUrlPathLength) out.object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    if (out.object.empty()) out.object = TEXT("/");
    if (parts.lpszExtraInfo && parts.dwExtraInfoLength) out.object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    size_t fragment = out.object.find('#');
    if (fragment != WString::npos) out.object.resize(fragment);
    return true;
}

bool IsLoopbackHost(const WString& host)
{
    return host == TEXT("127.0.0.1") || host == TEXT("localhost") || host == TEXT("[::1]") || host == TEXT("::1");
}

bool IsLoopbackHttpBase(const WString& base)
{
    CrackedUrl parts;
    return StartsWithAsciiNoCase(base, "http://") && CrackUrl(base, parts) && !parts.secure && IsLoopbackHost(parts.host);
}

// A redirect target: an absolute http(s) URL, or a path on the same scheme, host and port.
WString ResolveLocation(const WString& location, const CrackedUrl& current)
{
    if (HasUrlScheme(location)) return location;
    if (location.empty() || location[0] != '/' || (location.size() > 1 && location[1] == '/')) return WString();
    WString base = current.secure ? TEXT("https://") : TEXT("http://");
    base += current.host;
    base += TEXT(":") + Utf8ToWide(std::to_string(current.port));
    return base + location;
}

// An open, answered request: its status and its handles.
struct Answer {
    HttpHandle session, connection, request;
    DWORD status = 0;
};

// Sends the request, following up to redirectsLeft redirects, and leaves the final
// answer open in `answer`. False when a hop is refused or fails.
bool Open(const UpdateHttpRequest& start, Answer& answer)
{
    if (start.answeredStatus) *start.answeredStatus = 0;
    WString url = start.url;
    for (int redirectsLeft = start.redirectsLeft;; --redirectsLeft) {
        CrackedUrl parts;
        if (!IsPermittedUpdateUrl(url) || !CrackUrl(url, parts)) return false;
        answer.request.Reset(nullptr);
        answer.connection.Reset(nullptr);
        answer.session.Reset(WinHttpOpen(TEXT("Quorvelline/1.0"), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                         WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        if (!answer.session.get()) return false;
        DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
        WinHttpSetOption(answer.session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
        int receive = static_cast<int>(start.receiveTimeoutMs);
        WinHttpSetTimeouts(answer.session.get(), 15000, 15000, receive, receive);
        answer.connection.Reset(WinHttpConnect(answer.session.get(), parts.host.c_str(), parts.port, 0));
        if (!answer.connection.get()) return false;
        answer.request.Reset(WinHttpOpenRequest(answer.connection.get(), TEXT("GET"), parts.object.c_str(), nullptr,
                                                WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                parts.secure ? WINHTTP_FLAG_SECURE : 0));
        if (!answer.request.get()) return false;
        // The wait for the answer's headers has a time-out of its own, which Wine leaves
        // unlimited unless it is set.
        DWORD responseTimeout = start.receiveTimeoutMs;
        WinHttpSetOption(answer.request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseTimeout,
                         sizeof responseTimeout);
        // Every redirect comes back here, to be counted and checked against the policy.
        DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
        WinHttpSetOption(answer.request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects);
        const WCHAR* headers = start.headers ? start.headers : WINHTTP_NO_ADDITIONAL_HEADERS;
        DWORD headersLength = start.headers ? static_cast<DWORD>(-1L) : 0;
        if (!WinHttpSendRequest(answer.request.get(), headers, headersLength, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
            !WinHttpReceiveResponse(answer.request.get(), nullptr))
            return false;
        if (!QueryStatusCode(answer.request.get(), answer.status)) return false;
        if (start.answeredStatus) *start.answeredStatus = answer.status;
        bool redirect = answer.status == 301 || answer.status == 302 || answer.status == 303 ||
                        answer.status == 307 || answer.status == 308;
        if (!redirect) return answer.status == 200;
        WString location;
        if (redirectsLeft <= 0 || !QueryHeaderText(answer.request.get(), WINHTTP_QUERY_LOCATION, location)) return false;
        url = ResolveLocation(location, parts);
        if (url.empty()) return false;
    }
}

// The Content-Length of the answer, when it sent one.
bool AnnouncedLength(const Answer& answer, uint64_t& length)
{
    length = 0;
    WString text;
    if (!QueryHeaderText(answer.request.get(), WINHTTP_QUERY_CONTENT_LENGTH, text) || text.empty() || text[0] < '0' ||
        text[0] > '9')
        return false;
    for (WCHAR c : text) {
        if (c < '0' || c > '9') break;
        length = length * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

}  // namespace

uint64_t DownloadLimitFor(unsigned long long announcedSize)
{
    return announcedSize > 0 && announcedSize < kMaxDownloadBytes ? announcedSize : kMaxDownloadBytes;
}

bool IsPermittedUpdateUrl(const WString& url)
{
    CrackedUrl parts;
    if (!HasUrlScheme(url) || !CrackUrl(url, parts)) return false;
    if (parts.secure) return true;
    return IsLoopbackHost(parts.host) &&
           (IsLoopbackHttpBase(EndpointBase(Endpoint::GitHubApi)) || IsLoopbackHttpBase(EndpointBase(Endpoint::GitHubWeb)));
}

bool UpdateHttpGetText(const UpdateHttpRequest& request, size_t maxBytes, std::string& body)
{
    body.clear();
    ULONGLONG started = GetTickCount64();
    Answer answer;
    if (!Open(request, answer)) return false;
    uint64_t announced = 0;
    bool hasLength = AnnouncedLength(answer, announced);
    std::vector<char> buffer(65536);
    for (;;) {
        DWORD available = 0, got = 0;
        bool read = WinHttpQueryDataAvailable(answer.request.get(), &available) != FALSE;
        if (read && available == 0) break;
        DWORD want = available < buffer.size() ? available : static_cast<DWORD>(buffer.size());
        if (!read || !WinHttpReadData(answer.request.get(), buffer.data(), want, &got)) {
            body.clear();   // a failed read: what came is not the text
            return false;
        }
        if (got == 0) break;
        // A server sending a little at a time is given up on as a whole.
        if (body.size() + got > maxBytes || GetTickCount64() - started > request.textTimeoutMs) {
            body.clear();
            return false;
        }
        body.append(buffer.data(), got);
    }
    // A connection closed before the announced length: the text is cut off.
    if (hasLength && body.size() != announced) {
        body.clear();
        return false;
    }
    return true;
}

DownloadOutcome UpdateHttpDownload(const UpdateHttpRequest& request, const WString& path,
                                   const DownloadProgressFn& progress, std::string& sha256Hex)
{
    sha256Hex.clear();
    Answer answer;
    if (!Open(request, answer)) {
        DeleteFileW(path.c_str());
        return DownloadOutcome::Failed;
    }
    uint64_t total = 0;
    AnnouncedLength(answer, total);
    // An answer announced larger than the asset can be is not taken at all.
    if (total > request.downloadLimit) {
        DeleteFileW(path.c_str());
        return DownloadOutcome::Failed;
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileW(path.c_str());
        return DownloadOutcome::Failed;
    }
    Sha256Pipe hash;   // hashes on its own thread while the next blocks arrive
    std::vector<char> buffer(1 << 20);
    uint64_t done = 0;
    DownloadOutcome outcome = DownloadOutcome::Saved;
    for (;;) {
        // Each read takes what has arrived, up to 1 MiB, so progress and cancelling
        // follow a slow server; an available amount of 0 is the end.
        DWORD available = 0, got = 0, written = 0;
        if (!WinHttpQueryDataAvailable(answer.request.get(), &available)) {
            outcome = DownloadOutcome::Failed;   // a cut connection: the file is incomplete
            break;
        }
        if (available == 0) break;
        DWORD want = available < buffer.size() ? available : static_cast<DWORD>(buffer.size());
        if (!WinHttpReadData(answer.request.get(), buffer.data(), want, &got)) {
            outcome = DownloadOutcome::Failed;
            break;
        }
        if (got == 0) break;
        // Past the bound the transfer ends here: its connection closes with the request.
        if (done + got > request.downloadLimit) {
            outcome = DownloadOutcome::Failed;
            break;
        }
        if (!WriteFile(file, buffer.data(), got, &written, nullptr) || written != got) {
            outcome = DownloadOutcome::Failed;
            break;
        }
        hash.Update(buffer.data(), got);
        done += got;
        if (progress && !progress(done, total)) {
            outcome = DownloadOutcome::Cancelled;
            break;
        }
    }
    if (!CloseHandle(file) && outcome == DownloadOutcome::Saved) outcome = DownloadOutcome::Failed;
    if (outcome == DownloadOutcome::Saved && (done == 0 || (total != 0 && done != total)))
        outcome = DownloadOutcome::Failed;
    if (outcome == DownloadOutcome::Saved) sha256Hex = hash.FinishHex();
    if (outcome == DownloadOutcome::Saved && sha256Hex.empty()) outcome = DownloadOutcome::Failed;
    if (outcome != DownloadOutcome::Saved) DeleteFileW(path.c_str());
    return outcome;
}
