// Every HTTP client of the program against a server that misbehaves (tests/fault_server.py):
// a refused port, a reset or an early close mid-body, error statuses with bodies the client
// would accept, redirect loops, an untrusted certificate, stalls and a trickle. Each must fail
// (never succeed on part of an answer) within its time-out, and leave no file behind.
#include "gtest_win.h"
#include "fault_server.h"
#include "unit/support/temp_tree.h"
#include "update_fixtures.h"
#include "base/settings.h"
#include "native_process.h"
#include "platform/audio/core/bass.h"
#include "playback/player.h"
#include "playback/tempo/tempo_processor.h"
#include "online/download_transfer.h"
#include "online/http_client.h"
#include "online/podcasts/podcast_feed.h"
#include "online/podcasts/podcast_http.h"
#include "online/radio/radio_http.h"
#include "online/radio/radio_search.h"
#include "online/radio/stream_resolve.h"
#include "online/youtube/youtube_search.h"
#include "updates/release_check.h"
#include "updates/update_http.h"
#include <algorithm>
#include <functional>
#include "win_thread.h"
#include "source_path.h"

namespace {

WString W(const std::string& s) { return Utf8ToWide(s); }
std::string U(const WString& s) { return WideToUtf8(s); }

bool Exists(const WString& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void SetEnv(const char* name, const std::string& value)
{
    SetEnvironmentVariableW(W(name).c_str(), value.empty() ? nullptr : W(value).c_str());
}

std::string Fixture(const std::string& name)
{
    return ReadAll(TestsPath("fixtures/podcasts/" + name));
}

std::string Pattern(size_t size)
{
    std::string out(size, 0);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 7) & 0xff);
    return out;
}

const char kReleasePath[] = "/repos/tallowquince/Quorvelline/releases";

// What a client made of one request: whether it succeeded, the text the user is given
// about it (empty when the client has none of its own), and files left where they must not be.
struct Outcome {
    bool ok = false;
    std::string said;
    std::vector<WString> leftovers;
};

// Where a fault is reached: a path on the plain port, the same on the TLS port, or the
// refusing port.
enum class Port { Plain, Tls, Refused };

struct Fault {
    const char* name;
    Port port;
    const char* path;   // "%s" stands for the body's name
};

const Fault kFastFaults[] = {
    {"refused", Port::Refused, "/ok/%s"},
    {"reset mid-body", Port::Plain, "/reset/%s?after=-40"},
    {"closed before the announced length", Port::Plain, "/short/%s?after=-40"},
    {"500 with the body", Port::Plain, "/status/%s?code=500"},
    {"404 with the body", Port::Plain, "/status/%s?code=404"},
    {"503 with the body", Port::Plain, "/status/%s?code=503"},
    {"redirect loop by path", Port::Plain, "/loop/%s"},
    {"redirect loop by absolute URL", Port::Plain, "/loop/%s?absolute=1"},
    // Another scheme is never fetched, nor taken for a path on the same host (where this
    // server would answer it with the body).
    {"redirect to a file URL", Port::Plain, "/redirect/%s?to=file:///etc/passwd"},
    {"redirect to an ftp URL", Port::Plain, "/redirect/%s?to=ftp://127.0.0.1/x"},
    {"untrusted certificate", Port::Tls, "/ok/%s"},
};

class NetworkFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Running());
        server.Put("radio.json", R"([{"name":"Jazz","url":"http://s/j","country":"France","bitrate":96},)"
                                 R"({"name":"Blues","url":"http://s/b","country":"France","bitrate":128}])" +
                                     std::string(600, ' '));
        server.Put("feed.xml", Fixture("feed_mixed.xml"));
        server.Put("episode.mp3", Pattern(300000));
        server.Put("station.pls", "[playlist]\nNumberOfEntries=1\nFile1=http://127.0.0.1:9/live.mp3\n" +
                                      std::string(600, '\n'));
        server.Put("youtube.json", R"({"items": [)"
                                   R"({"id": {"videoId": "api1"}, "snippet": {"title": "Api One", "channelTitle": "C"}},)"
                                   R"({"id": {"videoId": "api2"}, "snippet": {"title": "Api Two", "channelTitle": "C"}}]})" +
                                       std::string(600, ' '));
        server.Put("releases.json",
                   FixtureList({FixtureRelease("v99.0.0", "", {{"q-win64.zip", "https://dl.example/q.zip", ""}})}) +
                       std::string(600, ' '));
        server.Put("asset.zip", Pattern(200000));
    }
    void TearDown() override
    {
        for (const char* name : {"RADIOBROWSER", "YOUTUBE_API", "GITHUB_API", "GITHUB_WEB"})
            SetEnv((std::string("QUORVELLINE_ENDPOINT_") + name).c_str(), "");
    }
    std::string BaseOf(Port port) const
    {
        return port == Port::Tls ? server.TlsBase() : port == Port::Refused ? server.RefusedBase() : server.Base();
    }
    static std::string PathOf(const char* pattern, const std::string& body)
    {
        char path[256];
        snprintf(path, sizeof path, pattern, body.c_str());
        return path;
    }

    // One client: the body it is served and how it is run against a base URL and a path
    // (the clients with a fixed path on an endpoint get the fault through the server's
    // default instead).
    struct Call {
        FaultServer* server;   // the one whose default fault an endpoint client meets
        std::string base, path;
        int tag;               // keeps the files of calls made at once apart
    };
    struct Client {
        const char* name;
        const char* body;
        bool endpoint;   // reached through an endpoint row (one at a time per row)
        std::function<Outcome(NetworkFaults&, const Call&)> run;
    };
    Outcome Run(const Client& client, const std::string& base, const std::string& path, int tag = 0)
    {
        return client.run(*this, Call{&server, base, path, tag});
    }
    std::vector<Client> Clients();

    FaultServer server;
    TempTree tree;
};

std::vector<NetworkFaults::Client> NetworkFaults::Clients()
{
    return {
        {"shared HTTP client", "radio.json", false,
         [](NetworkFaults&, const Call& call) {
             HttpBody body;
             Outcome o;
             o.ok = HttpGetBody(W(call.base + call.path), nullptr, WString(), WString(), HttpLimits(), body) &&
                    body.status >= 200 && body.status <= 299;
             return o;
         }},
        {"radio search", "radio.json", true,
         [](NetworkFaults& t, const Call& call) {
             SetEnv("QUORVELLINE_ENDPOINT_RADIOBROWSER", call.base);
             call.server->SetFault(call.path);
             std::vector<RadioSearchResult> results;
             Outcome o;
             o.ok = SearchRadioBrowserStations(TEXT("jazz"), TEXT(""), results);
             if (!o.ok && !results.empty()) o.said = "results kept after a failure";
             return o;
         }},
        {"radio station playlist", "station.pls", false,
         [](NetworkFaults&, const Call& call) {
             Outcome o;
             o.ok = !ResolvePlaylistUrl(W(call.base + call.path)).empty();
             return o;
         }},
        {"radio station streams", "station.pls", false,
         [](NetworkFaults&, const Call& call) {
             Outcome o;
             o.ok = !FetchPlaylistEntries(W(call.base + call.path)).empty();
             return o;
         }},
        {"podcast feed", "feed.xml", false,
         [](NetworkFaults&, const Call& call) {
             WString title;
             std::vector<PodcastEpisode> episodes;
             FeedFetchDiagnostics d;
             Outcome o;
             o.ok = FetchPodcastFeed(W(call.base + call.path), title, episodes, WString(), WString(), &d);
             if (!o.ok) o.said = U(BuildFeedFailureReport(W(call.base + call.path), d));
             return o;
         }},
        {"episode download", "episode.mp3", false,
         [](NetworkFaults& t, const Call& call) {
             std::atomic<bool> cancel(false);
             t.tree.Folder("episodes");
             WString target = t.tree.Path("episodes\\Episode " + std::to_string(call.tag) + ".mp3");
             Outcome o;
             o.ok = TransferToFile(W(call.base + call.path), target, cancel);
             if (!o.ok && Exists(target)) o.leftovers.push_back(target);
             if (Exists(PartialPathOf(target))) o.leftovers.push_back(PartialPathOf(target));
             return o;
         }},
        {"YouTube search", "youtube.json", true,
         [](NetworkFaults& t, const Call& call) {
             SetEnv("QUORVELLINE_ENDPOINT_YOUTUBE_API", call.base);
             call.server->SetFault(call.path);
             std::vector<YouTubeResult> results;
             WString token;
             Outcome o;
             o.ok = YouTubeApiSearch(TEXT("rock"), TEXT("key"), results, token, WString());
             return o;
         }},
        {"release check", "releases.json", true,
         [](NetworkFaults& t, const Call& call) {
             SetEnv("QUORVELLINE_ENDPOINT_GITHUB_API", call.base);
             call.server->SetFault(call.path);
             UpdateCheckResult r = CheckForUpdate();
             Outcome o;
             o.ok = r.errorMessage.empty();
             o.said = r.errorMessage;
             return o;
         }},
        {"update download", "asset.zip", false,
         [](NetworkFaults& t, const Call& call) {
             SetEnv("QUORVELLINE_ENDPOINT_GITHUB_WEB", t.server.Base());
             UpdateHttpRequest request;
             request.url = W(call.base + call.path);
             WString target = t.tree.Path("Quorvelline-update-" + std::to_string(call.tag) + ".zip");
             std::string digest;
             Outcome o;
             o.ok = UpdateHttpDownload(request, target, nullptr, digest) == DownloadOutcome::Saved;
             if (!o.ok && Exists(target)) o.leftovers.push_back(target);
             return o;
         }},
    };
}

