// Every web host the program talks to, in one table, and the one lookup that reads it.
// QUORVELLINE_ENDPOINT_<NAME> (a base URL such as http://127.0.0.1:8123) replaces a row's
// scheme, host and port, so tests can point a row at a local server.
#pragma once
#include "base/text.h"

enum class Endpoint {
    RadioBrowser,
    TuneIn,
    IHeart,
    ITunes,
    YouTubeApi,
    YouTubeWeb,
    GitHubApi,
    GitHubWeb,
    ApiConsole,   // only shown: where the user gets a YouTube Data API key
};

// The row's base URL, "scheme://host" or "scheme://host:port", without a trailing '/'.
// An override that is not an http or https URL is ignored.
WString EndpointBase(Endpoint endpoint);
// The base URL followed by `path` (which starts with '/').
WString EndpointUrl(Endpoint endpoint, const WString& path);

// Whether `url` is a watch or playlist page of the video service, or one of its short
// links: on the YOUTUBE_WEB row's host (its override when one is set), or on the
// service's own host names (youtube.com and its subdomains, youtu.be).
bool IsYouTubePageUrl(const WString& url);
