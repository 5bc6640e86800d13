// The directory search: each result found by its "collectionName" key, its other keys
// looked for in a window from 500 characters before the key to 1000 after it.
#include "online/podcasts/directory_search.h"
#include "online/podcasts/podcast_http.h"
#include "online/radio/text_scan.h"
#include "online/endpoints.h"
#include <string_view>

namespace {

const size_t npos = WString::npos;

// After "key": the text between the next two double quotes, within [from, to). The
// searches look no further than `to`, so an answer of many names costs a window each.
WString QuotedValue(const WString& text, size_t from, size_t to, const WString& key)
{
    std::basic_string_view<WCHAR> window(text.data(), to < text.size() ? to : text.size());
    size_t at = window.find(key, from);
    if (at == npos || at + key.size() > to) return WString();
    size_t colon = window.find(':', at + key.size());
    if (colon == npos) return WString();
    size_t open = window.find('"', colon);
    if (open == npos) return WString();
    size_t close = window.find('"', open + 1);
    if (close == npos) return WString();
    return text.substr(open + 1, close - open - 1);
}

}  // namespace

WString UrlEncodeSearchTerm(const WString& term) { return UrlEncodeQuery(term); }

bool ParseItunesAnswer(const WString& text, std::vector<ItunesPodcastResult>& results)
{
    results.clear();
    const WString nameKey = TEXT("\"collectionName\""), feedKey = TEXT("\"feedUrl\""),
                  artistKey = TEXT("\"artistName\"");
    for (size_t a = text.find(nameKey); a != npos; a = text.find(nameKey, a + 1)) {
        ItunesPodcastResult r;
        r.collectionName = QuotedValue(text, a, text.size(), nameKey);
        size_t from = a > 500 ? a - 500 : 0;
        size_t to = a + 1000 < text.size() ? a + 1000 : text.size();
        r.feedUrl = QuotedValue(text, from, to, feedKey);
        r.artistName = QuotedValue(text, from, to, artistKey);
        if (!r.collectionName.empty() && !r.feedUrl.empty()) results.push_back(r);
    }
    return !results.empty();
}

bool SearchItunesPodcasts(const WString& term, std::vector<ItunesPodcastResult>& results)
{
    results.clear();
    WString url = EndpointUrl(Endpoint::ITunes,
                              TEXT("/search?term=") + UrlEncodeSearchTerm(term) + TEXT("&media=podcast&limit=25"));
    FeedFetchDiagnostics d;
    WString text = HttpGet(url, &d);
    if (text.empty() || d.httpStatus < 200 || d.httpStatus > 299) return false;
    return ParseItunesAnswer(text, results);
}
