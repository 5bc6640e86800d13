// YouTube without the network: the output reader and key scanner, id and file-name
// rules, the argument vectors yt-dlp receives (logged by the stand-in), the paging of
// searches, the Data API against a local server, one download of an id at a time (by
// Debian's yt-dlp from a local server), and long runs that complete.
#include "gtest_win.h"
#include "ytdlp_standin.h"
#include "native_process.h"
#include "radio_server.h"
#include "watch_links.h"
#include "win_thread.h"
#include "unit/support/wait_until.h"
#include "base/paths.h"
#include "platform/paths.h"
#include "base/settings.h"
#include "online/youtube/youtube.h"
#include "online/youtube/youtube_cache.h"
#include "online/youtube/youtube_download.h"
#include "online/youtube/youtube_search.h"
#include "online/youtube/ytdlp_runner.h"
#include "base/messages.h"
#include <set>

namespace {

std::string U8(const WString& w) { return WideToUtf8(w); }
WString W(const std::string& s) { return Utf8ToWide(s); }

TEST(YouTubeReader, ScannerRules)
{
    struct Case {
        const char* text;
        const char* key;
        const char* value;
    } cases[] = {
        {R"({"title": "Say \"hi\" now"})", "title", "Say \"hi\" now"},
        {R"({"title": "one\ntwo"})", "title", "one two"},
        {R"({"title": "caf\u00e9 \u00C9t\u00e9"})", "title", "caf\xc3\xa9 \xc3\x89t\xc3\xa9"},
        {R"({"title": "Emoji \ud83c\udfb5 song \u2014 x"})", "title", "Emoji \xf0\x9f\x8e\xb5 song \xe2\x80\x94 x"},
        {R"({"title": "half \ud83c then \udfb5 \u12"})", "title", "half \xef\xbf\xbd then \xef\xbf\xbd \\u12"},
        {R"({"title": "a\/b \\", "id": "x"})", "title", "a/b \\"},
        {R"({"title": "nul\u0000end \x"})", "title", "nul end \\x"},
        {R"({"title": "runs to the end)", "title", "runs to the end"},
        {R"({"channel_id": "UC1", "channel": "Real"})", "channel", "Real"},
        {R"({"fulltitle": "Full", "channelTitle": "C"})", "title", ""},
        {R"({"duration": 212.0, "id": "x"})", "duration", ""},
        {R"({"a": {"id": "deep"}, "id": "top"})", "id", "deep"},
        {R"({"title": "a\\n b \t c"})", "title", "a\\n b   c"},
    };
    for (const Case& c : cases) EXPECT_EQ(U8(JsonFindString(W(c.text), W(c.key).c_str())), c.value) << c.text;
    // A title made of escapes is read in one pass: 200,000 of them are no hang.
    std::string many;
    for (int i = 0; i < 100000; ++i) many += "\\n\\\"";
    WString value = JsonFindString(W("{\"title\": \"" + many + "\"}"), u"title");
    ASSERT_EQ(value.size(), 200000u);
    EXPECT_EQ(U8(value.substr(0, 4)), " \" \"");
}

TEST(YouTubeReader, ResultLines)
{
    std::string output =
        "WARNING: something\r\n"
        "{\"id\": \"aaa\", \"title\": \"First\", \"channel\": \"Chan\", \"duration_string\": \"3:32\"}\r\n"
        " {\"id\": \"blank\", \"title\": \"Leading blank\"}\n"
        "{\"id\": \"\", \"video_id\": \"\", \"display_id\": \"ccc\", \"fulltitle\": \"Fallbacks\", \"uploader\": \"Up\"}\n"
        "{\"title\": \"No id at all\"}\n"
        "{\"id\": \"a\\\\b\", \"title\": \"Backslash id\"}\n"
        "{\"id\": \"" + std::string(65, 'x') + "\", \"title\": \"Too long\"}\n"
        "{\"id\": \"ddd\", \"title\": \"" + std::string(5000, 't') + "\"}\n"
        "\n{\"id\": \"eee\", \"title\": \"Last\"}";
    std::vector<YouTubeResult> results = {{TEXT("kept"), TEXT("Kept"), {}, {}}};
    ReadYouTubeResultLines(W(output), results);
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(U8(results[0].videoId), "kept");
    EXPECT_EQ(U8(YouTubeResultLine(results[1])), "First - Chan [3:32]");
    EXPECT_EQ(U8(YouTubeResultLine(results[2])), "Fallbacks - Up");
    EXPECT_EQ(results[3].title.size(), 5000u);
    EXPECT_EQ(U8(YouTubeResultLine(results[4])), "Last");
}

