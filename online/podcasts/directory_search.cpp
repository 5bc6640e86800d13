// The directory search: each result found by its "collectionName" key, its other keys
// looked for in a window from 500 characters before the key to 1000 after it.
#include "online/podcasts/directory_search.h"
#include "online/podcasts/podcast_http.h"
#include "online/radio/text_scan.h"
#include "online/endpoints.h"

namespace {

const size_t npos = WString::npos;

// After "key": the text between the next two double quotes, within [from, to). Each
// step has a search of its own, and the results are taken in text order, so an answer
// of many names costs a pass per step, whatever it holds.
class QuotedValue {
public:
    QuotedValue(const WString& text, const WString& key)
        : text_(text), keySize_(key.size()), key_(text, key), colon_(text, TEXT(":")), open_(text, TEXT("\""))
    {
    }
    WString In(size_t from, size_t to)
    {
        if (to > text_.size()) to = text_.size();
        size_t at = key_.From(from);
        if (at == npos || at + keySize_ > to) return WString();
        size_t colon = colon_.From(at + keySize_);
        if (colon == npos || colon >= to) return WString();
        size_t open = open_.From(colon);
        if (open == npos || open >= to) return WString();
        size_t close = JsonStringEnd(text_, open + 1);
        if (close >= to) return WString();
        return JsonUnescape(text_, open + 1, close);
    }

private:
    const WString& text_;
    size_t keySize_;
    ForwardFind key_, colon_, open_;
};

}  // namespace

WString UrlEncodeSearchTerm(const WString& term) { return UrlEncodeQuery(term); }

bool ParseItunesAnswer(const WString& text, std::vector<ItunesPodcastResult>& results)
{
    results.clear();
    const WString nameKey = TEXT("\"collectionName\"");
    QuotedValue name(text, nameKey), feed(text, TEXT("\"feedUrl\"")), artist(text, TEXT("\"artistName\""));
    ForwardFind names(text, nameKey);
    for (size_t a = names.From(0); a != npos; a = names.From(a + 1)) {
        ItunesPodcastResult r;
        r.collectionName = name.In(a, text.size());
        size_t from = a > 500 ? a - 500 : 0;
        size_t to = a + 1000 < text.size() ? a + 1000 : text.size();
        r.feedUrl = feed.In(from, to);
        r.artistName = artist.In(from, to);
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
