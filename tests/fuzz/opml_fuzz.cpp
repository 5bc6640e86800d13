// Fuzzes the OPML reader: the input is a subscriptions file. Every feed has a URL; the
// feeds exported and read again come back one for one, with the same names and URLs.
// sources: online/podcasts/opml.cpp online/podcasts/feed_scan.cpp online/http_client.cpp online/plain_http.cpp online/chunked_body.cpp tests/fuzz/shim/request_wait_native.cpp base/text.cpp platform/paths.cpp tests/fuzz/shim/win32_native.cpp online/radio/text_scan.cpp online/winhttp_headers.cpp
// flags: -Itests/fuzz/shim
#include "online/podcasts/opml.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/shim/shim_files.h"

namespace {

// The text as it is after a trip through UTF-8 (a lone surrogate becomes U+FFFD).
WString ThroughUtf8(const WString& text) { return Utf8ToWide(WideToUtf8(text)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ShimClearFiles();
    ShimPutFile(TEXT("C:\\In\\feeds.opml"), std::string(reinterpret_cast<const char*>(data), size));
    std::vector<OpmlFeed> feeds = ParseOpmlFile(TEXT("C:\\In\\feeds.opml"));
    std::vector<PodcastSubscription> subscriptions;
    for (const OpmlFeed& f : feeds) {
        FUZZ_CHECK(!f.second.empty());
        PodcastSubscription s;
        s.name = f.first;
        s.feedUrl = f.second;
        subscriptions.push_back(s);
    }
    ShimPutFile(TEXT("C:\\Out\\export.opml"), BuildOpmlExport(subscriptions));
    std::vector<OpmlFeed> again = ParseOpmlFile(TEXT("C:\\Out\\export.opml"));
    FUZZ_CHECK(again.size() == feeds.size());
    // A text that still holds '&' after decoding can decode further when read again (the
    // reader undoes double escaping), and one with a NUL ends there: those may change.
    for (size_t i = 0; i < feeds.size(); ++i) {
        for (bool url : {false, true}) {
            const WString& before = url ? feeds[i].second : feeds[i].first;
            const WString& after = url ? again[i].second : again[i].first;
            if (before.find('&') != WString::npos || before.find(WCHAR(0)) != WString::npos) continue;
            if (!url && before.empty()) continue;
            FUZZ_CHECK(ThroughUtf8(before) == after);
        }
    }
    return 0;
}
