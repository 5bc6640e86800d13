// The podcast directory search: the request URL and the scan of its JSON answer.
#pragma once
#include "base/text.h"
#include <vector>

struct ItunesPodcastResult {
    WString collectionName;
    WString feedUrl;
    WString artistName;
};

// The term in URL query form: letters, digits and "-._~" stay, a blank is '+', every
// other UTF-8 byte %XX in upper case.
WString UrlEncodeSearchTerm(const WString& term);
// The podcasts of an answer with a name and a feed URL, in answer order.
bool ParseItunesAnswer(const WString& text, std::vector<ItunesPodcastResult>& results);
// Runs the search (at most 25 podcasts); false when nothing usable came back.
bool SearchItunesPodcasts(const WString& term, std::vector<ItunesPodcastResult>& results);
