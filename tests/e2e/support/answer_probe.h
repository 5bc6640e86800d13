// Asks a window for an answer every 100 ms (WM_NULL through SendMessageTimeout) on a
// thread of its own, as a screen reader polling it would, and keeps the slowest answer:
// a window whose thread is held does not answer until it is let go (a read that gets no
// answer at all counts as its time-out, 10 s).
#pragma once
#include "e2e/support/driver.h"
#include "win_thread.h"
#include <atomic>
#include <memory>

namespace e2e {

class AnswerProbe {
public:
    explicit AnswerProbe(HWND window)
        : thread_(new WinThread([this, window] {
              while (!stop_) {
                  ULONGLONG started = GetTickCount64();
                  DWORD_PTR ignored = 0;
                  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
                  ULONGLONG took = GetTickCount64() - started;
                  if (took > slowest_) slowest_ = took;
                  ++answers_;
                  Sleep(100);
              }
          }))
    {
    }
    ~AnswerProbe() { Stop(); }
    // Stops asking; the slowest answer in milliseconds.
    ULONGLONG Stop()
    {
        stop_ = true;
        thread_.reset();
        return slowest_;
    }
    int Answers() const { return answers_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<unsigned long long> slowest_{0};
    std::atomic<int> answers_{0};
    std::unique_ptr<WinThread> thread_;
};

}  // namespace e2e
