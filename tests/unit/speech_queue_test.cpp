// The speech queue, checked through the speech transcript: joining and the
// interrupt rule of one delivery, empty texts, the four producers, the transcript
// line format, dropping before arming and after shutdown, and producers on
// several threads (also while the queue shuts down).
#include "gtest_win.h"
#include "window/main_window.h"
#include "base/messages.h"
#include "base/speech_queue.h"
#include "unit/support/speech_transcript.h"
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

class SpeechQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No speech server is reachable: only the transcript speaks.
        setenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/speechd.sock", 1);
        transcript_ = StartSpeechTranscript("speech-queue-test");
        WNDCLASSW wc = {};
        wc.lpfnWndProc = SpeechDeliveringWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = TEXT("SpeechQueueTestWindow");
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, TEXT(""), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  wc.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
        SetMainWindow(window_);
    }
    void TearDown() override
    {
        ShutdownSpeechQueue();
        Pump();
        SetMainWindow(nullptr);
        DestroyWindow(window_);
        SetEnvironmentVariableW(TEXT("QUORVELLINE_SPEECH_LOG"), nullptr);
        DeleteFileW(transcript_.c_str());
    }
    // Delivers every posted message, as the main window's loop would.
    int Pump()
    {
        int handled = 0;
        MSG msg;
        while (PeekMessageW(&msg, window_, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
            ++handled;
        }
        return handled;
    }
    std::vector<std::string> Lines() { return SplitLines(ReadWholeFile(transcript_)); }

    WString transcript_;
    HWND window_ = nullptr;
};

struct BatchCase {
    const char* name;
    std::vector<std::pair<std::string, bool>> items;   // text, interrupt
    std::vector<std::string> lines;                     // what the transcript then holds
};

const BatchCase kBatches[] = {
    {"three joined, the first interrupts", {{"A", true}, {"B", false}, {"C", false}}, {"STOP", "SPEAK\t1\tA, B, C"}},
    {"an interrupt behind a non-interrupting item does not interrupt",
     {{"A", false}, {"B", true}, {"C", true}},
     {"SPEAK\t0\tA, B, C"}},
    {"single item", {{"Shuffle on", false}}, {"SPEAK\t0\tShuffle on"}},
    {"empty first text adds no separator", {{"", true}, {"B", false}}, {"STOP", "SPEAK\t1\tB"}},
    {"leading empty texts add nothing", {{"", false}, {"", false}, {"C", false}}, {"SPEAK\t0\tC"}},
    {"empty later text adds only the separator", {{"A", false}, {"", false}, {"C", false}}, {"SPEAK\t0\tA, , C"}},
    {"empty last text", {{"A", false}, {"", true}}, {"SPEAK\t0\tA, "}},
    {"only empty texts: no call, not even stop", {{"", true}, {"", false}}, {}},
};

}  // namespace

TEST_F(SpeechQueueTest, OneDeliveryJoinsTheBatchAndTheOldestItemDecidesTheInterrupt)
{
    ASSERT_TRUE(InitSpeechQueue());
    for (const BatchCase& c : kBatches) {
        DeleteFileW(transcript_.c_str());
        for (const auto& item : c.items) Speak(item.first, item.second);
        // One message per item; the first delivery takes them all, the rest find
        // the queue empty.
        EXPECT_EQ(Pump(), static_cast<int>(c.items.size())) << c.name;
        EXPECT_EQ(Lines(), c.lines) << c.name;
    }
}

TEST_F(SpeechQueueTest, ProducersAgreeOnTextAndTheTranscriptIsExactUtf8)
{
    InitSpeechQueue();
    Speak(std::string("Caf\xC3\xA9"), false);
    Pump();
    SpeakUtf8("\xE6\x97\xA5\xE6\x9C\xAC \xE2\x98\x95", true);
    Pump();
    SpeakWide(WString(TEXT("\u00FCber \U0001F3B5")), false);
    Pump();
    SpeakWideCStr(TEXT("Piste 3 \u2013 \u00C9t\u00E9"), false);
    Pump();
    // Tabs stay, each line break becomes one blank: one call is one line.
    SpeakUtf8("a\tb\r\nc\nd\re\r\r\nf", false);
    Pump();
    // A NUL ends an item's text without swallowing the items joined after it.
    SpeakWide(WString(TEXT("ab\0cd"), 5), false);
    SpeakWideCStr(nullptr, false);
    SpeakUtf8(nullptr, false);
    SpeakUtf8("e", false);
    Pump();
    EXPECT_EQ(ReadWholeFile(transcript_),
              "SPEAK\t0\tCaf\xC3\xA9\n"
              "STOP\n"
              "SPEAK\t1\t\xE6\x97\xA5\xE6\x9C\xAC \xE2\x98\x95\n"
              "SPEAK\t0\t\xC3\xBC" "ber \xF0\x9F\x8E\xB5\n"
              "SPEAK\t0\tPiste 3 \xE2\x80\x93 \xC3\x89t\xC3\xA9\n"
              "SPEAK\t0\ta\tb c d e  f\n"
              "SPEAK\t0\tab, , , e\n");
}