// Each client, given the intact answer, succeeds: so a failure below is the fault's doing.
TEST_F(NetworkFaults, EveryClientTakesTheIntactAnswer)
{
    for (const Client& c : Clients()) {
        Outcome o = Run(c, server.Base(), PathOf("/ok/%s", c.body));
        EXPECT_TRUE(o.ok) << c.name << ": " << o.said;
    }
}

TEST_F(NetworkFaults, EveryFastFaultFailsEveryClientQuicklyAndLeavesNothing)
{
    for (const Client& c : Clients()) {
        for (const Fault& f : kFastFaults) {
            SCOPED_TRACE(std::string(c.name) + " / " + f.name);
            DWORD started = GetTickCount();
            Outcome o = Run(c, BaseOf(f.port), PathOf(f.path, c.body));
            DWORD took = GetTickCount() - started;
            EXPECT_FALSE(o.ok) << o.said;
            EXPECT_TRUE(o.leftovers.empty()) << U(o.leftovers.empty() ? WString() : o.leftovers[0]);
            EXPECT_LT(took, 8000u);
        }
    }
}

// A body sent in chunks, whole and cut off before its terminating chunk (at the end of a
// chunk, inside one): every client takes the whole one, and none takes the cut one or
// leaves a file of it. The update clients are not among them: they make requests of their
// own, over https only, where the library's end of a body is all there is to go by.
TEST_F(NetworkFaults, AChunkedBodyCutBeforeItsLastChunkFailsEveryClient)
{
    const struct {
        const char* name;
        const char* path;
        bool whole;
    } cases[] = {
        {"whole, in chunks of 4096", "/chunked/%s", true},
        {"whole, in chunks of 100", "/chunked/%s?size=100", true},
        {"cut at the end of a chunk", "/chunked/%s?size=100&after=200", false},
        {"cut inside a chunk", "/chunked/%s?size=100&after=250", false},
        {"cut 40 bytes before the end", "/chunked/%s?after=-40", false},
    };
    for (const Client& c : Clients()) {
        std::string name = c.name;
        if (name == "release check" || name == "update download") continue;
        int tag = 0;
        for (const auto& k : cases) {
            SCOPED_TRACE(name + " / " + k.name);
            Outcome o = Run(c, server.Base(), PathOf(k.path, c.body), ++tag);
            EXPECT_EQ(o.ok, k.whole) << o.said;
            EXPECT_TRUE(o.leftovers.empty()) << U(o.leftovers.empty() ? WString() : o.leftovers[0]);
        }
    }
    // The shared client keeps what came and says the connection ended before the answer
    // was complete, as for a body short of its announced length.
    HttpBody body;
    EXPECT_FALSE(HttpGetBody(W(server.Url("/chunked/episode.mp3?size=1000&after=50000")), nullptr, WString(),
                             WString(), HttpLimits(), body));
    EXPECT_EQ(body.error, 12031u);
    EXPECT_EQ(body.bytes, Pattern(300000).substr(0, 50000));
    EXPECT_TRUE(HttpGetBody(W(server.Url("/chunked/episode.mp3?size=1000")), nullptr, WString(), WString(),
                            HttpLimits(), body));
    EXPECT_EQ(body.bytes, Pattern(300000));
}

