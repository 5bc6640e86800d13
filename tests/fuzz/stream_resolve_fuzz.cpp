// Fuzzes station stream resolution: the input is the answers the station's servers give,
// one after another, split at NUL bytes. The PLS/M3U body readers, the playlist hops and
// the iHeartRadio stream lookup never hand back anything but http(s) URLs, and never
// fetch more than their limit.
// sources: online/radio/stream_resolve.cpp online/radio/text_scan.cpp online/http_client.cpp online/plain_http.cpp online/chunked_body.cpp tests/fuzz/shim/request_wait_native.cpp base/text.cpp platform/paths.cpp tests/fuzz/shim/win32_native.cpp online/winhttp_headers.cpp
// flags: -Itests/fuzz/shim
#include "online/radio/stream_resolve.h"
#include "base/seams.h"
#include "online/endpoints.h"
#include "online/radio/radio_http.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::vector<std::string> g_answers;
size_t g_next = 0;

bool IsHttp(const WString& url) { return IsHttpUrl(url); }

}  // namespace

// The servers: each request gets the next answer, decoded as the radio client decodes it;
// like the client, a URL that is not http(s) gets nothing.
WString HttpGetText(const WString& url, const WCHAR*)
{
    if (!IsHttpUrl(url) || g_next >= g_answers.size()) return WString();
    return DecodeUtf8Bytes(g_answers[g_next++]);
}
std::string HttpGetStart(const WString& url, size_t maxBytes, bool* givenUp)
{
    if (givenUp) *givenUp = false;   // no one presses Escape here
    if (!IsHttpUrl(url) || g_next >= g_answers.size()) return std::string();
    return g_answers[g_next++].substr(0, maxBytes);
}
WString EndpointUrl(Endpoint, const WString& path) { return TEXT("http://directory.test") + path; }
// No menu is shown here: nothing is chosen.
UINT TrackPopupMenuChoice(HMENU, UINT, int, int, HWND) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    g_answers.clear();
    for (size_t start = 0;;) {
        size_t end = input.find('\0', start);
        g_answers.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }

    // The body readers on the first answer's bytes.
    for (const StationStream& s : ParsePlaylistEntries(g_answers[0])) FUZZ_CHECK(!s.url.empty() && !s.label.empty());
    ExtractFirstStreamUrl(g_answers[0]);

    g_next = 0;
    WString url = ResolvePlaylistUrl(TEXT("http://station.test/listen.pls"));
    FUZZ_CHECK(g_next <= 3 && (url.empty() || IsHttp(url)));

    g_next = 0;
    bool unplayable = false;
    url = ResolveStationLink(TEXT("http://station.test/listen"), unplayable);
    FUZZ_CHECK(g_next <= 4 && (url.empty() ? unplayable : IsHttp(url)));

    RadioSearchResult tuneIn;
    tuneIn.source = TuneIn;
    tuneIn.streamUrl = TEXT("http://station.test/Tune.ashx?id=s1");
    g_next = 0;
    for (const StationStream& s : FetchPlaylistEntries(tuneIn.streamUrl)) FUZZ_CHECK(IsHttp(s.url) && !IsPlaylistUrl(s.url));
    g_next = 0;
    for (const StationStream& s : GetStationStreams(tuneIn)) FUZZ_CHECK(IsHttp(s.url));
    g_next = 0;
    url = ResolveStationUrl(tuneIn);
    FUZZ_CHECK(url.empty() || IsHttp(url));

    RadioSearchResult iheart;
    iheart.source = iHeartRadio;
    iheart.stationId = TEXT("4417");
    g_next = 0;
    for (const StationStream& s : GetStationStreams(iheart)) FUZZ_CHECK(IsHttp(s.url) && !s.label.empty());
    g_next = 0;
    url = ResolveStationUrl(iheart);
    FUZZ_CHECK(url.empty() || IsHttp(url));
    return 0;
}
