// The radio requests against a local server: the HTTP GET and its failures, the
// endpoints override, the three searches' exact requests, and stream resolution.
#include "gtest_win.h"
#include "online/endpoints.h"
#include "online/radio/radio_http.h"
#include "online/radio/radio_search.h"
#include "online/radio/stream_resolve.h"
#include "radio_server.h"
#include "unit/support/scan_cost.h"
#include <algorithm>
#include <memory>

namespace {

WString W(const std::string& s) { return Utf8ToWide(s); }
std::string U(const WString& s) { return WideToUtf8(s); }

// Each test gets its own local RadioServer, and SetUp points the RadioBrowser, TuneIn and iHeart
// overrides at it. The variables are process-wide and outlive the test, so a test that repoints
// one of them, as the failure test does, is reset only by the next SetUp.
class Radio : public ::testing::Test {
protected:
    // The server is checked before the overrides are set, so a test never runs with endpoints
    // pointing at a server that is not there; a failed ASSERT in SetUp stops the test body.
    void SetUp() override
    {
        ASSERT_TRUE(server.Running());
        // Each name is joined to the prefix, e.g. "QUORVELLINE_ENDPOINT_TUNEIN", and set to the
        // server's base URL.
        for (const char* name : {"RADIOBROWSER", "TUNEIN", "IHEART"})
            SetEnvironmentVariableW(W(std::string("QUORVELLINE_ENDPOINT_") + name).c_str(), W(server.Base()).c_str());
    }
    // Compares whole request lines exactly, so the order of query parameters and their encoding
    // are part of what each test checks. It sees every request recorded since the last
    // ClearRequests.
    bool Got(const std::string& line) const
    {
        std::vector<std::string> lines = server.RequestLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    RadioServer server;
};

// Runs without the fixture or a server. The override is cleared first so the first check sees the
// built-in default.
TEST(Endpoints, DefaultsAndTheOverrideOfScheme_Host_AndPort)
{
    SetEnvironmentVariableW(TEXT("QUORVELLINE_ENDPOINT_GITHUB_API"), nullptr);
    EXPECT_EQ(U(EndpointBase(Endpoint::GitHubApi)), "https://api.github.com");
    EXPECT_EQ(U(EndpointBase(Endpoint::TuneIn)).compare(0, 7, "http://"), 0);
    // Each value with the base it must yield: an accepted override keeps its scheme's case and
    // loses a trailing slash; anything else falls back to the default.
    struct Case {
        const char* value;
        const char* base;
    } cases[] = {
        {"http://127.0.0.1:8123", "http://127.0.0.1:8123"},
        {"http://127.0.0.1:8123/", "http://127.0.0.1:8123"},
        {"HTTPS://localhost", "HTTPS://localhost"},
        {"ftp://127.0.0.1", "https://api.github.com"},          // not http: ignored
        {"http://127.0.0.1/path", "https://api.github.com"},    // only scheme, host and port
        {"http://user@evil", "https://api.github.com"},
        {"http://", "https://api.github.com"},
    };
    // Each case replaces the variable before reading it, so a rejected value can only yield the
    // default, never an earlier case's base.
    for (const Case& c : cases) {
        SetEnvironmentVariableW(TEXT("QUORVELLINE_ENDPOINT_GITHUB_API"), W(c.value).c_str());
        EXPECT_EQ(U(EndpointBase(Endpoint::GitHubApi)), c.base) << c.value;
    }
    // Cleared again so later tests in this process see the default base.
    SetEnvironmentVariableW(TEXT("QUORVELLINE_ENDPOINT_GITHUB_API"), nullptr);
    // EndpointUrl appends the given path to the base, here "/x" to the default.
    EXPECT_EQ(U(EndpointUrl(Endpoint::GitHubApi, TEXT("/x"))), "https://api.github.com/x");
}

// The video service's pages are known by the row's host (a test's local server when
// the row is pointed at one) and by the service's own host names.
TEST(Endpoints, YouTubePagesOnTheRowsHostOrTheServicesOwn)
{
    struct Case {
        const char* url;
        bool page;
    } cases[] = {
        {"http://127.0.0.1:8123/watch?v=abc", true},
        {"HTTP://127.0.0.1:8123/playlist?list=PL1", true},
        {"http://127.0.0.1:8123/media/abc.m4a", false},
        {"http://127.0.0.1:8124/watch?v=abc", false},
        {"https://www.youtube.com/watch?v=abc", true},
        {"https://m.youtube.com/watch?v=abc", true},
        {"http://youtube.com/playlist?list=PL1", true},
        {"https://youtu.be/abc", true},
        {"https://youtu.be/", false},
        {"https://www.youtube.com/channel/x", false},
        {"https://notyoutube.com/watch?v=abc", false},
        {"http://radio.example/live?from=youtube.com/watch", false},
        {"ftp://www.youtube.com/watch?v=abc", false},
    };
    // Pointing the YouTube row at port 8123 makes that host and port count as the service's. In
    // the table, the same host on port 8124 is no page, and only /watch and /playlist paths are.
    SetEnvironmentVariableW(TEXT("QUORVELLINE_ENDPOINT_YOUTUBE_WEB"), TEXT("http://127.0.0.1:8123"));
    for (const Case& c : cases) EXPECT_EQ(IsYouTubePageUrl(W(c.url)), c.page) << c.url;
    // With the override gone, the local address no longer counts, while the service's own host
    // still does.
    SetEnvironmentVariableW(TEXT("QUORVELLINE_ENDPOINT_YOUTUBE_WEB"), nullptr);
    EXPECT_FALSE(IsYouTubePageUrl(W("http://127.0.0.1:8123/watch?v=abc")));
    EXPECT_TRUE(IsYouTubePageUrl(W("https://www.youtube.com/watch?v=abc")));
}

TEST_F(Radio, HttpGetGivesTheBodyOnlyForA2xxAnswerWithinItsBounds)
{
    // The lone 0xFF byte is invalid UTF-8; the check below expects it decoded as U+FFFD, bytes EF
    // BF BD.
    server.Route("/ok", "caf\xC3\xA9 \xFF end");
    server.Route("/missing", "error page", 404);
    server.Route("/error", "{\"name\":\"x\"}", 500);
    EXPECT_EQ(U(HttpGetText(W(server.Url("/ok")))), "caf\xC3\xA9 \xEF\xBF\xBD end");   // invalid byte: U+FFFD
    EXPECT_TRUE(HttpGetText(W(server.Url("/missing"))).empty());
    EXPECT_TRUE(HttpGetText(W(server.Url("/error"))).empty());
    EXPECT_TRUE(HttpGetText(W(server.Url("/big"))).empty());   // 20 MB: past the bound
    // Port 1 refuses the connection, and a name under the reserved ".invalid" domain never
    // resolves; both give an empty body instead of an error.
    EXPECT_TRUE(HttpGetText(TEXT("http://127.0.0.1:1/refused")).empty());
    EXPECT_TRUE(HttpGetText(TEXT("http://nonexistent.invalid/")).empty());
    // Cleared so the next check proves none of these four non-http targets produced any request.
    server.ClearRequests();
    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "C:\\windows\\win.ini", ""})
        EXPECT_TRUE(HttpGetText(W(url)).empty()) << url;
    EXPECT_TRUE(server.RequestLines().empty());