// A Data API answer of many ids without snippets (a broken or hostile server's, up to
// the 8 MB the client reads) is read in one pass: each id's snippet is looked for
// before the next id only. Scanning to the end for each once took hours.
TEST(YouTubeReader, ApiAnswerOfManyIdsWithoutSnippets)
{
    std::string body = R"({"nextPageToken": "T", "items": [)";
    for (int i = 0; i < 200000; ++i) body += R"({"videoId": "x"},)";
    body += R"({"id": {"videoId": "last"}, "snippet": {"title": "Kept", "channelTitle": "Ch"}}]})";
    std::vector<YouTubeResult> results;
    WString token;
    EXPECT_TRUE(ReadYouTubeApiAnswer(W(body), results, token));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(U8(results[0].videoId), "last");
    EXPECT_EQ(U8(YouTubeResultLine(results[0])), "Kept - Ch");
    EXPECT_EQ(U8(token), "T");
}

TEST(YouTubeIds, LinksAndIdRules)
{
    struct Case {
        const char* text;
        const char* id;
        bool playlist, channel;
    } cases[] = {
        {"https://www.youtube.com/watch?v=abc_DEF-12&list=PL9x#t", "PL9x", true, false},
        {"https://www.youtube.com/@handle/videos", "handle", false, true},
        {"https://www.youtube.com/channel/UCxyz?x=1", "UCxyz", false, true},
        {"https://youtu.be/Qx9-_a?t=30", "Qx9-_a", false, false},
        {"https://www.youtube.com/watch?v=ab\\c", "", false, false},
        {"https://www.youtube.com/watch?v=ab.c", "", false, false},
        {"https://www.youtube.com/watch?list=a\"b", "", true, false},
        {"just some words", "", false, false},
    };
    for (const Case& c : cases) {
        WString id;
        bool playlist = true, channel = true;
        bool found = ParseYouTubeUrl(W(c.text), id, playlist, channel);
        EXPECT_EQ(U8(id), c.id) << c.text;
        EXPECT_EQ(found, *c.id != 0) << c.text;
        EXPECT_EQ(playlist, c.playlist) << c.text;
        EXPECT_EQ(channel, c.channel) << c.text;
    }
    EXPECT_TRUE(IsSafeYouTubeId(W(std::string(64, 'a'))));
    EXPECT_FALSE(IsSafeYouTubeId(W(std::string(65, 'a'))));
    EXPECT_FALSE(IsSafeYouTubeId(TEXT("")));
    EXPECT_EQ(U8(BuildWatchUrl(TEXT("../x"))), "");
    EXPECT_EQ(U8(UrlEncode(W("a b é~-._/&"))), "a%20b%20%C3%A9~-._%2F%26");
}

