// The podcast GET: every answer's body is returned and the caller judges it; the
// diagnostics say how far the request got and the report spells them out.
#include "online/podcasts/podcast_http.h"
#include "online/http_client.h"
#include "online/http_error_words.h"
#include "online/podcasts/feed_scan.h"

namespace {

const size_t kMaxFeedBytes = 32u * 1024 * 1024;


}  // namespace

WString HttpGet(const WString& url, FeedFetchDiagnostics* diagnostics)
{
    return HttpGetWithAuth(url, WString(), WString(), diagnostics);
}

WString HttpGetWithAuth(const WString& url, const WString& userName, const WString& password,
                        FeedFetchDiagnostics* diagnostics)
{
    FeedFetchDiagnostics scratch;
    FeedFetchDiagnostics& d = diagnostics ? *diagnostics : scratch;
    // Only the schemes written in lower case are fetched.
    if (!HasUrlScheme(url, UrlSchemes::Web, SchemeLetters::Exact)) {
        d.errorText = TEXT("Unsupported URL scheme (expected http:// or https://)");
        return WString();
    }
    HttpLimits limits;
    limits.connectTimeoutMs = 15000;
    limits.receiveTimeoutMs = 30000;
    limits.totalTimeoutMs = 120000;
    limits.maxBodyBytes = kMaxFeedBytes;
    HttpBody body;
    bool whole = HttpGetBody(url, nullptr, userName, password, limits, body);
    d.httpStatus = body.status;
    if (!whole && body.tooLarge) {
        d.errorText = TEXT("Response larger than 32 MB or slower than two minutes");
        return WString();
    }
    if (!whole) {
        d.networkError = body.error;
        d.errorText = FormatInternetError(body.error);
    }
    d.bytesReceived = body.bytes.size();
    d.preview = DecodeFeedBytes(body.bytes.substr(0, 400));
    return DecodeFeedBytes(body.bytes);
}

namespace {

// The words of `code` in one module's message table (and the system's), or empty.
WString MessageText(HMODULE module, uint32_t code)
{
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    if (module) flags |= FORMAT_MESSAGE_FROM_HMODULE;
    WCHAR* buffer = nullptr;
    DWORD n = FormatMessageW(flags, module, code, 0, reinterpret_cast<WCHAR*>(&buffer), 0, nullptr);
    WString text;
    if (n && buffer) text.assign(buffer, n);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

}  // namespace

WString FormatInternetError(uint32_t code)
{
    if (code == 0) return WString();
    // The HTTP errors (12xxx) are worded in the message tables of the HTTP libraries,
    // which FormatMessage reads only from a loaded module: the client's own WinHTTP,
    // then WinINet's, whose table words the codes the two share, loaded for it once;
    // then the system's (Win32 codes), then the client's own table.
    static HMODULE winhttp = LoadLibraryW(TEXT("winhttp.dll"));
    static HMODULE wininet = LoadLibraryW(TEXT("wininet.dll"));
    for (HMODULE module : {winhttp, wininet}) {
        if (!module) continue;
        WString text = MessageText(module, code);
        if (!text.empty()) return text;
    }
    WString text = MessageText(nullptr, code);
    // Wine's tables word few of them: the client's codes are worded here then.
    const char* words = text.empty() ? HttpErrorWords(code) : nullptr;
    return words ? Utf8ToWide(words) : text;
}

WString BuildFeedFailureReport(const WString& feedUrl, const FeedFetchDiagnostics& d)
{
    const WString nl = TEXT("\r\n");
    WString r = TEXT("Feed URL:") + nl + feedUrl + nl + nl;
    r += TEXT("HTTP status: ") + (d.httpStatus ? WStrPrintf("%u", d.httpStatus) : WString(TEXT("(not reached)"))) + nl;
    if (d.networkError) {
        r += WStrPrintf("Network error: %u", d.networkError);
        if (!d.errorText.empty()) r += TEXT(" - ") + d.errorText;
        r += nl;
    } else if (!d.errorText.empty()) {
        r += TEXT("Error: ") + d.errorText + nl;
    }
    r += WStrPrintf("Bytes received: %llu", static_cast<unsigned long long>(d.bytesReceived)) + nl;
    r += WStrPrintf("<item> tags in XML: %d", d.itemTagCount) + nl;
    r += WStrPrintf("Episodes extracted (had audio URL + title): %d", d.episodesExtracted);
    if (!d.preview.empty()) r += nl + nl + TEXT("Response preview (first 400 chars):") + nl + d.preview;
    return r;
}
