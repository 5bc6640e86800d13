// The argument texts for yt-dlp: the id checks, quoting and template escapes, the
// watch and playlist URLs, and the searches, cache fills, refreshes and downloads.
#include "online/youtube/ytdlp_runner.h"
#include "online/endpoints.h"

// The URL builders run this before IsSafeYouTubeId, so an id like ab"c becomes abc and then passes
// the check.
WString StripShellChars(const WString& text)
{
    WString out;
    out.reserve(text.size());
    for (WCHAR c : text)
        if (c != '"' && c != '%' && c != '&' && c != '<' && c != '>' && c != '^' && c != '|') out += c;
    return out;
}

bool IsSafeYouTubeId(const WString& id)
{
    if (id.empty() || id.size() > 64) return false;
    for (WCHAR c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

WString QuoteArgument(const WString& value)
{
    size_t trailing = 0;
    while (trailing < value.size() && value[value.size() - 1 - trailing] == '\\') ++trailing;
    return TEXT("\"") + value + WString(trailing, '\\') + TEXT("\"");
}

// For 50% the result is 50%%. Callers escape the path first and then append their own %(ext)s, so
// the template field they add stays active.
WString EscapeTemplatePercent(const WString& text)
{
    WString out;
    for (WCHAR c : text) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

// The id is cleaned before the check, and the check decides the result: anything left that is not
// a letter, digit, '-' or '_', or an id longer than 64 characters, gives "".
WString BuildWatchUrl(const WString& videoId)
{
    WString id = StripShellChars(videoId);
    if (!IsSafeYouTubeId(id)) return WString();
    return EndpointUrl(Endpoint::YouTubeWeb, TEXT("/watch?v=") + id);
}

WString BuildPlaylistUrl(const WString& playlistId)
{
    WString id = StripShellChars(playlistId);
    if (!IsSafeYouTubeId(id)) return WString();
    return EndpointUrl(Endpoint::YouTubeWeb, TEXT("/playlist?list=") + id);
}

namespace {

const WCHAR kAudioFormat[] = TEXT("-f \"bestaudio[ext=m4a]/bestaudio[acodec=aac]/140\" --no-playlist --no-progress "
                                  "--no-warnings --quiet ");

// The folder and the id are escaped together, after the id is cleaned. The caller then appends the
// extension template unescaped.
WString CacheBase(const WString& cacheFolder, const WString& videoId)
{
    return EscapeTemplatePercent(cacheFolder + TEXT("\\yt-") + StripShellChars(videoId));
}

}  // namespace

// The count goes into the ytsearch prefix inside the quotes. For count 20 and the query a "b", the
// argument is "ytsearch20:a b".
WString YtdlpSearchArguments(const WString& query, int count)
{
    return TEXT("--flat-playlist --dump-json ") +
           QuoteArgument(WStrPrintf("ytsearch%d:", count) + StripShellChars(query));
}

WString YtdlpPlaylistArguments(const WString& playlistId)
{
    // For an unsafe id, BuildPlaylistUrl gives "", so the URL argument is an empty pair of quotes.
    return TEXT("--flat-playlist --dump-json ") + QuoteArgument(BuildPlaylistUrl(playlistId));
}

WString YtdlpCacheArguments(const WString& cacheFolder, const WString& videoId)
{
    return WString(kAudioFormat) + TEXT("--embed-chapters -o ") +
           QuoteArgument(CacheBase(cacheFolder, videoId) + TEXT(".%(ext)s")) + TEXT(" ") +
           QuoteArgument(BuildWatchUrl(videoId));
}

// The refresh writes beside the cache file under a .refresh name with --no-overwrites, so the file
// the cache fill made is left untouched.
WString YtdlpRefreshArguments(const WString& cacheFolder, const WString& videoId)
{
    return WString(kAudioFormat) + TEXT("--embed-chapters --no-overwrites -o ") +
           QuoteArgument(CacheBase(cacheFolder, videoId) + TEXT(".refresh.%(ext)s")) + TEXT(" ") +
           QuoteArgument(BuildWatchUrl(videoId));
}

// Unlike the cache paths, downloadBase is not passed through StripShellChars. Only its '%'
// characters are doubled.
WString YtdlpDownloadArguments(const WString& downloadBase, const WString& videoId)
{
    return WString(kAudioFormat) + TEXT("--no-overwrites --embed-chapters -o ") +
           QuoteArgument(EscapeTemplatePercent(downloadBase) + TEXT(".%(ext)s")) + TEXT(" ") +
           QuoteArgument(BuildWatchUrl(videoId));
}