TEST_F(SpeechQueueTest, AnnouncementsBeforeArmingWithoutWindowAndAfterShutdownAreDropped)
{
    ShutdownSpeechQueue();
    Speak("before", true);
    EXPECT_EQ(Pump(), 0);   // not even a message is posted
    SetMainWindow(nullptr);
    InitSpeechQueue();
    Speak("no window", true);
    SetMainWindow(window_);
    EXPECT_EQ(Pump(), 0);
    Speak("queued", false);
    ShutdownSpeechQueue();   // stops speech and drops what is still queued
    Speak("after", false);
    InitSpeechQueue();
    Pump();                  // the message of "queued" finds the queue empty
    EXPECT_EQ(Lines(), std::vector<std::string>{"STOP"});
    Speak("again", false);
    Pump();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"STOP", "SPEAK\t0\tagain"}));
}

namespace {

struct ProducerArgs {
    int thread;
    int count;
    volatile LONG* stop;   // when set, speak until it is set and count the items
    int spoken;
};

DWORD WINAPI Producer(void* param)
{
    auto* args = static_cast<ProducerArgs*>(param);
    for (int i = 0; args->stop ? !*args->stop : i < args->count; ++i) {
        std::string text = "t" + std::to_string(args->thread) + "-" + std::to_string(i);
        switch (i % 4) {
        case 0: Speak(text, false); break;
        case 1: SpeakUtf8(text.c_str(), false); break;
        case 2: SpeakWide(Utf8ToWide(text), false); break;
        default: SpeakWideCStr(Utf8ToWide(text).c_str(), false); break;
        }
        args->spoken = i + 1;
        if (args->stop) Sleep(1);
    }
    return 0;
}

// Every spoken item of the transcript, in order.
std::vector<std::string> SpokenItems(const std::vector<std::string>& lines)
{
    std::vector<std::string> items;
    for (const std::string& line : lines) {
        if (line.compare(0, 8, "SPEAK\t0\t") != 0) continue;
        std::string rest = line.substr(8);
        size_t start = 0;
        for (;;) {
            size_t cut = rest.find(", ", start);
            items.push_back(rest.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
            if (cut == std::string::npos) break;
            start = cut + 2;
        }
    }
    return items;
}

}  // namespace

TEST_F(SpeechQueueTest, ProducersOnSeveralThreadsLoseNothingAndKeepTheirOrder)
{
    InitSpeechQueue();
    const int kThreads = 4, kEach = 250;
    ProducerArgs args[kThreads];
    HANDLE threads[kThreads];
    for (int t = 0; t < kThreads; ++t) {
        args[t] = ProducerArgs{t, kEach, nullptr, 0};
        threads[t] = CreateThread(nullptr, 0, Producer, &args[t], 0, nullptr);
    }
    // Deliver while they produce, as the window would.
    while (WaitForMultipleObjects(kThreads, threads, TRUE, 5) == WAIT_TIMEOUT) Pump();
    for (HANDLE h : threads) CloseHandle(h);
    Pump();
    std::vector<std::string> items = SpokenItems(Lines());
    ASSERT_EQ(items.size(), static_cast<size_t>(kThreads * kEach));
    int next[kThreads] = {};
    for (const std::string& item : items) {
        int t = item[1] - '0';
        ASSERT_TRUE(t >= 0 && t < kThreads) << item;
        EXPECT_EQ(item, "t" + std::to_string(t) + "-" + std::to_string(next[t])) << "out of order";
        ++next[t];
    }
}

TEST_F(SpeechQueueTest, ProducersRacingTheShutdownNeverLeaveAnItemBehind)
{
    InitSpeechQueue();
    const int kThreads = 3;
    volatile LONG stop = 0;
    ProducerArgs args[kThreads];
    HANDLE threads[kThreads];
    for (int t = 0; t < kThreads; ++t) {
        args[t] = ProducerArgs{t, 0, &stop, 0};
        threads[t] = CreateThread(nullptr, 0, Producer, &args[t], 0, nullptr);
    }
    // Each producer speaks a few items before the shutdown and a few more into the
    // shut queue, however slowly a loaded machine schedules them.
    auto waitForEach = [&](int items) {
        for (int waited = 0; waited < 10000; ++waited) {
            bool all = true;
            for (const ProducerArgs& a : args) all = all && *static_cast<volatile const int*>(&a.spoken) >= items;
            if (all) return;
            Sleep(1);
        }
    };
    waitForEach(3);
    ShutdownSpeechQueue();
    int atShutdown[kThreads];
    for (int t = 0; t < kThreads; ++t) atShutdown[t] = *static_cast<volatile const int*>(&args[t].spoken);
    waitForEach(*std::max_element(atShutdown, atShutdown + kThreads) + 3);
    InterlockedExchange(&stop, 1);
    WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
    for (HANDLE h : threads) CloseHandle(h);
    for (const ProducerArgs& a : args) EXPECT_GT(a.spoken, 5);
    std::vector<std::string> before = Lines();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.back(), "STOP");
    // Armed again: nothing from before or during the shutdown is left to speak.
    InitSpeechQueue();
    Pump();
    EXPECT_EQ(Lines(), before);
}
