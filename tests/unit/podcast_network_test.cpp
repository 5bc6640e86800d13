// The podcast requests against a local server: the GET with its diagnostics, the
// failure reports of a 404, a refused connection and a feed without playable items,
// feeds, chapter files and the directory search fetched as the dialog fetches them.
#include "gtest_win.h"
#include "online/podcasts/directory_search.h"
#include "online/podcasts/podcast_chapters.h"
#include "online/podcasts/podcast_feed.h"
#include "online/podcasts/podcast_http.h"
#include "radio_server.h"
#include <algorithm>
#include "online/http_client.h"
#include "source_path.h"

namespace {

WString W(const std::string& s) { return Utf8ToWide(s); }
std::string U(const WString& s) { return WideToUtf8(s); }

std::string Fixture(const std::string& name)
{
    return ReadAll(TestsPath("fixtures/podcasts/" + name));
}

class PodcastNet : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Running()); }
    bool Got(const std::string& line) const
    {
        std::vector<std::string> lines = server.RequestLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    RadioServer server;
};

TEST_F(PodcastNet, AnyAnswerIsReturnedWithItsStatusBytesAndPreview)
{
    std::string html = "<html><body>" + std::string(988, 'x') + "</body></html>";   // 1,002 bytes
    server.Route("/missing.xml", html, 404);
    server.Route("/latin1", "caf\xE9 ok");
    FeedFetchDiagnostics d;
    EXPECT_EQ(U(HttpGet(W(server.Url("/missing.xml")), &d)), html);
    EXPECT_EQ(d.httpStatus, 404u);
    EXPECT_EQ(d.bytesReceived, html.size());
    EXPECT_EQ(U(d.preview), html.substr(0, 400));
    EXPECT_EQ(d.networkError, 0u);

    FeedFetchDiagnostics d2;
    EXPECT_EQ(U(HttpGet(W(server.Url("/latin1")), &d2)), "caf\xC3\xA9 ok");   // not UTF-8: read as Windows-1252

    // The explicit port of the server is honoured; path and query go as written.
    server.Route("/feed", "body");
    EXPECT_EQ(U(HttpGet(W(server.Url("/feed?a=1&b=%20")), nullptr)), "body");
    EXPECT_TRUE(Got("GET /feed?a=1&b=%20 HTTP/1.1"));
}

TEST_F(PodcastNet, SchemesOtherThanLowerCaseHttpAreRefusedUnsent)
{
    server.ClearRequests();
    for (std::string url : {"HTTP://127.0.0.1:" + server.Base().substr(17) + "/feed", std::string("ftp://127.0.0.1/x"),
                            std::string("file:///etc/passwd"), std::string("127.0.0.1/x")}) {
        FeedFetchDiagnostics d;
        EXPECT_TRUE(HttpGet(W(url), &d).empty()) << url;
        EXPECT_EQ(U(d.errorText), "Unsupported URL scheme (expected http:// or https://)");
        EXPECT_EQ(d.networkError, 0u);
        EXPECT_EQ(U(BuildFeedFailureReport(W(url), d)),
                  "Feed URL:\r\n" + url + "\r\n\r\nHTTP status: (not reached)\r\n"
                  "Error: Unsupported URL scheme (expected http:// or https://)\r\nBytes received: 0\r\n"
                  "<item> tags in XML: 0\r\nEpisodes extracted (had audio URL + title): 0");
    }
    EXPECT_TRUE(server.RequestLines().empty());
}

