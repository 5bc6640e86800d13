// Opening a stream whose server takes its time (tests/fault_server.py), by real keys:
// Ctrl+U to a server that accepts and then sends nothing, and to one that trickles an Ogg
// file at about its own rate, and a stream still connecting (the last run's, restored at
// the start, or one opened with Ctrl+U) when a second start hands a file over. The window answers a probe throughout, says that
// it is connecting and shows it (the last track's name is gone from the title), Escape
// gives the connection up, and the start's file plays at once.
#include "gtest_win.h"
#include "e2e/support/session.h"
#include "e2e/support/dialog_controls.h"
#include "e2e/support/status_bar_reader.h"
#include "e2e/support/window_probe.h"
#include "fault_server.h"
#include "native_process.h"
#include "wav_files.h"

using namespace e2e;

namespace {

const int kUrlEdit = 651;
const ULONGLONG kLongestAnswerMs = 500;

std::string Title(HWND window)
{
    WCHAR text[512] = {0};
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &ignored);
    return U8(WString(text));
}

std::string State(HWND window) { return StatusBarPart(window, 2); }

// Ctrl+U, the address typed into the Open URL box, and Enter.
bool OpenUrlByKeys(PlaybackSession& s, const std::string& url)
{
    if (!BringToFront(s.Window())) return false;
    PressKey('U', true);
    HWND box = WaitForDialog(s.app->pid, "Open URL");
    if (!box) return false;
    SetControlText(box, kUrlEdit, url);
    PressKey(VK_RETURN);
    return WaitGone(box);
}

class UrlConnect : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Running()); }
    void HandOverWhileConnecting(bool restored);
    FaultServer server;
};

TEST_F(UrlConnect, ASilentServerIsAnnouncedShownAndGivenUpByEscape)
{
    PlaybackSession s("url-silent");
    WString tone = s.copy.Path("tone.wav");
    ASSERT_TRUE(wav::WriteTone(tone, 60, 440, 0.3));
    s.Start({tone}, "1");
    ASSERT_TRUE(s.Window()) << s.State();
    ASSERT_TRUE(WaitUntil(10000, [&] { return State(s.Window()).compare(0, 7, "Playing") == 0; })) << State(s.Window());
    ASSERT_NE(Title(s.Window()).find("tone.wav"), std::string::npos) << Title(s.Window());

    size_t from = SpeechMark(s.speech);
    WindowProbe probe(s.Window());
    ASSERT_TRUE(OpenUrlByKeys(s, server.Url("/silent")));
    EXPECT_TRUE(WaitForSpeech(s.speech, "Connecting", 10000, from));
    // What was playing is gone, and the window says what it is doing.
    EXPECT_TRUE(WaitUntil(5000, [&] { return State(s.Window()) == "Connecting"; })) << State(s.Window());
    EXPECT_EQ(Title(s.Window()), "Quorvelline");
    // A while into the connection, Escape gives it up.
    ASSERT_TRUE(WaitUntil(10000, [&] { return probe.Answers() >= 10; }));
    ASSERT_TRUE(WaitUntil(5000, [&] { return GetForegroundWindow() == s.Window(); }));
    ULONGLONG pressed = GetTickCount64();
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitForSpeech(s.speech, "Connection cancelled", 5000, from));
    EXPECT_LT(GetTickCount64() - pressed, 3000u);
    EXPECT_LT(probe.Stop(), kLongestAnswerMs);
    EXPECT_TRUE(WaitUntil(5000, [&] { return State(s.Window()).empty(); })) << State(s.Window());
    EXPECT_EQ(Title(s.Window()), "Quorvelline");
    EXPECT_TRUE(DismissDialogs(s.app->pid).empty());   // no failure box for what the user gave up
}

TEST_F(UrlConnect, ATricklingServerPlaysWhileTheWindowAnswers)
{
    PlaybackSession s("url-trickle");
    std::string ogg;
    {
        char folder[] = "/tmp/qurl-XXXXXX";
        ASSERT_TRUE(mkdtemp(folder));
        std::string file = std::string(folder) + "/tone.ogg";
        ASSERT_EQ(RunNative({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=20",
                             "-ac", "1", "-ar", "22050", "-c:a", "libvorbis", "-q:a", "0", file}),
                  0);
        ogg = ReadAll(file);
        RunNative({"rm", "-rf", folder});
    }
    ASSERT_GT(ogg.size(), 10000u);
    server.Put("tone.ogg", ogg);
    s.Start({}, "1");
    ASSERT_TRUE(s.Window()) << s.State();
    size_t from = SpeechMark(s.speech);
    WindowProbe probe(s.Window());
    // 8 KB a second, a little more than the file's own rate.
    ASSERT_TRUE(OpenUrlByKeys(s, server.Url("/trickle/tone.ogg?every=100&chunk=800")));
    EXPECT_TRUE(WaitForSpeech(s.speech, "Connecting", 10000, from));
    EXPECT_TRUE(WaitUntil(60000, [&] { return State(s.Window()).compare(0, 7, "Playing") == 0; }))
        << State(s.Window());
    EXPECT_LT(probe.Stop(), kLongestAnswerMs);
    EXPECT_NE(Title(s.Window()).find("tone.ogg"), std::string::npos) << Title(s.Window());
}

// The stream restored from the last run while the player starts, and one opened with
// Ctrl+U, each connecting to a server that sends nothing when a second start hands a
// file over: the start ends at once and its file plays.
TEST_F(UrlConnect, AStreamConnectingGivesWayToAFileHandedOver)
{
    for (bool restored : {true, false}) {
        SCOPED_TRACE(restored ? "restored at the start" : "opened with Ctrl+U");
        HandOverWhileConnecting(restored);
    }
}

void UrlConnect::HandOverWhileConnecting(bool restored)
{
    PlaybackSession s(restored ? "url-restore" : "url-handoff");
    s.Setting("Speech", "TrackChange", "1");
    WString good = s.copy.Path("good.wav");
    ASSERT_TRUE(wav::WriteTone(good, 30, 440, 0.3));
    if (restored) s.Reopen(W(server.Url("/silent")), "1");
    else s.Start({}, "1");
    ASSERT_TRUE(s.Window()) << s.State();
    WindowProbe probe(s.Window());
    if (!restored) {
        ASSERT_TRUE(OpenUrlByKeys(s, server.Url("/silent")));
    }
    EXPECT_TRUE(WaitForSpeech(s.speech, "Connecting", 10000));
    StartOptions second;
    second.args = {good};
    second.waitForWindow = false;
    App other = Start(s.copy, second);
    ULONGLONG started = GetTickCount64();
    EXPECT_EQ(WaitForExit(other, 10000), 0);
    EXPECT_LT(GetTickCount64() - started, 5000u);
    EXPECT_TRUE(WaitForSpeech(s.speech, "good.wav", 5000)) << ::testing::PrintToString(SpokenTexts(s.speech));
    EXPECT_TRUE(WaitUntil(5000, [&] { return State(s.Window()).compare(0, 7, "Playing") == 0; })) << State(s.Window());
    EXPECT_LT(probe.Stop(), kLongestAnswerMs);
    EXPECT_TRUE(DismissDialogs(s.app->pid).empty());
}

}  // namespace
