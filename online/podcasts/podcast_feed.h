// A podcast feed's episodes: the record, the scan of an RSS text into episodes, the
// fetch of a feed, and the line the episodes list shows for one episode.
#pragma once
#include "online/podcasts/podcast_http.h"
#include <vector>

struct PodcastEpisode {
    WString title;
    WString description;
    WString enclosureUrl;
    WString pubDate;
    WString chaptersUrl;
};

// Items of an RSS text with a title and an enclosure URL, in feed order; the channel
// title when one comes before the first item. Counts go into the diagnostics (or null).
bool ParsePodcastFeed(const WString& text, WString& channelTitle, std::vector<PodcastEpisode>& episodes,
                      FeedFetchDiagnostics* diagnostics);
// Fetches the feed and parses it; an answer with an error status holds no episodes.
bool FetchPodcastFeed(const WString& feedUrl, WString& channelTitle, std::vector<PodcastEpisode>& episodes,
                      const WString& userName, const WString& password, FeedFetchDiagnostics* diagnostics);
// "Title (dd Mon yyyy) - summary of the notes", the parts present.
WString EpisodeLine(const PodcastEpisode& episode);
