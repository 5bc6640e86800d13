// Fuzzes the podcast directory answer scan: the input is an answer as it arrives (UTF-8).
// Each result has a name and a feed URL, each a quoted value of the answer with its JSON
// escapes undone: taken whole from an answer that holds no escape.
// sources: online/podcasts/directory_search.cpp online/radio/text_scan.cpp online/http_client.cpp online/plain_http.cpp online/chunked_body.cpp tests/fuzz/shim/request_wait_native.cpp base/text.cpp platform/paths.cpp tests/fuzz/shim/win32_native.cpp online/winhttp_headers.cpp
// flags: -Itests/fuzz/shim
#include "online/podcasts/directory_search.h"
#include "online/endpoints.h"
#include "online/http_client.h"
#include "online/podcasts/podcast_http.h"
#include "tests/fuzz/fuzz_check.h"

// No request leaves a harness.
WString HttpGet(const WString&, FeedFetchDiagnostics*) { return WString(); }
WString EndpointUrl(Endpoint, const WString& path) { return TEXT("https://directory.test") + path; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WString text = DecodeUtf8Bytes(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<ItunesPodcastResult> results;
    bool found = ParseItunesAnswer(text, results);
    FUZZ_CHECK(found == !results.empty());
    size_t names = 0;
    for (size_t at = text.find(TEXT("\"collectionName\"")); at != WString::npos;
         at = text.find(TEXT("\"collectionName\""), at + 1))
        ++names;
    FUZZ_CHECK(results.size() <= names);
    for (const ItunesPodcastResult& r : results) {
        FUZZ_CHECK(!r.collectionName.empty() && !r.feedUrl.empty());
        for (const WString* value : {&r.collectionName, &r.feedUrl, &r.artistName}) {
            FUZZ_CHECK(value->size() <= text.size());
            if (text.find('\\') != WString::npos) continue;
            FUZZ_CHECK(value->find('"') == WString::npos);
            FUZZ_CHECK(value->empty() || text.find(TEXT("\"") + *value + TEXT("\"")) != WString::npos);
        }
    }
    if (text.size() < 256) {
        WString term = UrlEncodeSearchTerm(text);
        FUZZ_CHECK(term.find_first_of(TEXT("&=#?/ \"")) == WString::npos);
    }
    return 0;
}
