// What the user is told when a server misbehaves (tests/fault_server.py): the player's box
// for a URL it cannot open, the report of a podcast feed cut off part-way (nothing
// subscribed), and the box of an update check whose release list is cut off.
#include "gtest_win.h"
#include "e2e/support/session.h"
#include "e2e/support/dialog_controls.h"
#include "fault_server.h"
#include "update_fixtures.h"
#include <commctrl.h>

using namespace e2e;

namespace {

const int kSubscriptions = 952, kAddUrl = 964, kFeedUrl = 972, kViewerText = 911;
const int kCheckForUpdates = 112;

class NetworkFaultsSeen : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Running()); }
    void TearDown() override { SetEnvironmentVariableW(u"QUORVELLINE_ENDPOINT_GITHUB_API", nullptr); }
    FaultServer server;
};

TEST_F(NetworkFaultsSeen, APlayedUrlThatCannotBeOpenedShowsWhy)
{
    server.Put("tone.mp3", std::string(20000, '\xff'));
    const std::string reason = "\n\nError: Could not connect to URL. (code 2)";
    for (const std::string& url : {server.RefusedBase() + "/ok/tone.mp3", server.Url("/status/tone.mp3?code=500"),
                                   server.Url("/loop/tone.mp3"), server.TlsBase() + "/ok/tone.mp3"}) {
        SCOPED_TRACE(url);
        // Restored as the one item of the playlist, which plays at the start.
        PlaybackSession s("fault-url");
        s.copy.WriteIni("Playback", "RememberState", "1");
        s.copy.WriteIni("State", "TrackCount", "1");
        s.copy.WriteIni("State", "CurrentTrack", "0");
        s.copy.WriteIni("Playlist", "Track0", url);
        s.Start({}, "2");
        ASSERT_TRUE(s.Window()) << s.State();
        std::vector<std::string> boxes = WaitAndDismissDialog(s.app->pid, 15000);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "Quorvelline|Cannot play URL:\n" + url + reason);
        EXPECT_TRUE(IsRunning(*s.app));
    }
}

TEST_F(NetworkFaultsSeen, AFeedCutOffPartWayIsReportedAndNotSubscribed)
{
    std::string feed = "<rss><channel><title>Cut Cast</title>";
    for (int i = 1; i <= 3; ++i)
        feed += "<item><title>Ep " + std::to_string(i) + "</title><enclosure url=\"" + server.Url("/ok/e.mp3") +
                "\" type=\"audio/mpeg\"/></item>";
    feed += "</channel></rss>" + std::string(300, ' ');
    server.Put("feed.xml", feed);
    std::string url = server.Url("/short/feed.xml?after=-200");
    PlaybackSession s("fault-feed");
    s.Start({}, "2");
    ASSERT_TRUE(s.Window()) << s.State();
    PostCommand(s.Window(), 940);
    HWND dialog = WaitForDialog(s.app->pid, "Podcasts");
    ASSERT_TRUE(dialog);
    PostMessageW(dialog, WM_COMMAND, kAddUrl, 0);
    HWND add = WaitForDialog(s.app->pid, "Add Podcast");
    ASSERT_TRUE(add);
    SetControlText(add, kFeedUrl, url);
    PressOk(add);
    EXPECT_TRUE(WaitGone(add));
    EXPECT_TRUE(Spoke(s, "Failed to fetch feed"));
    HWND viewer = WaitForDialog(s.app->pid, "Podcast Fetch Failed");
    ASSERT_TRUE(viewer);
    std::string report = ControlText(viewer, kViewerText);
    EXPECT_EQ(report.rfind("Feed URL:\r\n" + url + "\r\n\r\nHTTP status: 200\r\nNetwork error: 12031", 0), 0u)
        << report;
    EXPECT_NE(report.find("\r\nBytes received: " + std::to_string(feed.size() - 200) + "\r\n"), std::string::npos)
        << report;
    PressEscape(viewer);
    EXPECT_TRUE(WaitGone(viewer));
    HWND list = GetDlgItem(dialog, kSubscriptions);
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
    PressEscape(dialog);
    EXPECT_TRUE(WaitGone(dialog));
}

TEST_F(NetworkFaultsSeen, AnUpdateCheckOnACutOffOrErrorAnswerSaysItFailed)
{
    server.Put("releases.json",
               FixtureList({FixtureRelease("v99.0.0", "", {{"q-win64.zip", "https://dl.example/q.zip", ""}})}) +
                   std::string(300, ' '));
    SetEnvironmentVariableW(u"QUORVELLINE_ENDPOINT_GITHUB_API", W(server.Base()).c_str());
    struct Fault {
        const char* path;
        const char* said;   // a cut-off answer is no answer; an error answer is said as such
    } faults[] = {
        {"/short/releases.json?after=-100", "Failed to connect to GitHub. Please check your internet connection."},
        {"/status/releases.json?code=503", "GitHub answered with HTTP status 503."},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.path);
        server.SetFault(fault.path);
        PlaybackSession s("fault-update");
        s.Start({}, "2");
        ASSERT_TRUE(s.Window()) << s.State();
        PostCommand(s.Window(), kCheckForUpdates);
        std::vector<std::string> boxes = WaitAndDismissDialog(s.app->pid, 15000);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], std::string("Check for Updates|") + fault.said);
    }
}

// Release notes with "commit " and 6,000 hex digits: the check reads them and offers the
// update, and a second check in the same run does too.
TEST_F(NetworkFaultsSeen, AnUpdateCheckOnNotesWithLongRunsOffersTheUpdateEachTime)
{
    std::string commit = "0123456" + std::string(6000, 'e');
    server.Put("releases.json",
               FixtureList({FixtureRelease("v99.0.0", "Built from commit " + commit + "\\r\\n**Version:** 99.1",
                                           {{"q-win64.zip", "https://dl.example/q.zip", ""}})}));
    server.SetFault("/ok/releases.json");
    SetEnvironmentVariableW(u"QUORVELLINE_ENDPOINT_GITHUB_API", W(server.Base()).c_str());
    PlaybackSession s("fault-update-notes");
    s.Start({}, "2");
    ASSERT_TRUE(s.Window()) << s.State();
    for (int check = 1; check <= 2; ++check) {
        SCOPED_TRACE(check);
        PostCommand(s.Window(), kCheckForUpdates);
        std::vector<std::string> boxes = WaitAndDismissDialog(s.app->pid, 15000, IDNO);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].rfind("Update Available|A new version of Quorvelline is available!", 0), 0u) << boxes[0];
        EXPECT_NE(boxes[0].find("Latest version: 99.1 (0123456)"), std::string::npos) << boxes[0];
    }
    EXPECT_TRUE(IsRunning(*s.app));
}

}  // namespace
