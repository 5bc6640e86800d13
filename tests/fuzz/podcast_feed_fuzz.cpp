// Fuzzes the podcast feed scan and the scanners under it: the input is a feed as it
// arrives (UTF-8). Episodes have a title and an audio URL; the summaries, file extensions
// and plain-text notes keep the shapes the episode list and the downloads rely on.
// sources: online/podcasts/podcast_feed.cpp online/podcasts/feed_scan.cpp online/http_client.cpp online/plain_http.cpp online/chunked_body.cpp tests/fuzz/shim/request_wait_native.cpp base/text.cpp platform/paths.cpp tests/fuzz/shim/win32_native.cpp online/radio/text_scan.cpp online/winhttp_headers.cpp
// flags: -Itests/fuzz/shim
#include "online/podcasts/feed_scan.h"
#include "online/podcasts/podcast_feed.h"
#include "online/http_client.h"
#include "tests/fuzz/fuzz_check.h"

// No request leaves a harness.
WString HttpGetWithAuth(const WString&, const WString&, const WString&, FeedFetchDiagnostics*) { return WString(); }

namespace {

void CheckExtension(const WString& url)
{
    WString ext = GetUrlFileExtension(url);
    FUZZ_CHECK(ext.size() >= 2 && ext.size() <= 9 && ext[0] == '.');
    for (size_t i = 1; i < ext.size(); ++i) {
        WCHAR c = ext[i];
        FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    }
}

void CheckNotes(const WString& html)
{
    WString plain = HtmlToPlainText(html);
    for (size_t i = 0; i < plain.size(); ++i)
        if (plain[i] == '\n') FUZZ_CHECK(i > 0 && plain[i - 1] == '\r');
    FUZZ_CHECK(DescriptionSummary(html).size() <= 150);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WString text = DecodeUtf8Bytes(std::string(reinterpret_cast<const char*>(data), size));
    WString channel = TEXT("unchanged");
    std::vector<PodcastEpisode> episodes;
    FeedFetchDiagnostics d;
    bool found = ParsePodcastFeed(text, channel, episodes, &d);
    FUZZ_CHECK(found == !episodes.empty() && d.episodesExtracted == static_cast<int32_t>(episodes.size()));
    FUZZ_CHECK(d.itemTagCount >= d.episodesExtracted && !channel.empty());
    for (const PodcastEpisode& e : episodes) {
        FUZZ_CHECK(!e.title.empty() && !e.enclosureUrl.empty());
        FUZZ_CHECK(EpisodeLine(e).size() >= e.title.size());
        CheckExtension(e.enclosureUrl);
        CheckNotes(e.description);
    }
    // The scanners on the whole text, as the other readers call them.
    CheckExtension(text);
    if (text.size() < 4096) CheckNotes(text);
    GetXmlAttribute(text, TEXT("url"));
    DecodeXmlEntities(text, false);
    GetXmlElementTextIn(text, text.size() / 3, text.size() / 2, TEXT("title"));
    return 0;
}