TEST(YouTubeDownloadNames, TitlesBecomeSafeFileNames)
{
    struct Case {
        std::string title, name;
    } cases[] = {
        {"AC/DC", "AC DC"},
        {"Live: Paris", "Live  Paris"},
        {"Why?", "Why"},
        {" \"*?| ", "video"},
        {"100% Pure", "100% Pure"},
        {"a\tb\x01" "c", "abc"},
        {"CON", "_CON"},
        {"nul.txt", "_nul.txt"},
        {"Com3", "_Com3"},
        {"COM10", "COM10"},
        {std::string(200, 'x'), std::string(150, 'x')},
    };
    for (const Case& c : cases) EXPECT_EQ(U8(SanitizeYouTubeFileName(W(c.title))), c.name) << c.title;
    // A lone surrogate half is replaced; a pair cut at 150 is not split.
    WString lone = TEXT("a");
    lone += static_cast<WCHAR>(0xD83D);
    lone += TEXT("b");
    EXPECT_EQ(SanitizeYouTubeFileName(lone), WString(TEXT("a")) + static_cast<WCHAR>(0xFFFD) + TEXT("b"));
    WString pairs(149, 'x');
    pairs += W("😀");
    EXPECT_EQ(SanitizeYouTubeFileName(pairs), WString(149, 'x'));
}

// Runs through the bridge to the stand-in, which logs each run's arguments.
class StandinRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/qyoutube-XXXXXX";
        ASSERT_TRUE(mkdtemp(folder));
        dir = folder;
        log = dir + "/args.log";
        SetEnv("QUORVELLINE_YTDLP", StandinScript());
        SetEnv("YTDLP_STANDIN_LOG", log);
        SetYtdlpPath(BridgeBesideTests());
        g_settings.youTubeApiKey.clear();
        YouTubeState() = YouTubeSearchState();
        ClearYouTubeCache();
    }
    void TearDown() override
    {
        for (const char* v : {"YTDLP_STANDIN_LOG", "YTDLP_STANDIN_RESULTS", "YTDLP_STANDIN_MODE", "YTDLP_STANDIN_PLAYLIST",
                              "YTDLP_STANDIN_PAUSE", "YTDLP_STANDIN_SEARCH_PAUSE", "YTDLP_STANDIN_VERSION_DELAY", "QUORVELLINE_YTDLP",
                              "QUORVELLINE_ENDPOINT_YOUTUBE_API", "QUORVELLINE_ENDPOINT_YOUTUBE_WEB"})
            SetEnv(v, "");
        ClearYouTubeCache();
        RunNative({"rm", "-rf", dir});
    }
    // Fixture lines for ids v0 .. v(n-1).
    void Results(int n)
    {
        std::string lines;
        for (int i = 0; i < n; ++i)
            lines += "{\"id\": \"v" + std::to_string(i) + "\", \"title\": \"Video " + std::to_string(i) + "\"}\n";
        FILE* f = fopen((dir + "/results.jsonl").c_str(), "wb");
        fwrite(lines.data(), 1, lines.size(), f);
        fclose(f);
        SetEnv("YTDLP_STANDIN_RESULTS", dir + "/results.jsonl");
    }
    std::vector<std::string> Runs() { return StandinLog(log); }
    std::string dir, log;
};

