// Fuzzes the radio directory answers and the scanners under them: the first byte picks
// radio-browser's JSON, TuneIn's XML or iHeartRadio's JSON, the rest is the answer as it
// arrives (UTF-8). Kept stations have a name and a URL or id; object spans are balanced
// braces inside the text; the query encoder gives only safe characters that decode back.
// sources: online/radio/radio_search.cpp online/radio/text_scan.cpp online/http_client.cpp online/plain_http.cpp online/chunked_body.cpp tests/fuzz/shim/request_wait_native.cpp base/text.cpp platform/paths.cpp tests/fuzz/shim/win32_native.cpp online/winhttp_headers.cpp
// flags: -Itests/fuzz/shim
#include "online/radio/radio_search.h"
#include "online/endpoints.h"
#include "online/radio/radio_http.h"
#include "online/radio/text_scan.h"
#include "tests/fuzz/fuzz_check.h"

// No request leaves a harness.
WString HttpGetText(const WString&, const WCHAR*) { return WString(); }
WString EndpointUrl(Endpoint, const WString& path) { return TEXT("http://directory.test") + path; }

namespace {

int HexValue(WCHAR c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

void CheckQueryEncoding(const WString& value)
{
    WString encoded = UrlEncodeQuery(value);
    std::string bytes;
    for (size_t i = 0; i < encoded.size(); ++i) {
        WCHAR c = encoded[i];
        if (c == '%') {
            FUZZ_CHECK(i + 2 < encoded.size() && HexValue(encoded[i + 1]) >= 0 && HexValue(encoded[i + 2]) >= 0);
            bytes += static_cast<char>(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2]));
            i += 2;
        } else {
            FUZZ_CHECK((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '+');
            bytes += c == '+' ? ' ' : static_cast<char>(c);
        }
    }
    // The bytes are the value's UTF-8 (a lone surrogate as U+FFFD, as the converter writes it).
    FUZZ_CHECK(bytes == WideToUtf8(value) || value.find(WCHAR(0)) != WString::npos);
}

void CheckObjects(const WString& text)
{
    TextSpan span;
    size_t count = 0;
    for (size_t from = 0; NextJsonObject(text, from, span) && count < 10000; from = span.end, ++count) {
        FUZZ_CHECK(span.start >= from && span.start < span.end && span.end <= text.size());
        FUZZ_CHECK(text[span.start] == '{' && text[span.end - 1] == '}');
    }
    WString array;
    if (JsonArrayAfter(text, 0, array)) FUZZ_CHECK(!array.empty() && array[0] == '[' && array.size() <= text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    WString body = DecodeUtf8Bytes(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    std::vector<RadioSearchResult> results;
    bool kept = false;
    switch (data[0] % 3) {
    case 0:
        kept = ReadRadioBrowserStations(body, results);
        for (const RadioSearchResult& r : results)
            FUZZ_CHECK(!r.name.empty() && !r.streamUrl.empty() && r.source == RadioBrowser);
        break;
    case 1:
        kept = ReadTuneInStations(body, results);
        for (const RadioSearchResult& r : results) {
            FUZZ_CHECK(!r.streamUrl.empty() && r.source == TuneIn);
            FUZZ_CHECK(r.name.find(TEXT("&amp;")) == WString::npos && r.name.find(TEXT("&quot;")) == WString::npos);
        }
        break;
    default:
        kept = ReadIHeartStations(body, results);
        for (const RadioSearchResult& r : results)
            FUZZ_CHECK(!r.name.empty() && !r.stationId.empty() && r.source == iHeartRadio);
        break;
    }
    FUZZ_CHECK(kept == !results.empty());
    CheckObjects(body);
    XmlGetAttribute(body, TEXT("text"));
    JsonGetValue(body, TEXT("id"));
    JsonGetInt(body, TEXT("bitrate"));
    if (body.size() < 512) {
        CheckQueryEncoding(body);
        RadioBrowserSearchUrl(body, body);
    }
    return 0;
}
