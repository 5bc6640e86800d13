// Speech queue: the producers, the lock around the queue and delivery to the
// screen reader. The lock and the queue are created once and live until the
// process ends, and the enabled flag is atomic, so a worker thread that speaks
// while the window shuts down finds them intact and its announcement is dropped.
#include "base/speech_queue.h"
#include "base/window_link.h"
#include "base/messages.h"
#include "platform/speech/screen_reader.h"
#include <atomic>
#include <deque>

namespace {

CRITICAL_SECTION* g_speechLock = nullptr;          // guards g_speechQueue
std::deque<SpeechItem>* g_speechQueue = nullptr;   // oldest first
std::atomic<bool> g_speechLockReady{false};
std::atomic<bool> g_speechEnabled{false};

bool Accepting() { return g_speechEnabled.load() && GetMainWindow(); }

void Enqueue(WString text, bool interrupt)
{
    // The screen reader takes text up to a NUL; cut there so one item cannot
    // swallow the items joined after it.
    size_t nul = text.find(WCHAR(0));
    if (nul != WString::npos) text.resize(nul);
    HWND window = GetMainWindow();
    EnterCriticalSection(g_speechLock);
    // Checked again under the lock: once shutdown has emptied the queue nothing
    // is added to it.
    bool accepted = g_speechEnabled.load();
    if (accepted) g_speechQueue->push_back(SpeechItem{std::move(text), interrupt});
    LeaveCriticalSection(g_speechLock);
    if (accepted) PostMessageW(window, WM_APP_SPEECH_QUEUED, 0, 0);
}

}  // namespace

bool InitSpeechQueue()
{
    if (!g_speechLockReady.load()) {
        g_speechQueue = new std::deque<SpeechItem>;
        g_speechLock = new CRITICAL_SECTION;
        InitializeCriticalSection(g_speechLock);
        g_speechLockReady = true;
    }
    g_speechEnabled = true;
    return true;
}

void ShutdownSpeechQueue()
{
    if (g_speechEnabled.exchange(false)) ScreenReaderStop();
    if (!g_speechLockReady.load()) return;
    EnterCriticalSection(g_speechLock);
    g_speechQueue->clear();
    LeaveCriticalSection(g_speechLock);
}

void FlushSpeechQueue()
{
    if (!g_speechEnabled.load()) return;
    WString joined;
    EnterCriticalSection(g_speechLock);
    if (g_speechQueue->empty()) {
        LeaveCriticalSection(g_speechLock);
        return;
    }
    bool interrupt = g_speechQueue->front().interrupt;
    while (!g_speechQueue->empty()) {
        if (!joined.empty()) joined += TEXT(", ");
        joined += g_speechQueue->front().text;
        g_speechQueue->pop_front();
    }
    LeaveCriticalSection(g_speechLock);
    if (joined.empty()) return;
    if (interrupt) ScreenReaderStop();
    ScreenReaderSpeak(joined.c_str(), interrupt);
}

void Speak(const std::string& utf8, bool interrupt) { SpeakUtf8(utf8.c_str(), interrupt); }

void SpeakUtf8(const char* utf8, bool interrupt)
{
    if (!Accepting()) return;
    Enqueue(Utf8ToWide(utf8), interrupt);
}

void SpeakWide(const WString& text, bool interrupt)
{
    if (!Accepting()) return;
    Enqueue(text, interrupt);
}

void SpeakWideCStr(const WCHAR* text, bool interrupt)
{
    if (!Accepting()) return;
    Enqueue(text ? WString(text) : WString(), interrupt);
}
