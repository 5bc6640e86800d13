// The radio HTTP GET: the shared client with its time-outs and bound, 2xx answers only.
#include "online/radio/radio_http.h"
#include "online/request_wait.h"
#include <memory>

WString HttpGetText(const WString& url, const WCHAR* extraHeaders)
{
    return HttpGetTextLimited(url, extraHeaders, HttpLimits());
}

WString HttpGetTextLimited(const WString& url, const WCHAR* extraHeaders, const HttpLimits& limits)
{
    HttpBody body;
    if (!HttpGetBody(url, extraHeaders, WString(), WString(), limits, body)) return WString();
    if (body.status < 200 || body.status > 299) return WString();
    return DecodeUtf8Bytes(body.bytes);
}

namespace {

// Whether the first bytes read are those of a text: a playlist starts with '[', '#', '<',
// a letter of its first link or a byte-order mark, never with a media file's binary header.
bool BeginsAsText(const std::string& bytes)
{
    size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n')) ++at;
    if (at == bytes.size()) return true;
    char c = bytes[at];
    return c == '[' || c == '#' || c == '<' || c == 'h' || c == 'H';
}

}  // namespace

std::string HttpGetStart(const WString& url, size_t maxBytes, bool* givenUp)
{
    struct Transfer {
        WString url;
        size_t maxBytes = 0;
        std::string bytes;
        bool ok = false;
    };
    std::shared_ptr<Transfer> t = std::make_shared<Transfer>();
    t->url = url;
    t->maxBytes = maxBytes;
    bool finished = RunWithoutBlockingWindow([t](const std::atomic<bool>& cancelled) {
        // A look before the player's own open: a dead host is left to the player to say,
        // after a short wait here.
        HttpLimits limits;
        limits.connectTimeoutMs = 5000;
        limits.receiveTimeoutMs = 5000;
        HttpRequest request;
        if (!request.Open(t->url, nullptr, WString(), WString(), limits)) return;
        if (request.Status() < 200 || request.Status() > 299) return;
        char buffer[16384];
        ULONGLONG started = GetTickCount64();
        while (!cancelled && t->bytes.size() < t->maxBytes && GetTickCount64() - started < limits.totalTimeoutMs) {
            DWORD got = 0;
            if (!request.Read(buffer, sizeof buffer, got) || got == 0) break;
            t->bytes.append(buffer, got);
            if (!BeginsAsText(t->bytes)) break;   // media: what came tells enough
        }
        if (t->bytes.size() > t->maxBytes) t->bytes.resize(t->maxBytes);
        t->ok = true;
    });
    if (givenUp) *givenUp = !finished;
    return finished && t->ok ? t->bytes : std::string();
}