// What the client reads itself over plain http, beside the framing: the user name and
// password sent when a server asks for Basic among its schemes (and only then), and the
// "ICY 200 OK" of old stream servers taken as an answer.
TEST_F(NetworkFaults, PlainHttpAnswersWithCredentialsAndOldStatusLines)
{
    const struct {
        const char* name;
        const char* user;
        const char* password;
        DWORD status;
    } cases[] = {
        {"the right pair", "ann", "s3cr\xc3\xa9t", 200},
        {"a wrong password", "ann", "nope", 401},
        {"none", "", "", 401},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpBody body;
        bool whole = HttpGetBody(W(server.Url("/auth/radio.json?user=ann&pass=s3cr%C3%A9t")), nullptr, W(c.user),
                                 W(c.password), HttpLimits(), body);
        EXPECT_TRUE(whole);
        EXPECT_EQ(body.status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(body.bytes.substr(0, 12), "[{\"name\":\"Ja");
        }
    }
    std::vector<std::string> lines = server.RequestLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("/auth/") != std::string::npos; }),
              5);   // asked again only where a pair was given
    HttpBody body;
    EXPECT_TRUE(HttpGetBody(W(server.Url("/icy/episode.mp3")), nullptr, WString(), WString(), HttpLimits(), body));
    EXPECT_EQ(body.status, 200u);
    EXPECT_EQ(body.bytes, Pattern(300000));
}

// A server that answers slowly or not at all, against the limits a caller sets: the
// shared client's time-out for each read and for the whole answer, and the update text's.
TEST_F(NetworkFaults, SlowAnswersEndWithinTheLimitsTheCallerSets)
{
    struct Case {
        const char* name;
        std::string path;
        DWORD within;   // the limit that must end it
    } cases[] = {
        {"nothing at all", "/silent", 1000},
        {"headers, then nothing", "/stall/radio.json?after=0", 1000},
        {"part of the body, then nothing", "/stall/radio.json?after=300", 1000},
        {"a byte every 100 ms", "/trickle/radio.json?every=100", 3000},
    };
    HttpLimits limits;
    limits.connectTimeoutMs = 1000;
    limits.receiveTimeoutMs = 1000;
    limits.totalTimeoutMs = 3000;
    SetEnv("QUORVELLINE_ENDPOINT_GITHUB_WEB", server.Base());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD started = GetTickCount();
        HttpBody body;
        EXPECT_FALSE(HttpGetBody(W(server.Url(c.path)), nullptr, WString(), WString(), limits, body));
        EXPECT_TRUE(body.bytes.empty() || body.error != 0);
        DWORD took = GetTickCount() - started;
        EXPECT_GE(took, c.within - 100);
        EXPECT_LT(took, c.within + 2500);

        UpdateHttpRequest request;
        request.url = W(server.Url(c.path));
        request.receiveTimeoutMs = 1000;
        request.textTimeoutMs = 3000;
        std::string text;
        started = GetTickCount();
        EXPECT_FALSE(UpdateHttpGetText(request, 1 << 20, text));
        EXPECT_TRUE(text.empty());
        took = GetTickCount() - started;
        EXPECT_GE(took, c.within - 100);
        EXPECT_LT(took, c.within + 2500);
    }
}

// The largest size the system lets a TCP socket's buffer grow to ("tcp_rmem" or
// "tcp_wmem", the third of its numbers), 0 when it cannot be read.
long long LargestSocketBuffer(const std::string& which)
{
    std::string numbers = ReadAll("/proc/sys/net/ipv4/" + which);
    long long low = 0, initial = 0, most = 0;
    return sscanf(numbers.c_str(), "%lld %lld %lld", &low, &initial, &most) == 3 ? most : 0;
}

