// The table of web hosts and its lookup, with the per-row test override.
#include "online/endpoints.h"
#include "base/text.h"

namespace {

struct EndpointRow {
    Endpoint endpoint;
    const char* name;     // QUORVELLINE_ENDPOINT_<name> overrides the row
    const char* scheme;   // "https" or "http"
    const char* host;
    int port;             // 0: the scheme's default
};

// One row per host. Add a row here (and a value to the enum) for a new service.
const EndpointRow kEndpoints[] = {
    {Endpoint::RadioBrowser, "RADIOBROWSER", "https", "de1.api.radio-browser.info", 0},
    {Endpoint::TuneIn, "TUNEIN", "http", "opml.radiotime.com", 0},
    {Endpoint::IHeart, "IHEART", "https", "api.iheart.com", 0},
    {Endpoint::ITunes, "ITUNES", "https", "itunes.apple.com", 0},
    {Endpoint::YouTubeApi, "YOUTUBE_API", "https", "www.googleapis.com", 0},
    {Endpoint::YouTubeWeb, "YOUTUBE_WEB", "https", "www.youtube.com", 0},
    {Endpoint::GitHubApi, "GITHUB_API", "https", "api.github.com", 0},
    {Endpoint::GitHubWeb, "GITHUB_WEB", "https", "github.com", 0},
    {Endpoint::ApiConsole, "API_CONSOLE", "https", "console.cloud.google.com", 0},
};

// The override's value when it is set and names an http or https base with a host.
WString OverrideOf(const EndpointRow& row)
{
    WString variable = Utf8ToWide(std::string("QUORVELLINE_ENDPOINT_") + row.name);
    WCHAR value[512];
    DWORD length = GetEnvironmentVariableW(variable.c_str(), value, 512);
    if (length == 0 || length >= 512) return WString();
    WString base(value, length);
    while (!base.empty() && base.back() == '/') base.pop_back();
    size_t schemeEnd = UrlSchemeLength(base);
    if (schemeEnd == 0 || base.size() == schemeEnd) return WString();
    // Only scheme, host and port: a path, query or credentials would change every request.
    for (size_t i = schemeEnd; i < base.size(); ++i) {
        WCHAR c = base[i];
        if (c == '/' || c == '?' || c == '#' || c == '@' || c <= ' ') return WString();
    }
    return base;
}

}  // namespace

WString EndpointBase(Endpoint endpoint)
{
    for (const EndpointRow& row : kEndpoints) {
        if (row.endpoint != endpoint) continue;
        WString base = OverrideOf(row);
        if (!base.empty()) return base;
        std::string url = std::string(row.scheme) + "://" + row.host;
        if (row.port > 0) url += ":" + std::to_string(row.port);
        return Utf8ToWide(url);
    }
    return WString();
}

WString EndpointUrl(Endpoint endpoint, const WString& path)
{
    return EndpointBase(endpoint) + path;
}

namespace {

WString LowerAscii(WString text)
{
    for (WCHAR& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<WCHAR>(c - 'A' + 'a');
    return text;
}

bool StartsWith(const WString& text, const WString& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

bool IsYouTubePageUrl(const WString& url)
{
    WString lower = LowerAscii(url);
    size_t schemeEnd = UrlSchemeLength(lower);
    if (schemeEnd == 0) return false;
    size_t pathStart = lower.find_first_of(TEXT("/?#"), schemeEnd);
    if (pathStart == WString::npos) pathStart = lower.size();
    WString origin = lower.substr(0, pathStart), path = lower.substr(pathStart);
    bool page = StartsWith(path, TEXT("/watch")) || StartsWith(path, TEXT("/playlist"));
    if (page && origin == LowerAscii(EndpointBase(Endpoint::YouTubeWeb))) return true;
    WString host = origin.substr(schemeEnd);
    size_t port = host.find(':');
    if (port != WString::npos) host.resize(port);
    const WString service = TEXT("youtube.com");
    bool serviceHost = host == service ||
                       (host.size() > service.size() && StartsWith(host.substr(host.size() - service.size() - 1), TEXT(".") + service));
    if (page && serviceHost) return true;
    return host == TEXT("youtu.be") && path.size() > 1 && path[0] == '/';
}
