// The directory searches: request URLs, headers and fall-backs, which stations of an
// answer are kept, and the country list loaded on its own thread.
#include "online/radio/radio_search.h"
#include "online/endpoints.h"
#include "online/radio/radio_http.h"
#include "online/radio/text_scan.h"
#include <atomic>

namespace {

// This header is sent with both iHeartRadio search requests.
const WCHAR kJsonAccept[] = TEXT("Accept: application/json\r\n");

// Skips leading spaces and \t through \r, reads an optional sign, then reads digits until the
// first non-digit. For example, " 128kbps" gives 128. Values are capped at 2147483647 (so
// "-99999999999" gives -2147483647), and text with no digits gives 0.
int WideToInt(const WString& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if ((n = n * 10 + (text[i] - '0')) > 0x7fffffffLL) n = 0x7fffffffLL;
    return static_cast<int>(negative ? -n : n);
}

// Country list state: 0 never loaded, 1 a load runs, 2 loaded (whatever its outcome).
std::atomic<int> g_countryState{0};
// The dialog to tell when the load ends. StopCountryListener clears it, or the loading thread
// takes it.
std::atomic<HWND> g_countryListener{nullptr};
// Only the loading thread writes this list, before it sets the state to 2. Readers check
// CountriesLoaded first.
std::vector<WString> g_radioCountries;

}  // namespace

WString RadioBrowserSearchUrl(const WString& name, const WString& country)
{
    // Asks for at most 100 stations and hides broken ones.
    WString url = EndpointUrl(Endpoint::RadioBrowser, TEXT("/json/stations/search?limit=100&hidebroken=true"));
    if (!name.empty()) url += TEXT("&name=") + UrlEncodeQuery(name);
    if (!country.empty()) {
        url += TEXT("&country=") + UrlEncodeQuery(country);
        // A search by country alone is ordered by click count, highest first.
        if (name.empty()) url += TEXT("&order=clickcount&reverse=true");
    }
    return url;
}

bool ReadRadioBrowserStations(const WString& body, std::vector<RadioSearchResult>& results)
{
    results.clear();
    TextSpan span;
    // Each JSON object found in the answer is read as one station, starting at the end of the one
    // before.
    for (size_t from = 0; NextJsonObject(body, from, span); from = span.end) {
        WString object = body.substr(span.start, span.end - span.start);
        RadioSearchResult r;
        r.name = JsonGetString(object, TEXT("name"));
        r.streamUrl = JsonGetString(object, TEXT("url_resolved"));
        // url_resolved is preferred, and url is used only when it is missing or empty.
        if (r.streamUrl.empty()) r.streamUrl = JsonGetString(object, TEXT("url"));
        r.location = JsonGetString(object, TEXT("country"));
        r.codec = JsonGetString(object, TEXT("codec"));
        r.bitrateKbps = JsonGetInt(object, TEXT("bitrate"));
        r.source = RadioBrowser;
        // A station without a name or a stream URL is dropped. The function returns true only when
        // at least one is kept.
        if (!r.name.empty() && !r.streamUrl.empty()) results.push_back(r);
    }
    return !results.empty();
}

bool SearchRadioBrowserStations(const WString& name, const WString& country, std::vector<RadioSearchResult>& results)
{
    results.clear();
    WString body = HttpGetText(RadioBrowserSearchUrl(name, country));
    return !body.empty() && ReadRadioBrowserStations(body, results);
}

bool ReadTuneInStations(const WString& body, std::vector<RadioSearchResult>& results)
{
    results.clear();
    const WString open = TEXT("<outline"), selfClose = TEXT("/>"), close = TEXT("</outline>");
    // The "/>" found is kept while it is still at or after the current element. It is searched for
    // again only once the scan passes it, so the body is not searched anew from every element.
    // Once no "/>" remains, the npos is kept.
    size_t nextSelfClose = 0;   // cached: the next "/>" at or after the search position
    bool selfCloseSeen = false;
    for (size_t from = 0;;) {
        size_t at = body.find(open, from);
        if (at == WString::npos) break;
        if (!selfCloseSeen || (nextSelfClose != WString::npos && nextSelfClose < at)) {
            nextSelfClose = body.find(selfClose, at);
            selfCloseSeen = true;
        }
        size_t end = nextSelfClose;
        // With no "/>" left, the element ends at the next "</outline>", and the scan stops when
        // neither is found.
        if (end == WString::npos) end = body.find(close, at);
        if (end == WString::npos) break;
        WString element = body.substr(at, end + 2 - at);
        from = end + 1;
        // Only elements marked type="audio" become stations.
        if (element.size() <= 11 || element.find(TEXT("type=\"audio\"")) == WString::npos) continue;
        RadioSearchResult r;
        r.name = XmlGetAttribute(element, TEXT("text"));
        r.streamUrl = XmlGetAttribute(element, TEXT("URL"));
        r.location = XmlGetAttribute(element, TEXT("subtext"));
        WString bitrate = XmlGetAttribute(element, TEXT("bitrate"));
        // A missing bitrate gives 0, which the results list leaves out.
        r.bitrateKbps = bitrate.empty() ? 0 : WideToInt(bitrate);
        r.source = TuneIn;
        ReplaceChained(r.name, TEXT("&amp;"), '&');   // so "&amp;amp;" becomes "&"
        ReplaceChained(r.name, TEXT("&apos;"), '\'');
        ReplaceChained(r.name, TEXT("&quot;"), '"');
        if (!r.name.empty() && !r.streamUrl.empty()) results.push_back(r);
    }
    return !results.empty();
}