TEST_F(StandinRuns, ArgumentVectorsOfEveryUse)
{
    Results(3);
    std::vector<YouTubeResult> found;
    ASSERT_TRUE(YtdlpSearch(W("a \"b\" & c|d\\"), found, 50));
    EXPECT_EQ(found.size(), 3u);
    WString token;
    YtdlpListPlaylist(TEXT("PLx_1"), found, token);
    WString folder = TEXT("C:\\Cache 100%");
    SetEnv("YTDLP_STANDIN_MODE", "argv");   // the watch links lead to the internet
    RunYtdlp(YtdlpCacheArguments(folder, TEXT("vid-1")));
    RunYtdlp(YtdlpRefreshArguments(folder, TEXT("vid-1")));
    RunYtdlp(YtdlpDownloadArguments(TEXT("C:\\Down\\50% off"), TEXT("vid-1")));
    SetEnv("YTDLP_STANDIN_MODE", "");
    std::vector<std::string> runs = Runs();
    // The templates reach the native tool as Unix paths under the prefix's drive C:.
    std::string c = ToUnixPath(TEXT("C:\\"));
    if (!c.empty() && c.back() == '/') c.pop_back();
    ASSERT_FALSE(c.empty());
    ASSERT_EQ(runs.size(), 5u);
    const std::string audio = R"("-f", "bestaudio[ext=m4a]/bestaudio[acodec=aac]/140", "--no-playlist", "--no-progress", "--no-warnings", "--quiet", )";
    EXPECT_EQ(runs[0], R"(["--flat-playlist", "--dump-json", "ytsearch50:a b  cd\\"])");
    EXPECT_EQ(runs[1], R"(["--flat-playlist", "--dump-json", "https://www.youtube.com/playlist?list=PLx_1"])");
    EXPECT_EQ(runs[2], "[" + audio + R"("--embed-chapters", "-o", ")" + c + R"(/Cache 100%%/yt-vid-1.%(ext)s", "https://www.youtube.com/watch?v=vid-1"])");
    EXPECT_EQ(runs[3], "[" + audio + R"("--embed-chapters", "--no-overwrites", "-o", ")" + c + R"(/Cache 100%%/yt-vid-1.refresh.%(ext)s", "https://www.youtube.com/watch?v=vid-1"])");
    EXPECT_EQ(runs[4], "[" + audio + R"("--no-overwrites", "--embed-chapters", "-o", ")" + c + R"(/Down/50%% off.%(ext)s", "https://www.youtube.com/watch?v=vid-1"])");
}

TEST_F(StandinRuns, YtdlpPagingOffersMoreOnlyForFullPagesAndKeepsNewIds)
{
    Results(49);
    std::vector<YouTubeResult> results;
    WString token;
    ASSERT_TRUE(YouTubeSearch(TEXT("q"), results, token, WString()));
    EXPECT_EQ(results.size(), 49u);
    EXPECT_EQ(U8(token), "");

    Results(120);
    YouTubeState().lastQuery = TEXT("q");
    ASSERT_TRUE(YouTubeSearch(TEXT("q"), YouTubeState().results, YouTubeState().nextPageToken, WString()));
    EXPECT_EQ(YouTubeState().results.size(), 50u);
    EXPECT_EQ(U8(YouTubeState().nextPageToken), "ytdlp");
    std::vector<YouTubeResult> more;
    ASSERT_TRUE(YouTubeSearch(TEXT("q"), more, token, TEXT("ytdlp")));
    ASSERT_EQ(more.size(), 50u);
    EXPECT_EQ(U8(more.front().videoId), "v50");
    EXPECT_EQ(U8(token), "ytdlp");
    EXPECT_NE(Runs().back().find("ytsearch100:q"), std::string::npos);

    // A page with nothing new ends the paging.
    Results(50);
    ASSERT_TRUE(YouTubeSearch(TEXT("q"), more, token, TEXT("ytdlp")));
    EXPECT_TRUE(more.empty());
    EXPECT_EQ(U8(token), "");
}

// A window that hands the background page to the dialog's handler, as the dialog does.
LRESULT CALLBACK LoadMoreWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP_YOUTUBE_MORE) {
        DeliverLoadMore(window, reinterpret_cast<LoadMoreJob*>(lParam));
        SetWindowLongPtrW(window, GWLP_USERDATA, 1);
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The background load-more (the caret on the last line) and the Load More button at the
// same time fetch the next page once: it is listed once, and no second search runs.
TEST_F(StandinRuns, OneLoadMoreAtATime)
{
    Results(150);
    YouTubeSearchState& state = YouTubeState();
    state.lastQuery = TEXT("q");
    ASSERT_TRUE(YouTubeSearch(TEXT("q"), state.results, state.nextPageToken, WString()));
    ASSERT_EQ(state.results.size(), 50u);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = LoadMoreWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = TEXT("QuorvellineLoadMoreTest");
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, TEXT(""), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                                  nullptr);
    ASSERT_TRUE(window);
    SetEnv("YTDLP_STANDIN_SEARCH_PAUSE", "2");
    StartLoadMoreThread(window, 49);
    YouTubeLoadMore(window);   // pressed while the background page is coming
    ULONGLONG until = GetTickCount64() + 30000;
    while (!GetWindowLongPtrW(window, GWLP_USERDATA) && GetTickCount64() < until) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(20);
    }
    EXPECT_TRUE(GetWindowLongPtrW(window, GWLP_USERDATA));
    EXPECT_FALSE(YouTubeLoadMoreBusy().load());
    DestroyWindow(window);
    std::set<std::string> ids;
    for (const YouTubeResult& r : state.results) ids.insert(U8(r.videoId));
    EXPECT_EQ(state.results.size(), 100u);
    EXPECT_EQ(ids.size(), state.results.size());
    int pages = 0;
    for (const std::string& run : Runs())
        if (run.find("ytsearch100:q") != std::string::npos) ++pages;
    EXPECT_EQ(pages, 1);
}

TEST_F(StandinRuns, DataApiSearchAndItsFallBack)
{
    RadioServer server;
    ASSERT_TRUE(server.Running());
    server.Route("/youtube/v3/search",
                 R"({"nextPageToken": "CDIQAA", "items": [)"
                 R"({"id": {"kind": "v", "videoId": "api1"}, "snippet": {"title": "Api One", "channelTitle": "Ch"}},)"
                 R"({"id": {"videoId": "api2"}, "snippet": {"description": "no title"}},)"
                 R"({"id": {"videoId": "api3"}, "snippet": {"title": "Api Three"}}]})");
    SetEnv("QUORVELLINE_ENDPOINT_YOUTUBE_API", server.Base());
    g_settings.youTubeApiKey = TEXT("k+y&=1");
    std::vector<YouTubeResult> results;
    WString token;
    ASSERT_TRUE(YouTubeSearch(W("rock é"), results, token, WString()));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(U8(YouTubeResultLine(results[0])), "Api One - Ch");
    EXPECT_EQ(U8(results[1].videoId), "api3");
    EXPECT_EQ(U8(token), "CDIQAA");
    ASSERT_TRUE(YouTubeSearch(W("rock é"), results, token, token));
    std::vector<std::string> lines = server.RequestLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "GET /youtube/v3/search?part=snippet&type=video&maxResults=25&q=rock%20%C3%A9&key=k%2By%26%3D1 HTTP/1.1");
    EXPECT_NE(lines[1].find("&pageToken=CDIQAA"), std::string::npos);
    EXPECT_TRUE(Runs().empty());

    // The service unreachable: the first page comes from yt-dlp, a later one fails.
    SetEnv("QUORVELLINE_ENDPOINT_YOUTUBE_API", "http://127.0.0.1:1");
    Results(2);
    ASSERT_TRUE(YouTubeSearch(TEXT("rock"), results, token, WString()));
    EXPECT_EQ(results.size(), 2u);
    EXPECT_FALSE(YouTubeSearch(TEXT("rock"), results, token, TEXT("CDIQAA")));
    std::vector<std::string> runs = Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].find("k+y"), std::string::npos);
}

