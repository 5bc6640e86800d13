// The wait for a web request run from the window's thread: the transfer on a worker, the
// thread's messages answered meanwhile, input held back and Escape to give up.
#include "online/request_wait.h"
#include <windows.h>
#include <memory>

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

// Takes every message waiting. False once Escape was pressed or the program is ending.
bool TakeMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));   // for the loop that owns it
            return false;
        }
        if (IsInput(msg.message)) {
            if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_ESCAPE) return false;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

}  // namespace

bool RunWithoutBlockingWindow(std::function<void(const std::atomic<bool>& cancelled)> work)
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
    for (;;) {
        DWORD woke = MsgWaitForMultipleObjectsEx(1, &job->done, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0) break;
        if (!TakeMessages()) {
            job->cancelled = true;
            return false;
        }
    }
    // Messages that came with the end wait for the caller's own loop.
    return true;
}