// An answer far past a client's bound (a gigabyte announced and sent as fast as it is
// taken): the client gives up at its bound and closes the connection, so the server gets
// to send little more than the bound, however much it had to give. All clients at once.
TEST_F(NetworkFaults, AHugeAnswerEndsTheTransferAtTheBound)
{
    // Past the bound the client reads, the server can still hand the kernel as much as
    // both ends' socket buffers hold: its send buffer and the client's receive buffer,
    // which grow up to the system's limits (32 MB for the receive side on some machines).
    const long long kGigabyte = 1000LL * 1000 * 1000,
                    kSlack = (std::max)(4LL << 20, LargestSocketBuffer("tcp_rmem") + LargestSocketBuffer("tcp_wmem"));
    SetEnv("QUORVELLINE_ENDPOINT_GITHUB_API", server.Base());
    server.SetFault("/huge/releases?bytes=" + std::to_string(kGigabyte));
    struct Case {
        const char* name;
        long long bound;
        std::function<bool(const std::string& url)> run;
        bool ok = true;
    } cases[] = {
        {"shared", 8 << 20,
         [](const std::string& url) {
             HttpBody body;
             return HttpGetBody(W(url), nullptr, WString(), WString(), HttpLimits(), body) || !body.tooLarge;
         }},
        {"podcast", 32 << 20,
         [](const std::string& url) {
             FeedFetchDiagnostics d;
             return !HttpGet(W(url), &d).empty() || d.errorText.empty();
         }},
        {"releases", 16 << 20, [](const std::string&) { return CheckForUpdate().errorMessage.empty(); }},
        {"updatetext", 1 << 20,
         [](const std::string& url) {
             UpdateHttpRequest request;
             request.url = W(url);
             std::string text;
             return UpdateHttpGetText(request, 1 << 20, text);
         }},
    };
    std::vector<std::unique_ptr<WinThread>> threads;
    for (Case& c : cases)
        threads.emplace_back(new WinThread(
            [&] { c.ok = c.run(server.Url("/huge/" + std::string(c.name) + "?bytes=" + std::to_string(kGigabyte))); }));
    threads.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.ok);
        // The server notes what it sent once its connection has ended.
        long long sent = -1;
        for (int i = 0; i < 50 && (sent = server.SentOf(c.name)) < 0; ++i) Sleep(100);
        EXPECT_GE(sent, c.bound);
        EXPECT_LT(sent, c.bound + kSlack);
    }
}

// With the time-outs each client sets for itself, all at once: a server that never answers
// and one that stops part-way through the body. Each fails, within its own time-out.
TEST_F(NetworkFaults, EveryClientGivesUpOnAStalledServerWithinItsOwnTimeOut)
{
    FaultServer other;
    ASSERT_TRUE(other.Running());
    struct Limit {
        const char* client;
        DWORD ms;
    } limits[] = {
        {"shared HTTP client", 15000}, {"radio search", 15000}, {"radio station playlist", 15000},
        {"radio station streams", 15000},
        {"podcast feed", 30000},       {"episode download", 60000}, {"YouTube search", 15000},
        {"release check", 30000},      {"update download", 30000},
    };
    // Two servers, because a client on an endpoint takes its server's one default fault:
    // that client's two calls run one after the other, all other calls at once.
    server.SetFault("/silent");
    other.SetFault(PathOf("/stall/%s?after=-40", "radio.json"));
    struct Result {
        std::string what;
        DWORD limit = 0, took = 0;
        Outcome outcome;
    };
    std::vector<Client> clients = Clients();
    std::vector<Result> results(clients.size() * 2);
    std::vector<std::unique_ptr<WinThread>> threads;
    auto call = [&](size_t client, bool stalled, FaultServer& at) {
        const Client& c = clients[client];
        Result& r = results[client * 2 + (stalled ? 1 : 0)];
        for (const Limit& l : limits)
            if (std::string(l.client) == c.name) r.limit = l.ms;
        r.what = std::string(c.name) + (stalled ? " / stalled mid-body" : " / never answering");
        std::string path = stalled ? PathOf("/stall/%s?after=-40", c.body) : "/silent";
        DWORD started = GetTickCount();
        r.outcome = c.run(*this, Call{&at, at.Base(), path, static_cast<int>(client * 2 + stalled)});
        r.took = GetTickCount() - started;
    };
    for (size_t i = 0; i < clients.size(); ++i) {
        if (clients[i].endpoint) {
            threads.emplace_back(new WinThread([&, i] {
                call(i, false, server);
                call(i, true, other);
            }));
        } else {
            threads.emplace_back(new WinThread([&, i] { call(i, false, server); }));
            threads.emplace_back(new WinThread([&, i] { call(i, true, other); }));
        }
    }
    threads.clear();
    for (const Result& r : results) {
        SCOPED_TRACE(r.what);
        ASSERT_NE(r.limit, 0u);
        EXPECT_FALSE(r.outcome.ok) << r.outcome.said;
        EXPECT_TRUE(r.outcome.leftovers.empty());
        // Not before the time-out (it was the server's silence that ended it), nor long after.
        EXPECT_GE(r.took + 200, r.limit);
        EXPECT_LT(r.took, r.limit + 5000);
    }
}

