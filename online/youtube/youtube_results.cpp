// The literal JSON key scanner (its string values with their escapes undone), the reader of yt-dlp's one-object-per-line output and
// of a Data API search answer.
#include "online/youtube/youtube_results.h"
#include "online/youtube/ytdlp_runner.h"
#include <algorithm>

WString JsonFindString(const WString& text, const WCHAR* key)
{
    WString quoted = TEXT("\"") + WString(key) + TEXT("\"");
    size_t at = text.find(quoted);
    if (at == WString::npos) return WString();
    size_t colon = text.find(':', at + quoted.size());
    if (colon == WString::npos) return WString();
    size_t open = text.find('"', colon + 1);
    if (open == WString::npos) return WString();
    // A value that is not a string (a number, null, an object) gives "" rather than
    // the next string of the text.
    for (size_t i = colon + 1; i < open; ++i)
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') return WString();
    size_t start = open + 1;
    return JsonUnescape(text, start, JsonStringEnd(text, start));
}

WString JsonGetFirstString(const WString& text, std::initializer_list<const WCHAR*> keys)
{
    for (const WCHAR* key : keys) {
        WString value = JsonFindString(text, key);
        if (!value.empty()) return value;
    }
    return WString();
}

void ReadYouTubeResultLines(const WString& output, std::vector<YouTubeResult>& results)
{
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == WString::npos) end = output.size();
        WString line = output.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] != '{') continue;
        YouTubeResult r;
        r.videoId = JsonGetFirstString(line, {TEXT("id"), TEXT("video_id"), TEXT("display_id")});
        r.title = JsonGetFirstString(line, {TEXT("title"), TEXT("fulltitle")});
        r.channel = JsonGetFirstString(line, {TEXT("channel"), TEXT("uploader"), TEXT("uploader_id"), TEXT("channel_id")});
        r.duration = JsonGetFirstString(line, {TEXT("duration_string"), TEXT("duration")});
        // An id the program could not put in a file name or a URL is no playable result.
        if (IsSafeYouTubeId(r.videoId) && !r.title.empty()) results.push_back(r);
    }
}

bool ReadYouTubeApiAnswer(const WString& body, std::vector<YouTubeResult>& results, WString& nextPageToken)
{
    nextPageToken = JsonFindString(body, TEXT("nextPageToken"));
    size_t items = body.find(TEXT("\"items\""));
    if (items == WString::npos) return false;
    const WString key = TEXT("\"videoId\"");
    for (size_t at = body.find(key, items); at != WString::npos; at = body.find(key, at + 10)) {
        WString id = JsonFindString(body.substr(at, 500), TEXT("videoId"));
        size_t next = body.find(key, at + key.size());
        // This video's snippet starts before the next video: looked for there only, so
        // an answer of many ids without snippets costs its length, not its square.
        const WString snippetKey = TEXT("\"snippet\"");
        size_t stop = next == WString::npos ? body.size() : std::min(body.size(), next + snippetKey.size() - 1);
        auto found = std::search(body.begin() + static_cast<std::ptrdiff_t>(at), body.begin() + static_cast<std::ptrdiff_t>(stop),
                                 snippetKey.begin(), snippetKey.end());
        size_t snippet = found == body.begin() + static_cast<std::ptrdiff_t>(stop) ? WString::npos
                                                                                   : static_cast<size_t>(found - body.begin());
        WString item;
        if (snippet != WString::npos && (next == WString::npos || snippet < next))
            item = body.substr(snippet, next == WString::npos ? WString::npos : next - snippet);
        YouTubeResult r;
        r.videoId = id;
        r.title = JsonFindString(item, TEXT("title"));
        r.channel = JsonFindString(item, TEXT("channelTitle"));
        if (IsSafeYouTubeId(r.videoId) && !r.title.empty()) results.push_back(r);
    }
    return !results.empty();
}

WString YouTubeResultLine(const YouTubeResult& result)
{
    WString line = result.title;
    if (!result.channel.empty()) line += TEXT(" - ") + result.channel;
    if (!result.duration.empty()) line += TEXT(" [") + result.duration + TEXT("]");
    return line;
}
