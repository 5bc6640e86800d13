// The wait for a web request run from the window's thread: the transfer on a worker, the
// thread's messages answered meanwhile, keys held back and typed again after it, and
// Escape to give up.
#include "online/request_wait.h"
#include <windows.h>
#include <memory>
#include <vector>

namespace {

struct Job {
    std::function<void(const std::atomic<bool>&)> work;
    std::atomic<bool> cancelled{false};
    HANDLE done = nullptr;
    ~Job()
    {
        if (done) CloseHandle(done);
    }
};

DWORD WINAPI RunJob(void* parameter)
{
    // The thread holds the job until the work is over, even after the caller gave up.
    std::shared_ptr<Job>* hold = static_cast<std::shared_ptr<Job>*>(parameter);
    std::shared_ptr<Job> job = *hold;
    delete hold;
    job->work(job->cancelled);
    SetEvent(job->done);
    return 0;
}

BOOL CALLBACK FoundWindow(HWND, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
}

// A thread with a window must keep answering its messages.
bool HasWindows()
{
    bool found = false;
    EnumThreadWindows(GetCurrentThreadId(), FoundWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

bool IsInput(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

bool IsKeystroke(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

// Takes every message waiting; keystrokes are kept in `held`, mouse input is dropped.
// False once Escape was pressed or the program is ending.
bool TakeMessages(std::vector<MSG>& held)
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));   // for the loop that owns it
            return false;
        }
        if (IsInput(msg.message)) {
            if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_ESCAPE) return false;
            if (IsKeystroke(msg.message)) held.push_back(msg);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

// The keys typed during the wait, typed again once it is over, in their order and with
// their modifiers: as input, not as posted messages, so that the dialog loop, the
// accelerators and the key state see them as they would have then. Only while this
// thread still has the foreground (they were typed to it), never into another program.
void DeliverHeldKeys(std::vector<MSG>& held)
{
    MSG msg;
    while (!held.empty() && PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))   // kept in order
        if (IsKeystroke(msg.message)) held.push_back(msg);
    HWND foreground = GetForegroundWindow();
    if (held.empty() || !foreground || GetWindowThreadProcessId(foreground, nullptr) != GetCurrentThreadId()) return;
    std::vector<INPUT> inputs;
    for (const MSG& key : held) {
        if (key.wParam == VK_PACKET || key.wParam == 0 || key.wParam > 0xFE) continue;   // no key of its own
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = static_cast<WORD>(key.wParam);
        input.ki.wScan = static_cast<WORD>((key.lParam >> 16) & 0xFF);
        if (key.lParam & (1 << 24)) input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        if (key.message == WM_KEYUP || key.message == WM_SYSKEYUP) input.ki.dwFlags |= KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    if (!inputs.empty()) SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

std::atomic<unsigned> g_givenUpByEscape{0};

}  // namespace

unsigned WaitsGivenUpByEscape() { return g_givenUpByEscape.load(); }

bool RunWithoutBlockingWindow(std::function<void(const std::atomic<bool>& cancelled)> work,
                              const std::atomic<bool>* giveUp)
{
    if (!HasWindows()) {
        std::atomic<bool> never(false);
        work(never);
        return true;
    }
    std::shared_ptr<Job> job = std::make_shared<Job>();
    job->work = std::move(work);
    job->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::shared_ptr<Job>* hold = new std::shared_ptr<Job>(job);
    HANDLE thread = job->done ? CreateThread(nullptr, 0, RunJob, hold, 0, nullptr) : nullptr;
    if (!thread) {
        delete hold;
        job->work(job->cancelled);
        return true;
    }
    CloseHandle(thread);
    std::vector<MSG> held;
    for (;;) {
        DWORD woke = MsgWaitForMultipleObjectsEx(1, &job->done, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0) break;
        if (!TakeMessages(held)) {
            // Escape gives the request up, and with it what was typed meanwhile.
            job->cancelled = true;
            ++g_givenUpByEscape;
            return false;
        }
        if (giveUp && *giveUp) {
            job->cancelled = true;
            DeliverHeldKeys(held);
            return false;
        }
    }
    // Messages that came with the end wait for the caller's own loop; the held keys
    // come after them.
    DeliverHeldKeys(held);
    return true;
}
