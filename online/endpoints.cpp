// The table of web hosts and its lookup, with the per-row test override.
#include "online/endpoints.h"
#include "app/text.h"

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
    size_t schemeEnd = StartsWithAsciiNoCase(base, "http://") ? 7 : StartsWithAsciiNoCase(base, "https://") ? 8 : 0;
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
