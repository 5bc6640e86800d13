// A radio search and a podcast feed answered with a gigabyte or one byte every 0.2 s
// (tests/fault_server.py): the window keeps answering its status bar throughout, the
// server sends little more than the client's bound, the usual words end each request,
// and Escape gives up on a slow one without closing the dialog.
#include "gtest_win.h"
#include "e2e/support/session.h"
#include "e2e/support/dialog_controls.h"
#include "e2e/support/status_bar_reader.h"
#include "fault_server.h"

using namespace e2e;

namespace {

const int kRadio = 107, kTabs = 851, kQuery = 855;
const int kPodcasts = 940, kAddUrl = 964, kFeedUrl = 972, kViewerText = 911;
const long long kGigabyte = 1000LL * 1000 * 1000;
// What the server may send past a bound before the closed connection stops it: its
// own and the client's socket buffers.
const long long kSlack = 4 << 20;
// The longest a read of the status bar may wait for the window.
const ULONGLONG kLongestAnswerMs = 500;

// Whether `text` is said within `ms`, among the announcements since the last look.
bool Heard(PlaybackSession& s, const std::string& text, DWORD ms = 10000)
{
    ULONGLONG until = GetTickCount64() + ms;
    do {
        Texts said = s.SaidUntil(1, text);
        if (std::find(said.begin(), said.end(), text) != said.end()) return true;
    } while (GetTickCount64() < until);
    return false;
}

// The bytes the server sent for /huge/NAME, once the connection has ended.
long long SentFor(const FaultServer& server, const std::string& name)
{
    long long sent = -1;
    WaitUntil(5000, [&] { return (sent = server.SentOf(name)) >= 0; });
    return sent;
}

void RadioSearches(FaultServer& server)
{
    PlaybackSession s("slow-radio");
    s.Start({}, "2");
    ASSERT_TRUE(s.Window()) << s.State();
    server.SetFault("/huge/radio?bytes=" + std::to_string(kGigabyte));
    PostCommand(s.Window(), kRadio);
    HWND dialog = WaitForDialog(s.app->pid, "Internet Radio");
    ASSERT_TRUE(dialog);
    // Right on the tabs: the search page.
    HWND tabs = GetDlgItem(dialog, kTabs);
    ASSERT_TRUE(PressKeyIn(tabs, VK_RIGHT));
    ASSERT_TRUE(WaitUntil(5000, [&] { return SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == 1; }));
    SetControlText(dialog, kQuery, "jazz");
    {
        SCOPED_TRACE("a gigabyte");
        StatusBarWatch watch(s.Window());
        ASSERT_TRUE(PressKeyIn(GetDlgItem(dialog, kQuery), VK_RETURN));
        EXPECT_TRUE(Heard(s, "No stations found"));
        EXPECT_LT(watch.Stop(), kLongestAnswerMs);
        long long sent = SentFor(server, "radio");
        EXPECT_GE(sent, 8 << 20);
        EXPECT_LT(sent, (8 << 20) + kSlack);
    }
    {
        SCOPED_TRACE("a byte every 0.2 s");
        server.Put("stations.json", R"([{"name":"S","url":"http://a/s"}])");
        server.SetFault("/trickle/stations.json?every=200");
        StatusBarWatch watch(s.Window());
        ASSERT_TRUE(PressKeyIn(GetDlgItem(dialog, kQuery), VK_RETURN));
        EXPECT_TRUE(Heard(s, "Found 1 stations", 30000));
        EXPECT_LT(watch.Stop(), kLongestAnswerMs);
        EXPECT_GE(watch.Reads(), 30);
    }
    {
        SCOPED_TRACE("Escape during a slow answer");
        server.Put("endless.json", std::string(5000, ' '));
        server.SetFault("/trickle/endless.json?every=200");
        ASSERT_TRUE(PressKeyIn(GetDlgItem(dialog, kQuery), VK_RETURN));
        EXPECT_TRUE(Heard(s, "Searching"));
        ULONGLONG pressed = GetTickCount64();
        ASSERT_TRUE(PressKeyOn(dialog, VK_ESCAPE));
        EXPECT_TRUE(Heard(s, "No stations found"));
        EXPECT_LT(GetTickCount64() - pressed, 3000u);
        // The Escape ended the wait, not the dialog; the next one closes it.
        EXPECT_TRUE(IsWindow(dialog));
        ASSERT_TRUE(PressKeyOn(dialog, VK_ESCAPE));
        EXPECT_TRUE(WaitGone(dialog));
    }
}

void PodcastFeeds(FaultServer& server)
{
    PlaybackSession s("slow-podcast");
    s.Start({}, "2");
    ASSERT_TRUE(s.Window()) << s.State();
    PostCommand(s.Window(), kPodcasts);
    HWND dialog = WaitForDialog(s.app->pid, "Podcasts");
    ASSERT_TRUE(dialog);
    // The Add Podcast box is filled and closed; the feed is then fetched while the
    // status bar is read (the box's own opening is not the request's doing).
    auto addFeed = [&](const std::string& url) {
        PostMessageW(dialog, WM_COMMAND, kAddUrl, 0);
        HWND add = WaitForDialog(s.app->pid, "Add Podcast");
        EXPECT_TRUE(add);
        SetControlText(add, kFeedUrl, url);
        PressOk(add);
        EXPECT_TRUE(WaitGone(add));
        return std::unique_ptr<StatusBarWatch>(new StatusBarWatch(s.Window()));
    };
    {
        SCOPED_TRACE("a gigabyte");
        std::unique_ptr<StatusBarWatch> watch = addFeed(server.Url("/huge/feed?bytes=" + std::to_string(kGigabyte)));
        // Read until the connection ends (the failure box that follows is not watched);
        // 32 MB may take a while on a busy machine, within the feed's two minutes.
        long long sent = -1;
        EXPECT_TRUE(WaitUntil(120000, [&] { return (sent = server.SentOf("feed")) >= 0; }));
        EXPECT_LT(watch->Stop(), kLongestAnswerMs);
        EXPECT_GE(sent, 32 << 20);
        EXPECT_LT(sent, (32 << 20) + kSlack);
        EXPECT_TRUE(Heard(s, "Failed to fetch feed"));
        HWND viewer = WaitForDialog(s.app->pid, "Podcast Fetch Failed");
        ASSERT_TRUE(viewer);
        EXPECT_NE(ControlText(viewer, kViewerText).find("Error: Response larger than 32 MB or slower than two minutes"),
                  std::string::npos);
        ASSERT_TRUE(PressKeyOn(viewer, VK_ESCAPE));
        EXPECT_TRUE(WaitGone(viewer));
    }
    {
        SCOPED_TRACE("a byte every 0.2 s");
        server.Put("feed.xml", R"(<rss><item><title>E</title><enclosure url="http://a/e.mp3"/></item></rss>)");
        std::unique_ptr<StatusBarWatch> watch = addFeed(server.Url("/trickle/feed.xml?every=200"));
        EXPECT_TRUE(Heard(s, "Podcast added", 40000));
        EXPECT_LT(watch->Stop(), kLongestAnswerMs);
        EXPECT_GE(watch->Reads(), 60);
    }
    ASSERT_TRUE(PressKeyOn(dialog, VK_ESCAPE));
    EXPECT_TRUE(WaitGone(dialog));
}

TEST(SlowAnswers, ARadioSearchKeepsTheWindowAnsweringAndStopsAtItsBound)
{
    FaultServer server;
    ASSERT_TRUE(server.Running());
    SetEnvironmentVariableW(u"QUORVELLINE_ENDPOINT_RADIOBROWSER", W(server.Base()).c_str());
    RadioSearches(server);
    SetEnvironmentVariableW(u"QUORVELLINE_ENDPOINT_RADIOBROWSER", nullptr);
}

TEST(SlowAnswers, APodcastFeedKeepsTheWindowAnsweringAndStopsAtItsBound)
{
    FaultServer server;
    ASSERT_TRUE(server.Running());
    PodcastFeeds(server);
}

}  // namespace