TEST_F(PodcastNet, FailureReportsFor404RefusedAndNoPlayableItems)
{
    server.Route("/gone.xml", "<html>Not here</html>", 404);
    std::string url = server.Url("/gone.xml");
    WString title;
    std::vector<PodcastEpisode> episodes;
    FeedFetchDiagnostics d;
    EXPECT_FALSE(FetchPodcastFeed(W(url), title, episodes, WString(), WString(), &d));
    EXPECT_EQ(U(BuildFeedFailureReport(W(url), d)),
              "Feed URL:\r\n" + url + "\r\n\r\nHTTP status: 404\r\nBytes received: 21\r\n<item> tags in XML: 0\r\n"
              "Episodes extracted (had audio URL + title): 0\r\n\r\nResponse preview (first 400 chars):\r\n"
              "<html>Not here</html>");

    FeedFetchDiagnostics refused;
    EXPECT_FALSE(FetchPodcastFeed(TEXT("http://127.0.0.1:1/feed.xml"), title, episodes, WString(), WString(), &refused));
    std::string report = U(BuildFeedFailureReport(TEXT("http://127.0.0.1:1/feed.xml"), refused));
    EXPECT_NE(refused.networkError, 0u);
    // The code comes with its words, as the HTTP library words it.
    EXPECT_NE(refused.errorText, WString());
    EXPECT_EQ(report.find("Feed URL:\r\nhttp://127.0.0.1:1/feed.xml\r\n\r\nHTTP status: (not reached)\r\nNetwork error: " +
                          std::to_string(refused.networkError) + " - " + U(refused.errorText) + "\r\n"),
              0u)
        << report;
    EXPECT_NE(report.find("\r\nBytes received: 0\r\n<item> tags in XML: 0\r\nEpisodes extracted (had audio URL + title): 0"),
              std::string::npos);
    EXPECT_EQ(report.find("Response preview"), std::string::npos);

    std::string silent = "<rss><channel><title>Quiet</title><item><title>No audio</title></item>"
                         "<item><enclosure url=\"http://h/a.mp3\"/></item></channel></rss>";
    server.Route("/silent.xml", silent);
    FeedFetchDiagnostics none;
    EXPECT_FALSE(FetchPodcastFeed(W(server.Url("/silent.xml")), title, episodes, WString(), WString(), &none));
    EXPECT_EQ(U(BuildFeedFailureReport(TEXT("u"), none)),
              "Feed URL:\r\nu\r\n\r\nHTTP status: 200\r\nBytes received: " + std::to_string(silent.size()) +
                  "\r\n<item> tags in XML: 2\r\nEpisodes extracted (had audio URL + title): 0\r\n\r\n"
                  "Response preview (first 400 chars):\r\n" + silent);
}

// Every code the client can report has its words (WinHTTP's failures and the client's
// own in their numbering), none a bare number; Win32's are worded by the system.
TEST(PodcastReport, EveryErrorCodeOfTheClientHasItsText)
{
    std::vector<DWORD> codes = HttpClientErrorCodes();
    ASSERT_GE(codes.size(), 40u);
    codes.push_back(5);   // a Win32 code, worded by the system's table
    for (DWORD code : codes) {
        WString text = FormatInternetError(code);
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_EQ(U(text).find(std::to_string(code)), std::string::npos) << U(text);
        EXPECT_TRUE(text.empty() || (text.back() != '.' && text.back() != '\n')) << U(text);
    }
    EXPECT_EQ(FormatInternetError(0), WString());
    // What a failed call gives the client comes out as one of its codes: the socket
    // errors Wine passes on as WinHTTP's own, anything else as an internal error.
    struct Case {
        DWORD system, client;
    } cases[] = {
        {0, 0},         {12002, 12002}, {12175, 12175}, {10060, 12002}, {10061, 12029},
        {10054, 12031}, {11001, 12007}, {8, 12004},     {12999, 12004},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HttpClientErrorOf(c.system), c.client) << c.system;
        if (c.client) {
            EXPECT_NE(std::find(codes.begin(), codes.end(), HttpClientErrorOf(c.system)), codes.end());
        }
    }
}

