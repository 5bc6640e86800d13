// What the user is told when a server misbehaves (tests/fault_server.py): the player's box
// for a URL it cannot open, the report of a podcast feed cut off part-way (nothing
// subscribed), episode downloads cut off (failed, nothing kept), and the box of an update
// check whose release list is cut off.
#include "gtest_win.h"
#include "e2e/support/session.h"
#include "e2e/support/dialog_controls.h"
#include "e2e/support/native_db.h"
#include "fault_server.h"
#include "update_fixtures.h"
#include <algorithm>
#include <commctrl.h>

using namespace e2e;

namespace {

const int kSubscriptions = 952, kAddUrl = 964, kFeedUrl = 972, kViewerText = 911;
const int kCheckForUpdates = 112;

class NetworkFaultsSeen : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Running()); }
    void TearDown() override { SetEnvironmentVariableW(u"QUORVELLINE_ENDPOINT_GITHUB_API", nullptr); }
    // The program started, the Podcasts dialog opened and `url` given to Add URL, its box
    // closed; the dialog, or null when a step failed.
    HWND AddFeed(PlaybackSession& s, const std::string& url)
    {
        s.Start({}, "2");
        if (!s.Window()) return nullptr;
        PostCommand(s.Window(), 940);
        HWND dialog = WaitForDialog(s.app->pid, "Podcasts");
        if (!dialog) return nullptr;
        PostMessageW(dialog, WM_COMMAND, kAddUrl, 0);
        HWND add = WaitForDialog(s.app->pid, "Add Podcast");
        if (!add) return nullptr;
        SetControlText(add, kFeedUrl, url);
        PressOk(add);
        return WaitGone(add) ? dialog : nullptr;
    }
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

// Cut off 200 bytes before its end, against its announced length and before its last
// chunk: the report says so, and nothing is subscribed, in the list or the database.
TEST_F(NetworkFaultsSeen, AFeedCutOffPartWayIsReportedAndNotSubscribed)
{
    std::string feed = "<rss><channel><title>Cut Cast</title>";
    for (int i = 1; i <= 3; ++i)
        feed += "<item><title>Ep " + std::to_string(i) + "</title><enclosure url=\"" + server.Url("/ok/e.mp3") +
                "\" type=\"audio/mpeg\"/></item>";
    feed += "</channel></rss>" + std::string(300, ' ');
    server.Put("feed.xml", feed);
    for (const char* path : {"/short/feed.xml?after=-200", "/chunked/feed.xml?size=100&after=-200"}) {
        SCOPED_TRACE(path);
        std::string url = server.Url(path);
        PlaybackSession s("fault-feed");
        HWND dialog = AddFeed(s, url);
        ASSERT_TRUE(dialog) << s.State();
        EXPECT_TRUE(Spoke(s, "Failed to fetch feed"));
        HWND viewer = WaitForDialog(s.app->pid, "Podcast Fetch Failed");
        ASSERT_TRUE(viewer);
        std::string report = ControlText(viewer, kViewerText);
        EXPECT_EQ(report.rfind("Feed URL:\r\n" + url + "\r\n\r\nHTTP status: 200\r\nNetwork error: 12031", 0), 0u)
            << report;
        EXPECT_NE(report.find("\r\nBytes received: " + std::to_string(feed.size() - 200) + "\r\n"), std::string::npos)
            << report;
        EXPECT_TRUE(PressKeyOn(viewer, VK_ESCAPE)) << "the focus is not in the window";
        EXPECT_TRUE(WaitGone(viewer));
        HWND list = GetDlgItem(dialog, kSubscriptions);
        EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
        EXPECT_TRUE(PressKeyOn(dialog, VK_ESCAPE)) << "the focus is not in the window";
        EXPECT_TRUE(WaitGone(dialog));
        NativeDb db(s.copy.Path("Quorvelline.db"));
        EXPECT_EQ(db.Int("SELECT COUNT(*) FROM podcast_subscriptions"), 0);
    }
}

// Download All over four ways an episode comes: whole with its length, whole in chunks,
// cut off inside a chunk after 50,000 bytes (the connection closed without the last
// chunk) and cut short of its length. The feed itself comes in chunks, whole. The two
// cut ones are counted as failed and leave nothing under any name; the two whole ones
// are kept byte for byte.
TEST_F(NetworkFaultsSeen, DownloadsCutOffBeforeTheirEndAreFailedAndNotKept)
{
    std::string audio(300000, 0);
    for (size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<char>((i * 13 + i / 977) & 0xff);
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) server.Put(name, audio);
    const struct {
        const char* title;
        std::string path;
    } episodes[] = {
        {"Ep A", "/ok/a.mp3"},
        {"Ep B", "/chunked/b.mp3?size=4096"},
        {"Ep C", "/chunked/c.mp3?size=4096&amp;after=50000"},
        {"Ep D", "/short/d.mp3?after=-100"},
    };
    std::string feed = "<rss><channel><title>Cut Cast</title>";
    for (const auto& e : episodes)
        feed += std::string("<item><title>") + e.title + "</title><enclosure url=\"" + server.Url(e.path) +
                "\" type=\"audio/mpeg\"/></item>";
    server.Put("feed.xml", feed + "</channel></rss>");
    PlaybackSession s("fault-downloads");
    WString downloads = s.copy.MakeFolder("downloads");
    s.copy.WriteIni("Downloads", "Path", U8(downloads));
    HWND dialog = AddFeed(s, server.Url("/chunked/feed.xml?size=100"));
    ASSERT_TRUE(dialog) << s.State();
    ASSERT_TRUE(Spoke(s, "Podcast added"));
    NativeDb db(s.copy.Path("Quorvelline.db"));
    EXPECT_EQ(db.Column("SELECT name FROM podcast_subscriptions"), (std::vector<std::string>{"Cut Cast"}));
    // Enter on the subscription lists its episodes, Alt+A downloads them all.
    SendDlgItemMessageW(dialog, kSubscriptions, LB_SETCURSEL, 0, 0);
    ASSERT_TRUE(BringToFront(dialog));
    DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
    AttachThreadInput(GetCurrentThreadId(), thread, TRUE);
    SetFocus(GetDlgItem(dialog, kSubscriptions));
    AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
    ASSERT_TRUE(PressKeys(dialog, {VK_RETURN}));
    ASSERT_TRUE(Spoke(s, "4 episodes"));
    size_t from = ReadSpeech(s.speech).size();
    PressKey('A', false, false, true);
    // The batch's one summary, once the last transfer has ended.
    std::string summary;
    EXPECT_TRUE(WaitUntil(60000, [&] {
        for (const std::string& line : SpokenTexts(s.speech, from))
            if (line.find("complete") != std::string::npos) summary = line;
        return !summary.empty();
    }));
    EXPECT_EQ(summary, "2 complete, 2 failed");
    Texts said = SpokenTexts(s.speech, from);
    EXPECT_NE(std::find(said.begin(), said.end(), "Downloading 4 episodes"), said.end());
    EXPECT_EQ(ReadFileBytes(downloads + u"\\Ep A.mp3"), audio);
    EXPECT_EQ(ReadFileBytes(downloads + u"\\Ep B.mp3"), audio);
    std::vector<std::string> files;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((downloads + u"\\*").c_str(), &found);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(U8(found.cFileName));
    while (FindNextFileW(h, &found));
    FindClose(h);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Ep A.mp3", "Ep B.mp3"}));
    EXPECT_TRUE(PressKeyOn(dialog, VK_ESCAPE)) << "the focus is not in the window";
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