// The stream player: each fault gives the library's reason that the player's box shows,
// and the player's four ways of opening a URL together wait no longer than one time-out.
TEST_F(NetworkFaults, TheStreamPlayerNamesEachFaultWithinOneTimeOut)
{
    char dir[] = "/tmp/qfault-tone-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string tone = std::string(dir) + "/tone.mp3";
    ASSERT_EQ(RunNative({"sox", "-n", "-r", "44100", "-c", "2", tone, "synth", "3", "sine", "441"}), 0);
    server.Put("tone.mp3", ReadAll(tone));
    std::string addon = std::string(dir) + "/bass_aac.dll";
    FILE* f = fopen(addon.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("QUORVELLINE-ADDON bass_aac.dll\n", f);
    fclose(f);
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    HPLUGIN aac = BASS_PluginLoad(addon.c_str(), 0);
    RunNative({"rm", "-rf", dir});
    ASSERT_NE(aac, 0u) << BASS_ErrorGetCode();
    DWORD saved = BASS_GetConfig(BASS_CONFIG_NET_TIMEOUT);
    BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 1500);
    g_settings.iniPath = tree.Path("test.ini");
    g_player.playlist.clear();
    struct Case {
        const char* name;
        std::string url;
        int error;
    } cases[] = {
        {"refused", server.RefusedBase() + "/ok/tone.mp3", BASS_ERROR_FILEOPEN},
        {"404 with the body", server.Url("/status/tone.mp3?code=404"), BASS_ERROR_FILEOPEN},
        {"500 with the body", server.Url("/status/tone.mp3?code=500"), BASS_ERROR_FILEOPEN},
        {"redirect loop", server.Url("/loop/tone.mp3"), BASS_ERROR_FILEOPEN},
        {"untrusted certificate", server.TlsBase() + "/ok/tone.mp3", BASS_ERROR_FILEOPEN},
        {"nothing at all", server.Url("/silent"), BASS_ERROR_TIMEOUT},
        {"headers, then nothing", server.Url("/stall/tone.mp3?after=0"), BASS_ERROR_TIMEOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD started = GetTickCount();
        HSTREAM h = BASS_StreamCreateURL(c.url.c_str(), 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, nullptr, nullptr);
        EXPECT_EQ(h, 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), c.error);
        EXPECT_LT(GetTickCount() - started, 1500u + 2500u);
        // With the AAC add-on enabled, as the program has it, there are four ways.
        started = GetTickCount();
        EXPECT_FALSE(OpenAndPlayUrl(W(c.url), true));
        EXPECT_LT(GetTickCount() - started, 1500u + 1200u);
        EXPECT_EQ(g_player.outputStream, 0u);
    }
    // Cut short, the stream plays what came and then ends; it does not wait for the rest.
    for (const char* path : {"/reset/tone.mp3?after=20000", "/short/tone.mp3?after=20000"}) {
        SCOPED_TRACE(path);
        HSTREAM h = BASS_StreamCreateURL(server.Url(path).c_str(), 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, nullptr,
                                         nullptr);
        ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
        DWORD started = GetTickCount();
        float buffer[8192];
        while (BASS_ChannelGetData(h, buffer, sizeof buffer) != static_cast<DWORD>(-1) && GetTickCount() - started < 10000)
            ;
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
        EXPECT_LT(GetTickCount() - started, 1500u + 2500u);
        BASS_StreamFree(h);
    }
    if (g_player.outputStream) BASS_StreamFree(g_player.outputStream);
    if (g_player.sourceStream) BASS_StreamFree(g_player.sourceStream);
    g_player.outputStream = g_player.sourceStream = 0;
    DestroyTempoProcessor();
    BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, saved);
    BASS_PluginFree(aac);
    BASS_Free();
}

}  // namespace