// Two cache downloads of one id: one yt-dlp run (the real tool, from a server slow
// enough that the second caller comes while the first runs), the other takes its file.
TEST_F(StandinRuns, OneDownloadOfAnIdAtATime)
{
    RadioServer server;
    ASSERT_TRUE(server.Running());
    ServeWatchLink(server, "same1", "ID3 not really audio", 10, 1500);
    SetEnv("QUORVELLINE_ENDPOINT_YOUTUBE_WEB", server.Base());
    struct Job {
        WString path;
        bool ok = false;
        static DWORD WINAPI Run(void* self)
        {
            Job* job = static_cast<Job*>(self);
            job->ok = DownloadToCache(TEXT("same1"), job->path);
            return 0;
        }
    } jobs[2];
    HANDLE threads[2];
    threads[0] = CreateThread(nullptr, 0, Job::Run, &jobs[0], 0, nullptr);
    Sleep(100);
    threads[1] = CreateThread(nullptr, 0, Job::Run, &jobs[1], 0, nullptr);
    WaitForMultipleObjects(2, threads, TRUE, 60000);
    CloseHandle(threads[0]);
    CloseHandle(threads[1]);
    EXPECT_TRUE(jobs[0].ok);
    EXPECT_TRUE(jobs[1].ok);
    EXPECT_EQ(jobs[0].path, jobs[1].path);
    EXPECT_EQ(U8(FileNameFromPath(jobs[0].path)), "yt-same1.m4a");
    EXPECT_EQ(ReadAll(ToUnixPath(jobs[0].path)), "ID3 not really audio");
    EXPECT_EQ(Runs().size(), 1u) << "one run of the tool";
    EXPECT_TRUE(PathExists(CacheMarkerPath(TEXT("same1"))));
    EXPECT_EQ(ClearYouTubeCache(), 2);
    EXPECT_EQ(GetYouTubeCacheSize(), 0u);
}

