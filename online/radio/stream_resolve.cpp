// Station stream resolution: playlist bodies, the hop limit, iHeartRadio streams and
// the stream menu.
#include "online/radio/stream_resolve.h"
#include "online/endpoints.h"
#include "online/radio/radio_http.h"
#include "online/radio/text_scan.h"
#include "base/seams.h"
#include <algorithm>
#include <cstring>
#include <set>

namespace {

const WCHAR kJsonAccept[] = TEXT("Accept: application/json\r\n");
const int kMaxPlaylistFetches = 3;

struct StreamKey {
    const char* key;
    const char* label;
};
const StreamKey kIHeartStreamKeys[] = {
    {"shoutcast_stream", "Shoutcast"},   {"secure_shoutcast_stream", "Shoutcast (Secure)"},
    {"pls_stream", "PLS"},               {"hls_stream", "HLS"},
    {"stw_stream", "STW"},               {"flv_stream", "FLV"},
    {"secure_pls_stream", "PLS (Secure)"}, {"secure_hls_stream", "HLS (Secure)"},
};
const int kIHeartFirstUrlKeys = 4;   // the first four rows serve GetIHeartStreamUrl

bool EndsWith(const WString& text, const WCHAR* suffix)
{
    size_t n = lstrlenW(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

std::string LowerAscii(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string StripBlanks(const std::string& text)
{
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    return text.substr(a, b - a);
}

const int kMaxPlsEntries = 20;

// The first "fileN=" and "titleN=" of a PLS body for N from 1 to 20 (written without
// leading zeros), found anywhere in the lower-cased copy; each value runs to CR, LF or
// the end and is taken from the body itself, so that it keeps its letter case.
struct PlsValues {
    bool hasFile[kMaxPlsEntries + 1] = {}, hasTitle[kMaxPlsEntries + 1] = {};
    std::string file[kMaxPlsEntries + 1], title[kMaxPlsEntries + 1];
};

// One pass for each word, and one for the line ends of the values, taken in text order.
PlsValues ScanPls(const std::string& body, const std::string& lower)
{
    PlsValues v;
    struct Start {
        size_t at;
        std::string* value;
    };
    std::vector<Start> starts;
    for (bool isFile : {true, false}) {
        const std::string word = isFile ? "file" : "title";
        bool* has = isFile ? v.hasFile : v.hasTitle;
        std::string* values = isFile ? v.file : v.title;
        for (size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
            size_t d = at + word.size();
            int number = 0, digits = 0;
            while (d < lower.size() && digits < 3 && lower[d] >= '0' && lower[d] <= '9') {
                number = number * 10 + (lower[d++] - '0');
                ++digits;
            }
            if (digits == 0 || lower[at + word.size()] == '0' || number > kMaxPlsEntries || d >= lower.size() ||
                lower[d] != '=' || has[number])
                continue;
            has[number] = true;
            starts.push_back({d + 1, &values[number]});
        }
    }
    std::sort(starts.begin(), starts.end(), [](const Start& a, const Start& b) { return a.at < b.at; });
    size_t end = 0;
    for (const Start& start : starts) {
        if (end < start.at) end = body.find_first_of("\r\n", start.at);
        size_t stop = end == std::string::npos ? body.size() : end;
        *start.value = StripBlanks(body.substr(start.at, stop - start.at));
    }
    return v;
}

bool IsPlsBody(const std::string& lower) { return lower.size() >= 10 && lower.find("[playlist]") != std::string::npos; }

// The five XML references a link or title in an ASX or XSPF playlist may hold.
std::string DecodeXmlReferences(const std::string& text)
{
    static const struct { const char* from; char to; } kReferences[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''},
    };
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& r : kReferences) {
            size_t n = strlen(r.from);
            if (text.compare(i, n, r.from) == 0) {
                out += r.to;
                i += n;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return StripBlanks(out);
}

// The text of the first <name>...</name> in body[from, to) (found in the lower-cased copy).
std::string ElementIn(const std::string& body, const std::string& lower, size_t from, size_t to, const std::string& name)
{
    size_t open = lower.find("<" + name, from);
    if (open == std::string::npos || open >= to) return std::string();
    size_t start = lower.find('>', open);
    size_t close = lower.find("</" + name, start == std::string::npos ? open : start);
    if (start == std::string::npos || close == std::string::npos || close > to) return std::string();
    return DecodeXmlReferences(body.substr(start + 1, close - start - 1));
}

// The value of the attribute `name` of the first <tag ...> in body[from, to), quoted either way.
std::string AttributeIn(const std::string& body, const std::string& lower, size_t from, size_t to,
                        const std::string& tag, const std::string& name)
{
    size_t open = lower.find("<" + tag, from);
    if (open == std::string::npos || open >= to) return std::string();
    size_t end = lower.find('>', open);
    if (end == std::string::npos || end > to) return std::string();
    size_t at = lower.find(name + "=", open);
    if (at == std::string::npos || at > end || at + name.size() + 1 >= end) return std::string();
    char quote = body[at + name.size() + 1];
    if (quote != '"' && quote != '\'') return std::string();
    size_t start = at + name.size() + 2, close = body.find(quote, start);
    if (close == std::string::npos || close > end) return std::string();
    return DecodeXmlReferences(body.substr(start, close - start));
}

// The entries of an ASX playlist (<entry> with <ref href=...>, element names in any case) or
// of an XSPF one (<track> with <location>), each with its title; none for other bodies.
std::vector<std::pair<std::string, std::string>> XmlPlaylistEntries(const std::string& body, const std::string& lower)
{
    std::vector<std::pair<std::string, std::string>> entries;
    bool asx = lower.find("<asx") != std::string::npos;
    bool xspf = !asx && lower.find("<playlist") != std::string::npos && lower.find("<track") != std::string::npos;
    if (!asx && !xspf) return entries;
    const std::string item = asx ? "<entry" : "<track", close = asx ? "</entry" : "</track";
    for (size_t at = lower.find(item); at != std::string::npos && entries.size() < kMaxPlsEntries;
         at = lower.find(item, at + 1)) {
        // The element itself, not a longer name (<trackList>, <entryref>).
        char next = at + item.size() < lower.size() ? lower[at + item.size()] : '>';
        if (next != '>' && next != ' ' && next != '\t' && next != '\r' && next != '\n') continue;
        size_t end = lower.find(close, at);
        if (end == std::string::npos) end = lower.size();
        std::string url = asx ? AttributeIn(body, lower, at, end, "ref", "href") : ElementIn(body, lower, at, end, "location");
        if (!url.empty()) entries.emplace_back(url, ElementIn(body, lower, at, end, "title"));
    }
    return entries;
}

// Calls `line` with each line (ending at LF) stripped of leading spaces and tabs and
// trailing spaces, tabs and CRs; empty lines are skipped. Stops when it returns false.
template <typename F>
void ForEachLine(const std::string& body, F line)
{
    for (size_t start = 0; start < body.size();) {
        size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        size_t a = start, b = end;
        while (a < b && (body[a] == ' ' || body[a] == '\t')) ++a;
        while (b > a && (body[b - 1] == ' ' || body[b - 1] == '\t' || body[b - 1] == '\r')) --b;
        start = end + 1;
        if (a < b && !line(body.substr(a, b - a))) return;
    }
}

std::string NumberText(int n) { return std::to_string(n); }

WString StreamLabel(int n) { return Utf8ToWide("Stream " + NumberText(n)); }

// The part of an iHeartRadio station answer from its "streams" key on; empty when absent.
WString IHeartStreamsText(const WString& stationId)
{
    if (!IsSafeStationId(stationId)) return WString();
    WString body = HttpGetText(EndpointUrl(Endpoint::IHeart, TEXT("/api/v2/content/liveStations/") + stationId),
                               kJsonAccept);
    size_t at = body.find(TEXT("\"streams\""));
    if (body.size() < 9 || at == WString::npos) return WString();
    return body.substr(at);
}

}  // namespace

bool IsPlaylistUrl(const WString& url)
{
    WString lower = url;
    for (WCHAR& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<WCHAR>(c - 'A' + 'a');
    size_t query = lower.find('?');
    if (query != WString::npos) lower.resize(query);
    for (const WCHAR* extension : {TEXT(".m3u"), TEXT(".pls"), TEXT(".m3u8"), TEXT(".asx"), TEXT(".wax"), TEXT(".wvx"),
                                   TEXT(".xspf")})
        if (lower.size() > static_cast<size_t>(lstrlenW(extension)) && EndsWith(lower, extension)) return true;
    return false;
}

WString ExtractFirstStreamUrl(const std::string& body)
{
    std::string lower = LowerAscii(body);
    if (IsPlsBody(lower)) {
        PlsValues pls = ScanPls(body, lower);
        if (!pls.file[1].empty()) return Utf8ToWide(pls.file[1]);
    }
    for (const auto& entry : XmlPlaylistEntries(body, lower))
        if (entry.first.compare(0, 4, "http") == 0) return Utf8ToWide(entry.first);
    WString found;
    ForEachLine(body, [&](const std::string& line) {
        if (line[0] == '#' || line.size() < 4 || line.compare(0, 4, "http") != 0) return true;
        found = Utf8ToWide(line);
        return false;
    });
    return found;
}

std::vector<StationStream> ParsePlaylistEntries(const std::string& body)
{
    std::vector<StationStream> entries;
    std::string lower = LowerAscii(body);
    if (IsPlsBody(lower)) {
        PlsValues pls = ScanPls(body, lower);
        for (int n = 1; n <= kMaxPlsEntries; ++n) {
            if (pls.file[n].empty()) continue;
            bool titled = !pls.title[n].empty();
            entries.push_back({Utf8ToWide(pls.file[n]), titled ? Utf8ToWide(pls.title[n]) : StreamLabel(n)});
        }
        if (!entries.empty()) return entries;
    }
    std::vector<std::pair<std::string, std::string>> xml = XmlPlaylistEntries(body, lower);
    for (size_t i = 0; i < xml.size(); ++i) {
        if (xml[i].first.compare(0, 4, "http") != 0) continue;
        entries.push_back({Utf8ToWide(xml[i].first),
                           xml[i].second.empty() ? StreamLabel(static_cast<int>(i) + 1) : Utf8ToWide(xml[i].second)});
    }
    if (!xml.empty()) return entries;
    int n = 1;
    std::string pendingTitle;
    ForEachLine(body, [&](const std::string& line) {
        if (line.size() >= 8 && line.compare(0, 8, "#EXTINF:") == 0) {
            size_t comma = line.find(',');
            if (comma != std::string::npos && comma + 1 < line.size()) pendingTitle = line.substr(comma + 1);
            return true;
        }
        if (line[0] == '#' || line.size() < 4) return true;
        if (line.compare(0, 4, "http") == 0) {
            entries.push_back({Utf8ToWide(line), pendingTitle.empty() ? StreamLabel(n) : Utf8ToWide(pendingTitle)});
            pendingTitle.clear();
            ++n;
        }
        return true;
    });
    return entries;
}

// An HLS playlist (its lines tagged #EXT-X-) lists the segments of one stream, which the
// audio engine fetches in turn: it is the stream itself, not a list of stations.
static bool IsHlsPlaylist(const WString& body) { return body.find(TEXT("#EXT-X-")) != WString::npos; }

WString ResolvePlaylistUrl(const WString& url)
{
    WString current = url;
    for (int fetch = 0; fetch < kMaxPlaylistFetches; ++fetch) {
        WString body = HttpGetText(current);
        if (body.empty()) return WString();
        if (IsHlsPlaylist(body)) return current;
        WString first = ExtractFirstStreamUrl(WideToUtf8(body));
        // An entry such as file:// or a local path is never followed or played.
        if (first.empty() || !IsHttpUrl(first)) return WString();
        if (!IsPlaylistUrl(first)) return first;
        current = first;
    }
    return current;
}

WString ResolveStationLink(const WString& url, bool& unplayable, bool* givenUp)
{
    unplayable = false;
    if (givenUp) *givenUp = false;
    if (!IsHttpUrl(url)) return url;
    bool cancelled = false;
    std::string start = HttpGetStart(url, 256 * 1024, &cancelled);
    if (cancelled) {
        if (givenUp) *givenUp = true;
        return WString();
    }
    std::string lower = LowerAscii(start);
    bool playlist = IsPlsBody(lower) || !XmlPlaylistEntries(start, lower).empty() || lower.find("<asx") != std::string::npos ||
                    (lower.find("<playlist") != std::string::npos && lower.find("xspf") != std::string::npos) ||
                    lower.compare(lower.find_first_not_of(" \t\r\n\xef\xbb\xbf") == std::string::npos
                                      ? 0 : lower.find_first_not_of(" \t\r\n\xef\xbb\xbf"), 4, "http") == 0 ||
                    lower.find("#extm3u") != std::string::npos;
    // Not a playlist (a stream, or no answer: the player says why), or HLS, which is the stream.
    if (!playlist || lower.find("#ext-x-") != std::string::npos) return url;
    WString first = ExtractFirstStreamUrl(start);
    if (first.empty() || !IsHttpUrl(first)) {
        unplayable = true;
        return WString();
    }
    if (IsPlaylistUrl(first)) {
        WString inner = ResolvePlaylistUrl(first);
        if (!inner.empty()) first = inner;
    }
    return first;
}

std::vector<StationStream> FetchPlaylistEntries(const WString& url)
{
    WString body = HttpGetText(url);
    if (body.empty()) return {};
    if (IsHlsPlaylist(body)) return {StationStream{url, TEXT("Stream")}};
    std::vector<StationStream> entries = ParsePlaylistEntries(WideToUtf8(body));
    if (entries.size() == 1 && IsPlaylistUrl(entries[0].url)) {
        WString inner = HttpGetText(entries[0].url);
        if (!inner.empty()) {
            std::vector<StationStream> innerEntries = ParsePlaylistEntries(WideToUtf8(inner));
            if (!innerEntries.empty()) entries = innerEntries;
        }
    }
    std::vector<StationStream> kept;
    std::set<WString> seen;   // a list of many entries costs a lookup each, not a pass over the kept ones
    for (const StationStream& e : entries) {
        if (!IsHttpUrl(e.url) || IsPlaylistUrl(e.url)) continue;
        if (seen.insert(e.url).second) kept.push_back(e);
    }
    return kept;
}

bool IsSafeStationId(const WString& stationId)
{
    if (stationId.empty() || stationId.size() > 64) return false;
    for (WCHAR c : stationId)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

WString GetIHeartStreamUrl(const WString& stationId)
{
    WString text = IHeartStreamsText(stationId);
    if (text.empty()) return WString();
    for (int i = 0; i < kIHeartFirstUrlKeys; ++i) {
        WString value = JsonGetString(text, Utf8ToWide(kIHeartStreamKeys[i].key));
        if (!value.empty() && IsHttpUrl(value)) return value;
    }
    return WString();
}

std::vector<StationStream> GetIHeartStreams(const WString& stationId)
{
    std::vector<StationStream> streams;
    WString text = IHeartStreamsText(stationId);
    if (text.empty()) return streams;
    for (const StreamKey& row : kIHeartStreamKeys) {
        WString value = JsonGetString(text, Utf8ToWide(row.key));
        if (value.empty() || !IsHttpUrl(value)) continue;
        bool seen = false;
        for (const StationStream& s : streams) seen = seen || s.url == value;
        if (!seen) streams.push_back({value, Utf8ToWide(row.label)});
    }
    return streams;
}

WString ResolveStationUrl(const RadioSearchResult& result)
{
    WString url;
    if (result.source == TuneIn) url = ResolvePlaylistUrl(result.streamUrl);
    else if (result.source == iHeartRadio) url = GetIHeartStreamUrl(result.stationId);
    else url = result.streamUrl;
    if (!url.empty() && IsPlaylistUrl(url)) {
        WString r = ResolvePlaylistUrl(url);
        if (!r.empty()) url = r;
    }
    return IsHttpUrl(url) ? url : WString();
}

std::vector<StationStream> GetStationStreams(const RadioSearchResult& result)
{
    std::vector<StationStream> streams;
    if (result.source == TuneIn) streams = FetchPlaylistEntries(result.streamUrl);
    else if (result.source == iHeartRadio) streams = GetIHeartStreams(result.stationId);
    else if (!result.streamUrl.empty()) streams.push_back({result.streamUrl, TEXT("Stream")});
    std::vector<StationStream> kept;
    for (StationStream s : streams) {
        if (IsPlaylistUrl(s.url)) {
            WString r = ResolvePlaylistUrl(s.url);
            if (!r.empty()) s.url = r;
        }
        if (IsHttpUrl(s.url)) kept.push_back(s);
    }
    return kept;
}

WString ChooseStreamMenu(HWND owner, const std::vector<StationStream>& streams)
{
    if (streams.empty()) return WString();
    if (streams.size() == 1) return streams[0].url;
    HMENU menu = CreatePopupMenu();
    if (!menu) return streams[0].url;
    for (size_t i = 0; i < streams.size(); ++i)
        AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(i + 1), streams[i].label.c_str());
    POINT at = {0, 0};
    GetCursorPos(&at);
    // A popup menu is dismissed at once when its owner is not the foreground window.
    if (owner) SetForegroundWindow(owner);
    // The dialog loop translated the key that asked for the menu before it reached us,
    // so its character waits in the queue; the menu would take that Enter as its own
    // and close with nothing chosen. What was typed before the menu was shown is not
    // meant for it.
    MSG typed;
    while (PeekMessageW(&typed, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE)) {
    }
    // Its owner is told of the menu's loop (no TPM_NONOTIFY), so that a screen reader
    // reads the menu as it opens and each stream as the arrows reach it.
    int chosen = static_cast<int>(TrackPopupMenuChoice(menu, TPM_RETURNCMD, at.x, at.y, owner));
    DestroyMenu(menu);
    if (chosen >= 1 && static_cast<size_t>(chosen) <= streams.size()) return streams[chosen - 1].url;
    return WString();
}
