// The RSS scan: the channel title before the first item, then item by item up to the
// last complete "</item>"; every search starts past the previous match.
#include "online/podcasts/podcast_feed.h"
#include "online/podcasts/feed_scan.h"

namespace {

const size_t npos = WString::npos;

// The text after the first url=" that follows "<podcast:chapters", to the next quote,
// its entities decoded and its blanks trimmed.
WString ChaptersUrlIn(const WString& text, size_t from, size_t to)
{
    if (to - from <= 16) return WString();
    size_t tag = text.find(TEXT("<podcast:chapters"), from);
    if (tag == npos || tag >= to) return WString();
    size_t at = text.find(TEXT("url=\""), tag);
    if (at == npos || at >= to) return WString();
    size_t end = text.find('"', at + 5);
    if (end == npos || end >= to) return WString();
    return TrimBlanks(DecodeXmlEntities(text.substr(at + 5, end - at - 5), false));
}

}  // namespace

bool ParsePodcastFeed(const WString& text, WString& channelTitle, std::vector<PodcastEpisode>& episodes,
                      FeedFetchDiagnostics* diagnostics)
{
    episodes.clear();
    size_t channel = text.find(TEXT("<channel"));
    if (channel != npos) {
        size_t channelEnd = text.find(TEXT("</channel>"), channel);
        if (channelEnd != npos) {
            size_t firstItem = text.find(TEXT("<item"), channel);
            if (firstItem != npos && firstItem < channelEnd) {
                WString title = TrimBlanks(GetXmlElementTextIn(text, channel, firstItem, TEXT("title")));
                if (!title.empty()) channelTitle = title;
            }
        }
    }
    int count = 0;
    for (size_t p = 0;;) {
        size_t start = text.find(TEXT("<item"), p);
        if (start == npos) break;
        ++count;
        size_t end = text.find(TEXT("</item>"), start + 5);
        if (end == npos) break;
        size_t stop = end + 7;
        p = end;   // past "<item": the next search finds the next item
        PodcastEpisode e;
        WString item = text.substr(start, stop - start);
        e.title = TrimBlanks(GetXmlElementText(item, TEXT("title")));
        e.enclosureUrl = GetEnclosureUrl(item);
        if (e.title.empty() || e.enclosureUrl.empty()) continue;
        e.description = GetXmlElementText(item, TEXT("description"));
        e.pubDate = TrimBlanks(GetXmlElementText(item, TEXT("pubDate")));
        e.chaptersUrl = ChaptersUrlIn(item, 0, item.size());
        episodes.push_back(std::move(e));
    }
    if (diagnostics) {
        diagnostics->itemTagCount = count;
        diagnostics->episodesExtracted = static_cast<int32_t>(episodes.size());
    }
    return !episodes.empty();
}

bool FetchPodcastFeed(const WString& feedUrl, WString& channelTitle, std::vector<PodcastEpisode>& episodes,
                      const WString& userName, const WString& password, FeedFetchDiagnostics* diagnostics)
{
    episodes.clear();
    FeedFetchDiagnostics scratch;
    FeedFetchDiagnostics& d = diagnostics ? *diagnostics : scratch;
    WString body = HttpGetWithAuth(feedUrl, userName, password, &d);
    // An error page is not the feed, whatever it holds.
    if (body.empty() || d.httpStatus < 200 || d.httpStatus > 299) return false;
    // Nor is a feed cut off part-way: its later episodes would be missing unnoticed.
    if (d.networkError != 0) return false;
    if (!ParsePodcastFeed(body, channelTitle, episodes, &d)) return false;
    // Links written relative to the feed ("media/a.mp3") are links into its folder.
    for (PodcastEpisode& e : episodes) {
        e.enclosureUrl = ResolveLinkAgainst(feedUrl, e.enclosureUrl);
        e.chaptersUrl = ResolveLinkAgainst(feedUrl, e.chaptersUrl);
    }
    return true;
}

WString EpisodeLine(const PodcastEpisode& episode)
{
    WString line = episode.title;
    size_t comma = episode.pubDate.find(',');
    if (comma != npos && comma + 12 < episode.pubDate.size())
        line += TEXT(" (") + episode.pubDate.substr(comma + 2, 11) + TEXT(")");
    if (!episode.description.empty()) {
        WString summary = DescriptionSummary(episode.description);
        if (!summary.empty()) line += TEXT(" - ") + summary;
    }
    return line;
}