// A cache download asked for on a thread with a window while another run of the same id
// holds it (the real tool, from a server that stops for 5 s): the thread goes on taking
// its messages meanwhile (a probe's questions are answered at once). Escape, typed to
// the window, gives the wait up at once, and the other run goes on and keeps its file;
// without Escape the wait ends with the other run and takes its file, with no run of
// its own.
TEST_F(StandinRuns, AWaitForAnotherRunOfTheIdLeavesTheWindowAnswering)
{
    RadioServer server;
    ASSERT_TRUE(server.Running());
    ServeWatchLink(server, "held1", "ID3 not really audio", 10, 5000);
    SetEnv("QUORVELLINE_ENDPOINT_YOUTUBE_WEB", server.Base());
    HWND window = CreateWindowExW(0, TEXT("STATIC"), TEXT("cache wait"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                                  200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "no Escape");
        ClearYouTubeCache();
        ASSERT_TRUE(WaitUntil(2000, [&] {
            SetForegroundWindow(window);
            return GetForegroundWindow() == window;
        }));
        size_t runsBefore = Runs().size();
        WString otherPath;
        bool otherOk = false;
        WinThread other([&] { otherOk = DownloadToCache(TEXT("held1"), otherPath); });
        // The other run has the id once the tool has started.
        ASSERT_TRUE(WaitUntil(20000, [&] { return Runs().size() > runsBefore; }));
        std::atomic<bool> stop{false};
        std::atomic<unsigned long long> longest{0}, pressedAt{0};
        std::atomic<int> answers{0};
        std::atomic<bool> probeDone{false};
        WinThread probe([&] {
            for (; !stop; Sleep(100)) {
                ULONGLONG asked = GetTickCount64();
                DWORD_PTR ignored = 0;
                SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
                longest = std::max<unsigned long long>(longest, GetTickCount64() - asked);
                ++answers;
            }
            probeDone = true;
        });
        WinThread key([&] {
            if (!escape || !WaitUntil(10000, [&] { return answers >= 5; })) return;
            INPUT inputs[2] = {};
            for (INPUT& input : inputs) {
                input.type = INPUT_KEYBOARD;
                input.ki.wVk = VK_ESCAPE;
                input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(VK_ESCAPE, MAPVK_VK_TO_VSC));
            }
            inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
            pressedAt = GetTickCount64();
            SendInput(2, inputs, sizeof(INPUT));
        });
        WString path;
        bool ok = DownloadToCache(TEXT("held1"), path);
        ULONGLONG endedAt = GetTickCount64();
        // The window's thread answers the probe's last question before it waits for it.
        stop = true;
        WaitUntil(10000, [&] {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            return probeDone.load();
        });
        probe.Join();
        key.Join();
        other.Join();
        EXPECT_LT(longest, 500u) << "the window did not answer for " << longest << " ms";
        EXPECT_GE(answers, 5);
        EXPECT_TRUE(otherOk);
        EXPECT_EQ(ReadAll(ToUnixPath(otherPath)), "ID3 not really audio");
        if (escape) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(path.empty());
            ASSERT_GT(pressedAt, 0u);
            EXPECT_LT(endedAt - pressedAt, 1000u) << "Escape took " << endedAt - pressedAt << " ms";
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(path, otherPath);
        }
        EXPECT_EQ(Runs().size(), runsBefore + 1) << "one run of the tool";
    }
    DestroyWindow(window);
}