bool SearchTuneInStations(const WString& query, std::vector<RadioSearchResult>& results)
{
    results.clear();
    WString body = HttpGetText(EndpointUrl(Endpoint::TuneIn, TEXT("/Search.ashx?query=") + UrlEncodeQuery(query)));
    return !body.empty() && ReadTuneInStations(body, results);
}

bool ReadIHeartStations(const WString& body, std::vector<RadioSearchResult>& results)
{
    results.clear();
    // Two answer shapes are read: an array after "hits", or an array after "results" that follows
    // "stations". When "results" is not found, the first '[' after "stations" is used.
    const WString hits = TEXT("\"hits\""), stations = TEXT("\"stations\""), resultsKey = TEXT("\"results\"");
    size_t open = WString::npos;
    size_t hitsAt = body.find(hits);
    if (hitsAt != WString::npos) open = body.find('[', hitsAt);
    if (open == WString::npos) {
        size_t stationsAt = body.find(stations);
        if (stationsAt != WString::npos) {
            size_t resultsAt = body.find(resultsKey, stationsAt);
            open = body.find('[', resultsAt != WString::npos ? resultsAt : stationsAt);
        }
    }
    WString array;
    if (open == WString::npos || !JsonArrayAfter(body, open, array)) return false;
    TextSpan span;
    for (size_t from = 0; NextJsonObject(array, from, span); from = span.end) {
        WString object = array.substr(span.start, span.end - span.start);
        RadioSearchResult r;
        r.name = JsonGetString(object, TEXT("name"));
        if (r.name.empty()) r.name = JsonGetString(object, TEXT("description"));
        // iHeartRadio stations keep an id rather than a stream URL. A station without a name or an
        // id is dropped.
        r.stationId = JsonGetValue(object, TEXT("id"));
        r.location = JsonGetString(object, TEXT("city"));
        WString state = JsonGetString(object, TEXT("state"));
        if (!state.empty()) {
            if (!r.location.empty()) r.location += TEXT(", ");
            r.location += state;
        }
        WString callLetters = JsonGetString(object, TEXT("callLetters"));
        // The call letters are put in front unless the name already contains them. For example,
        // name "Z100" with call letters "WHTZ" becomes "WHTZ - Z100".
        if (!callLetters.empty() && r.name.find(callLetters) == WString::npos)
            r.name = callLetters + TEXT(" - ") + r.name;
        r.source = iHeartRadio;
        if (!r.name.empty() && !r.stationId.empty()) results.push_back(r);
    }
    return !results.empty();
}

bool SearchIHeartStations(const WString& query, std::vector<RadioSearchResult>& results)
{
    results.clear();
    WString q = UrlEncodeQuery(query);
    WString body = HttpGetText(
        EndpointUrl(Endpoint::IHeart, TEXT("/api/v2/content/liveStations?countryCode=US&limit=20&q=") + q), kJsonAccept);
    // When the first request fails or its answer has no "hits", a second search request is made,
    // and its answer is read instead.
    if (body.empty() || body.find(TEXT("\"hits\"")) == WString::npos)
        body = HttpGetText(
            EndpointUrl(Endpoint::IHeart, TEXT("/api/v3/search/all?keywords=") + q + TEXT("&startIndex=0&maxRows=20")),
            kJsonAccept);
    return !body.empty() && ReadIHeartStations(body, results);
}

// ---- The country list ----

bool StartCountryLoad(HWND dialog)
{
    int idle = 0;
    // Only a change from 0 to 1 starts a load, so at most one runs. A load that is running or done
    // returns false.
    if (!g_countryState.compare_exchange_strong(idle, 1)) return false;
    // The listener is stored before the thread starts, so the thread sees it when it finishes.
    g_countryListener.store(dialog);
    HANDLE thread = CreateThread(nullptr, 0, LoadCountriesThread, nullptr, 0, nullptr);
    if (!thread) {
        g_countryListener.store(nullptr);
        // When the thread cannot be created, the state goes back to 0, so a later call can try
        // again.
        g_countryState.store(0);
        return false;
    }
    // The handle is closed at once, because nothing waits on the thread.
    CloseHandle(thread);
    return true;
}

void StopCountryListener(HWND dialog)
{
    HWND expected = dialog;
    // The listener is cleared only while it is still this dialog.
    g_countryListener.compare_exchange_strong(expected, nullptr);
}

bool CountriesLoaded() { return g_countryState.load() == 2; }

const std::vector<WString>& RadioCountries() { return g_radioCountries; }

DWORD WINAPI LoadCountriesThread(void*)
{
    WString body =
        HttpGetText(EndpointUrl(Endpoint::RadioBrowser, TEXT("/json/countries?hidebroken=true&order=stationcount&reverse=true")));
    TextSpan span;
    for (size_t from = 0; NextJsonObject(body, from, span); from = span.end) {
        WString name = JsonGetString(body.substr(span.start, span.end - span.start), TEXT("name"));
        if (!name.empty()) g_radioCountries.push_back(name);
    }
    // The list is complete before anyone can see the state say so.
    g_countryState.store(2);
    // exchange takes the listener and leaves null, so at most one message is posted. IsWindow
    // skips a window that no longer exists.
    HWND listener = g_countryListener.exchange(nullptr);
    if (listener && IsWindow(listener)) PostMessageW(listener, WM_APP_COUNTRIES_LOADED, 0, 0);
    return 0;
}