    // Shorter receive and total timeouts make the hanging route fail quickly; 20 s is only a
    // generous ceiling on the measured time.
    HttpLimits quick;
    quick.receiveTimeoutMs = 1000;
    quick.totalTimeoutMs = 2000;
    // The unsigned DWORD subtraction still gives the elapsed time if the tick count wraps.
    DWORD started = GetTickCount();
    EXPECT_TRUE(HttpGetTextLimited(W(server.Url("/hang")), nullptr, quick).empty());
    EXPECT_LT(GetTickCount() - started, 20000u);
    // The "/ok" body is 11 bytes, so a 5-byte limit rejects it whole and yields empty text, not
    // the first five bytes.
    quick.maxBodyBytes = 5;
    EXPECT_TRUE(HttpGetTextLimited(W(server.Url("/ok")), nullptr, quick).empty());
}

TEST_F(Radio, HttpGetSendsItsAgentAndHeaders)
{
    server.Route("/h", "x");
    HttpGetText(W(server.Url("/h")), TEXT("Accept: application/json\r\n"));
    // Requests gives whole recorded requests, where a header appears as a quoted name and value
    // pair, as the search below expects.
    std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("\"User-Agent\": \"Quorvelline/1.0\""), std::string::npos) << requests[0];
    EXPECT_NE(requests[0].find("application/json"), std::string::npos) << requests[0];
}