// A server that takes the request and never answers: the client gives up when the
// answer does not come in time and says so in words.
TEST_F(PodcastNet, AServerThatNeverAnswersTimesOutInWords)
{
    HttpLimits limits;
    limits.connectTimeoutMs = 2000;
    limits.receiveTimeoutMs = 1000;
    limits.totalTimeoutMs = 10000;
    HttpBody body;
    ULONGLONG started = GetTickCount64();
    EXPECT_FALSE(HttpGetBody(W(server.Url("/hang")), nullptr, WString(), WString(), limits, body));
    EXPECT_LT(GetTickCount64() - started, 20000u);
    EXPECT_EQ(body.status, 0u);
    EXPECT_EQ(body.error, 12002u);
    EXPECT_NE(U(FormatInternetError(body.error)).find("timed out"), std::string::npos) << U(FormatInternetError(body.error));
}

TEST_F(PodcastNet, FeedsChaptersAndSearchesThroughTheServer)
{
    server.Route("/feed.xml", Fixture("feed_mixed.xml") + "</channel></rss>");
    server.Route("/error-feed.xml", Fixture("feed_mixed.xml"), 500);
    WString title;
    std::vector<PodcastEpisode> episodes;
    EXPECT_TRUE(FetchPodcastFeed(W(server.Url("/feed.xml")), title, episodes, WString(), WString(), nullptr));
    EXPECT_EQ(episodes.size(), 3u);
    EXPECT_EQ(U(title), "Night & Day");
    // A feed's text under an error status is not taken as the feed.
    FeedFetchDiagnostics d;
    EXPECT_FALSE(FetchPodcastFeed(W(server.Url("/error-feed.xml")), title, episodes, WString(), WString(), &d));
    EXPECT_EQ(d.httpStatus, 500u);

    server.Route("/ch.json", Fixture("chapters.json"));
    server.Route("/ch-missing.json", Fixture("chapters.json"), 404);
    std::vector<Chapter> chapters;
    EXPECT_TRUE(LoadPodcastChapters(W(server.Url("/ch.json")), chapters));
    EXPECT_EQ(chapters.size(), 4u);
    EXPECT_FALSE(LoadPodcastChapters(W(server.Url("/ch-missing.json")), chapters));
    EXPECT_FALSE(LoadPodcastChapters(TEXT("file:///tmp/ch.json"), chapters));
    EXPECT_FALSE(LoadPodcastChapters(TEXT(""), chapters));
    // Whether the request failed, or only the answer held no chapters.
    server.Route("/ch-none.json", "{\"version\": \"1.2.0\"}");
    struct Case {
        const char* path;
        bool loaded, failed;
    } cases[] = {{"/ch.json", true, false}, {"/ch-missing.json", false, true}, {"/ch-none.json", false, false},
                 {"/hang", false, true}};
    for (const Case& c : cases) {
        bool failed = !c.failed;
        ULONGLONG started = GetTickCount64();
        EXPECT_EQ(LoadPodcastChapters(W(server.Url(c.path)), chapters, &failed), c.loaded) << c.path;
        EXPECT_EQ(failed, c.failed) << c.path;
        // A server that never answers is given up on as the other text requests are.
        EXPECT_LT(GetTickCount64() - started, 25000u) << c.path;
    }

    server.Route("/search", "{\"results\":[{\"collectionName\":\"Caf\xC3\xA9 Talk\",\"artistName\":\"Ann\","
                            "\"feedUrl\":\"http://127.0.0.1/cafe.xml\"}]}");
    SetEnvironmentVariableW(TEXT("QUORVELLINE_ENDPOINT_ITUNES"), W(server.Base()).c_str());
    std::vector<ItunesPodcastResult> results;
    EXPECT_TRUE(SearchItunesPodcasts(W("caf\xC3\xA9 talk"), results));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(U(results[0].collectionName), "Caf\xC3\xA9 Talk");
    EXPECT_TRUE(Got("GET /search?term=caf%C3%A9+talk&media=podcast&limit=25 HTTP/1.1"));
    SetEnvironmentVariableW(TEXT("QUORVELLINE_ENDPOINT_ITUNES"), TEXT("http://127.0.0.1:1"));
    EXPECT_FALSE(SearchItunesPodcasts(TEXT("x"), results));
    SetEnvironmentVariableW(TEXT("QUORVELLINE_ENDPOINT_ITUNES"), nullptr);
}

}  // namespace