// Long runs, side by side: a download that takes 40 s from a slow server (silent all the
// while, as the tool is with --quiet), a playlist whose second half comes 40 s after its
// first, and a version run that answers after 12 s. Each completes.
TEST_F(StandinRuns, LongRunsComplete)
{
    RadioServer server;
    ASSERT_TRUE(server.Running());
    // Ten blocks of 64 KB, 4.5 s apart (under the tool's 20 s read time-out).
    server.Redirect("/watch?v=slow1", "/bytes/slow1.m4a?size=655360&delay=4500");
    SetEnv("QUORVELLINE_ENDPOINT_YOUTUBE_WEB", server.Base());
    std::string playlist;
    for (int i = 0; i < 4; ++i) {
        if (i == 2) playlist += "--pause--\n";
        playlist += "{\"id\": \"p" + std::to_string(i) + "\", \"title\": \"Part " + std::to_string(i) + "\"}\n";
    }
    FILE* f = fopen((dir + "/playlist.jsonl").c_str(), "wb");
    fwrite(playlist.data(), 1, playlist.size(), f);
    fclose(f);
    SetEnv("YTDLP_STANDIN_PLAYLIST", dir + "/playlist.jsonl");
    SetEnv("YTDLP_STANDIN_PAUSE", "40");
    SetEnv("YTDLP_STANDIN_VERSION_DELAY", "12");

    WString saved = GetYouTubeDownloadFolder() + TEXT("\\Slow  One.m4a");
    DeleteFileW(saved.c_str());
    struct Runs {
        WString downloaded, version;
        bool downloadOk = false, started = false;
        std::vector<YouTubeResult> listed;
    } got;
    WinThread download([&] { got.downloadOk = DownloadYouTubeAudio(TEXT("slow1"), TEXT("Slow: One"), got.downloaded); });
    WinThread list([&] {
        WString token;
        YtdlpListPlaylist(TEXT("PLslow"), got.listed, token);
    });
    WinThread version([&] { got.version = ReadYtdlpVersion(BridgeBesideTests(), &got.started); });
    download.Join();
    list.Join();
    version.Join();

    EXPECT_TRUE(got.downloadOk);
    EXPECT_EQ(got.downloaded, saved);
    EXPECT_EQ(ReadAll(ToUnixPath(saved)).size(), 655360u);
    DeleteFileW(saved.c_str());
    ASSERT_EQ(got.listed.size(), 4u);
    EXPECT_EQ(U8(got.listed[3].title), "Part 3");
    EXPECT_TRUE(got.started);
    EXPECT_EQ(U8(got.version), "2099.01.02");   // without its CR LF and blanks
}

TEST(YouTubeCacheReady, OnlyTheLatestStreamStillPlaying)
{
    const WString id = TEXT("abc");
    EXPECT_TRUE(CacheReadyApplies(true, id, id, PlaybackMode::Video));
    EXPECT_FALSE(CacheReadyApplies(false, id, id, PlaybackMode::Video));       // a later play cleared it
    EXPECT_FALSE(CacheReadyApplies(true, id, TEXT("old"), PlaybackMode::Video)); // an earlier stream's download
    EXPECT_FALSE(CacheReadyApplies(true, id, id, PlaybackMode::Audio));        // the user opened other media
    EXPECT_FALSE(CacheReadyApplies(true, id, id, PlaybackMode::None));
}

}  // namespace