TEST_F(Radio, RadioBrowserRequestsByNameCountryOrBoth)
{
    // The second station has an empty name and is dropped, which is why one result is expected.
    server.Route("/json/stations/search",
                 R"([{"name":"Jazz","url":"http://s/j","country":"France","bitrate":96},{"name":"","url":"http://s/x"}])");
    std::vector<RadioSearchResult> r;
    ASSERT_TRUE(SearchRadioBrowserStations(TEXT("smooth jazz"), TEXT(""), r));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(U(r[0].name), "Jazz");
    EXPECT_TRUE(SearchRadioBrowserStations(TEXT(""), TEXT("France"), r));
    // Its result is not checked; only the request line it sends matters below.
    SearchRadioBrowserStations(W("jazz"), W("C\xC3\xB4te d'Ivoire"), r);
    // A space in the query is sent as '+'.
    EXPECT_TRUE(Got("GET /json/stations/search?limit=100&hidebroken=true&name=smooth+jazz HTTP/1.1"));
    // A country-only search adds ordering by click count, reversed; a search that also names a
    // station does not.
    EXPECT_TRUE(Got("GET /json/stations/search?limit=100&hidebroken=true&country=France&order=clickcount&reverse=true HTTP/1.1"));
    // Each UTF-8 byte of the country is percent-encoded (C3 B4 for ô), and the apostrophe becomes
    // %27.
    EXPECT_TRUE(Got("GET /json/stations/search?limit=100&hidebroken=true&name=jazz&country=C%C3%B4te+d%27Ivoire HTTP/1.1"));
}

TEST_F(Radio, TuneInAndIHeartRequestsWithTheFallBack)
{
    server.Route("/Search.ashx", R"(<opml><outline type="audio" text="Rock" URL="http://t/tune"/></opml>)");
    std::vector<RadioSearchResult> r;
    ASSERT_TRUE(SearchTuneInStations(TEXT("rock & roll"), r));
    // The '&' is encoded as %26, so it cannot split the query into a second parameter.
    EXPECT_TRUE(Got("GET /Search.ashx?query=rock+%26+roll HTTP/1.1"));

    // The first iHeartRadio answer has no "hits": the search request follows.
    server.Route("/api/v2/content/liveStations", R"({"total":0})");
    server.Route("/api/v3/search/all", R"({"stations":{"results":[{"id":7,"name":"Seven","city":"Reno"}]}})");
    ASSERT_TRUE(SearchIHeartStations(TEXT("kiss fm"), r));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(U(r[0].stationId), "7");
    EXPECT_TRUE(Got("GET /api/v2/content/liveStations?countryCode=US&limit=20&q=kiss+fm HTTP/1.1"));
    EXPECT_TRUE(Got("GET /api/v3/search/all?keywords=kiss+fm&startIndex=0&maxRows=20 HTTP/1.1"));
    // The flag keeps the answer for the last /api/v3/ request seen, which is the one search
    // request made here.
    bool jsonAccept = false;
    for (const std::string& q : server.Requests())
        if (q.find("/api/v3/") != std::string::npos) jsonAccept = q.find("application/json") != std::string::npos;
    EXPECT_TRUE(jsonAccept);

    // With "hits" in the first answer, one request only.
    server.Route("/api/v2/content/liveStations", R"({"hits":[{"id":8,"name":"Eight"}]})");
    // Cleared so the count below holds only the requests of this second search.
    server.ClearRequests();
    ASSERT_TRUE(SearchIHeartStations(TEXT("eight"), r));
    EXPECT_EQ(server.RequestLines().size(), 1u);
}

TEST_F(Radio, ErrorStatusAndRefusedConnectionFindNothing)
{
    server.Route("/json/stations/search", R"([{"name":"Jazz","url":"http://s/j"}])", 503);
    // Seeded with one entry to show a failed search leaves the vector empty, not holding an
    // earlier result.
    std::vector<RadioSearchResult> r(1);
    EXPECT_FALSE(SearchRadioBrowserStations(TEXT("jazz"), TEXT(""), r));
    EXPECT_TRUE(r.empty());
    // Set after SetUp for this test only; port 1 refuses, so the TuneIn search fails.
    SetEnvironmentVariableW(TEXT("QUORVELLINE_ENDPOINT_TUNEIN"), TEXT("http://127.0.0.1:1"));
    EXPECT_FALSE(SearchTuneInStations(TEXT("x"), r));
    SetEnvironmentVariableW(TEXT("QUORVELLINE_ENDPOINT_IHEART"), TEXT("http://127.0.0.1:1"));
    EXPECT_FALSE(SearchIHeartStations(TEXT("x"), r));
}

TEST_F(Radio, PlsAndM3uStationsResolveWithinTheHopLimit)
{
    server.Route("/a.pls", "[playlist]\nFile1=" + server.Url("/stream.mp3") + "\n");
    server.Route("/b.m3u", "#EXTM3U\n" + server.Url("/stream.mp3") + "\n");
    RadioSearchResult pls;
    pls.streamUrl = W(server.Url("/a.pls"));
    EXPECT_EQ(U(ResolveStationUrl(pls)), server.Url("/stream.mp3"));
    RadioSearchResult m3u;
    m3u.streamUrl = W(server.Url("/b.m3u"));
    EXPECT_EQ(U(ResolveStationUrl(m3u)), server.Url("/stream.mp3"));

    // hop1.pls -> hop2.m3u -> hop3.pls -> stream: three fetches reach the stream.
    server.Route("/hop1.pls", "[playlist]\nFile1=" + server.Url("/hop2.m3u") + "\n");
    // A bare URL line with no #EXTM3U header is still read as an M3U entry.
    server.Route("/hop2.m3u", server.Url("/hop3.pls") + "\n");
    server.Route("/hop3.pls", "[playlist]\nFile1=" + server.Url("/stream.mp3") + "\n");
    server.ClearRequests();
    EXPECT_EQ(U(ResolvePlaylistUrl(W(server.Url("/hop1.pls")))), server.Url("/stream.mp3"));
    EXPECT_EQ(server.RequestLines().size(), 3u);
    // One more hop: after the third fetch the URL is still a playlist.
    server.Route("/hop0.m3u", server.Url("/hop1.pls") + "\n");
    server.ClearRequests();
    // The chain is hop0, hop1, hop2 and then hop3. After three fetches the limit stops it, and the
    // result is the last URL reached, fetched or not.
    EXPECT_EQ(U(ResolvePlaylistUrl(W(server.Url("/hop0.m3u")))), server.Url("/hop3.pls"));
    EXPECT_EQ(server.RequestLines().size(), 3u);

    // Entries that are not http or https are never followed or played.
    server.Route("/local.pls", "[playlist]\nFile1=file:///etc/passwd\n");
    server.Route("/ftp.m3u", "ftp://127.0.0.1/x.mp3\n");
    RadioSearchResult bad;
    bad.streamUrl = W(server.Url("/local.pls"));
    EXPECT_EQ(U(ResolveStationUrl(bad)), server.Url("/local.pls"));   // not resolved: the list's own URL
    // For a TuneIn station the streams come from the fetched list; its only entry is ftp, so
    // nothing remains.
    bad.source = TuneIn;
    bad.streamUrl = W(server.Url("/ftp.m3u"));
    EXPECT_TRUE(GetStationStreams(bad).empty());
    bad.source = RadioBrowser;
    // A RadioBrowser station whose own URL is not http or https resolves to nothing, unlike the
    // http list URL above, which comes back unresolved.
    bad.streamUrl = TEXT("ftp://127.0.0.1/x.mp3");
    EXPECT_TRUE(ResolveStationUrl(bad).empty());
}

// An HLS playlist (tagged #EXT-X-) is the stream itself, whose segments the engine
// fetches in turn: a station naming one, directly or through a PLS, resolves to the
// playlist, never to its first segment, and a TuneIn answer that is one is its stream.
TEST_F(Radio, AnHlsPlaylistIsTheStreamAndNotItsFirstSegment)
{
    std::string hls = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:4.0,\n" +
                      server.Url("/seg0.ts") + "\n#EXTINF:4.0,\n" + server.Url("/seg1.ts") + "\n";
    server.Route("/live.m3u8", hls);
    server.Route("/station.pls", "[playlist]\nFile1=" + server.Url("/live.m3u8") + "\n");
    // The TuneIn route answers with the same HLS body, so the answer itself is taken as the one
    // stream.
    server.Route("/tune", hls);
    RadioSearchResult direct;
    direct.streamUrl = W(server.Url("/live.m3u8"));
    EXPECT_EQ(U(ResolveStationUrl(direct)), server.Url("/live.m3u8"));
    RadioSearchResult throughPls;
    throughPls.streamUrl = W(server.Url("/station.pls"));
    EXPECT_EQ(U(ResolveStationUrl(throughPls)), server.Url("/live.m3u8"));
    // Resolving the HLS playlist directly returns its own URL without descending to a segment.
    EXPECT_EQ(U(ResolvePlaylistUrl(W(server.Url("/live.m3u8")))), server.Url("/live.m3u8"));
    RadioSearchResult tune;
    tune.source = TuneIn;
    tune.streamUrl = W(server.Url("/tune"));
    std::vector<StationStream> streams = GetStationStreams(tune);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(U(streams[0].url), server.Url("/tune"));
    // A plain M3U of stream URLs is still a list to take the first stream from.
    server.Route("/plain.m3u8", "#EXTM3U\n#EXTINF:-1,One\n" + server.Url("/stream.mp3") + "\n");
    // Without #EXT-X- tags the same extension is a plain list, and its first entry is taken.
    EXPECT_EQ(U(ResolvePlaylistUrl(W(server.Url("/plain.m3u8")))), server.Url("/stream.mp3"));
}

TEST_F(Radio, TuneInStreamsAreDeduplicatedAndPlaylistsFollowedOnce)
{
    // The answer repeats /s1, and only its first occurrence is kept.
    server.Route("/Tune.ashx", server.Url("/s1") + "\n" + server.Url("/s2") + "\n" + server.Url("/s1") + "\n");
    RadioSearchResult t;
    t.source = TuneIn;
    t.streamUrl = W(server.Url("/Tune.ashx?id=s1"));
    std::vector<StationStream> s = GetStationStreams(t);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(U(s[0].url), server.Url("/s1"));
    // Streams without a title are labelled "Stream" plus their position, counted from 1.
    EXPECT_EQ(U(s[0].label), "Stream 1");
    EXPECT_EQ(U(s[1].url), server.Url("/s2"));
    // With a single stream its URL comes back without showing a menu, so no owner window is
    // needed; an empty list gives an empty URL.
    EXPECT_EQ(U(ChooseStreamMenu(nullptr, {s[0]})), server.Url("/s1"));   // one stream: no menu
    EXPECT_TRUE(ChooseStreamMenu(nullptr, {}).empty());

    // The outer list names only inner.pls. Its entries are read, but the nested /x.m3u among them
    // is not followed, leaving the one titled entry.
    server.Route("/only.m3u", server.Url("/inner.pls") + "\n");
    server.Route("/inner.pls", "[playlist]\nFile1=" + server.Url("/in1") + "\nTitle1=Inner\nFile2=" + server.Url("/x.m3u") + "\n");
    s = FetchPlaylistEntries(W(server.Url("/only.m3u")));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(U(s[0].label), "Inner");
    server.Route("/lists.m3u", server.Url("/a.m3u") + "\n" + server.Url("/b.pls") + "\n");
    // A list made only of further playlists yields no streams, because those are not followed a
    // second level down.
    EXPECT_TRUE(FetchPlaylistEntries(W(server.Url("/lists.m3u"))).empty());
}

// A TuneIn list of many different streams (3 MB) costs a few dozen fetches of it: each
// entry is looked up among those kept, not compared with every one of them (that costs
// thousands). Over the client's own plain-http connection a fetch of it takes about 10 ms,
// and reading its 300,000 entries about twenty-five of them.
TEST_F(Radio, AListOfManyStreamsCostsAFewFetchesOfIt)
{
    std::string body;
    // Distinct numbered URLs are added until the body reaches 3 MiB, so no entry can be dropped as
    // a duplicate.
    for (int i = 0; body.size() < 3 * 1024 * 1024; ++i) body += "http://h/" + std::to_string(i) + "\n";
    server.Route("/many.m3u", body);
    WString url = W(server.Url("/many.m3u"));
    // The body arrives whole, showing 3 MiB is within the default size bound.
    ASSERT_EQ(HttpGetText(url).size(), body.size());
    // Shared so the vector outlives this test body if the timed scan is still running when the
    // measurement returns.
    auto kept = std::make_shared<std::vector<StationStream>>();
    // The cost of reading the entries is measured against plain fetches of the same URL. The third
    // argument matches the bound asserted below.
    double cost = scan_cost::CostAgainst([url] { HttpGetText(url); },
                                         [url, kept] { *kept = FetchPlaylistEntries(url); }, 80);
    ASSERT_LT(cost, 80);   // a scan left running still writes `kept`
    ASSERT_FALSE(kept->empty());
    // The last entry's number is the count minus one, so every entry was kept, in order.
    EXPECT_EQ(U(kept->back().url), "http://h/" + std::to_string(kept->size() - 1));
}

TEST_F(Radio, IHeartStreamsByKeyWithTheirLabels)
{
    // The first stream's URL as many encoders write it, every '/' escaped.
    std::string escapedSc = server.Url("/sc");
    for (size_t at = 0; (at = escapedSc.find('/', at)) != std::string::npos; at += 2) escapedSc.insert(at, "\\");
    // The streams are an escaped shoutcast URL, a secure one with the same URL once unescaped, a
    // PLS to follow, an ftp HLS entry and an empty one. Two streams are expected back.
    server.Route("/api/v2/content/liveStations/4417",
                 R"({"hits":[{"id":4417,"streams":{"shoutcast_stream":")" + escapedSc +
                     R"(","secure_shoutcast_stream":")" + server.Url("/sc") + R"(","pls_stream":")" +
                     server.Url("/st.pls") + R"(","hls_stream":"ftp://x/y","stw_stream":""}}]})");
    server.Route("/st.pls", "[playlist]\nFile1=" + server.Url("/from-pls") + "\n");
    RadioSearchResult h;
    h.source = iHeartRadio;
    h.stationId = TEXT("4417");
    std::vector<StationStream> s = GetStationStreams(h);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(U(s[0].label), "Shoutcast");
    EXPECT_EQ(U(s[0].url), server.Url("/sc"));
    EXPECT_EQ(U(s[1].label), "PLS");
    EXPECT_EQ(U(s[1].url), server.Url("/from-pls"));
    // The station resolves to its first stream, the unescaped shoutcast URL.
    EXPECT_EQ(U(ResolveStationUrl(h)), server.Url("/sc"));

    // An id that would change the request path is never sent.
    server.ClearRequests();
    h.stationId = TEXT("../../admin?x=1");
    EXPECT_TRUE(GetStationStreams(h).empty());
    EXPECT_TRUE(ResolveStationUrl(h).empty());
    // The id's slashes and query characters stop the lookup before any request is made.
    EXPECT_TRUE(server.RequestLines().empty());
}

TEST_F(Radio, CountryListLoadsOnceOnItsThreadAndTellsOnlyALiveListener)
{
    server.Route("/json/countries",
                 R"([{"name":"Germany","stationcount":9},{"name":""},{"name":"France"},{"name":"C\u00f4te d\u0027Ivoire"}])");
    // A listener that is gone before the load ends is not posted to.
    HWND gone = CreateWindowExW(0, TEXT("STATIC"), TEXT(""), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(StartCountryLoad(gone));
    EXPECT_FALSE(StartCountryLoad(gone));   // never two loads
    // The listener is withdrawn before the window is destroyed, so the loading thread has no
    // handle left to post to.
    StopCountryListener(gone);
    DestroyWindow(gone);
    // Waits at most 500 × 20 ms, about 10 s, for the background load.
    for (int i = 0; i < 500 && !CountriesLoaded(); ++i) Sleep(20);
    ASSERT_TRUE(CountriesLoaded());
    std::vector<std::string> names;
    for (const WString& n : RadioCountries()) names.push_back(U(n));
    EXPECT_EQ(names, (std::vector<std::string>{"Germany", "France", "C\xC3\xB4te d'Ivoire"}));
    EXPECT_TRUE(Got("GET /json/countries?hidebroken=true&order=stationcount&reverse=true HTTP/1.1"));
    // Once the list has loaded, a new load is refused even for a null listener.
    EXPECT_FALSE(StartCountryLoad(nullptr));   // once per run
    // A single request over the whole test shows that the refused starts fetched nothing.
    EXPECT_EQ(server.RequestLines().size(), 1u);
}

}  // namespace
