// Asks a window something every 100 ms on a thread of its own, as a screen reader polling
// it would, and keeps the longest time one answer took (a window that does not answer at
// all gives the question's time-out, 5 s). WindowProbe asks with WM_NULL.
#pragma once
#include "e2e/support/driver.h"
#include "win_thread.h"
#include <atomic>
#include <functional>
#include <memory>

namespace e2e {

class AnswerWatch {
public:
    explicit AnswerWatch(std::function<void()> ask)
        : thread_(new WinThread([this, ask] {
              while (!stop_) {
                  ULONGLONG started = GetTickCount64();
                  ask();
                  ULONGLONG took = GetTickCount64() - started;
                  if (took > longest_) longest_ = took;
                  ++answers_;
                  Sleep(100);
              }
          }))
    {
    }
    ~AnswerWatch() { Stop(); }
    // Stops asking; the longest wait for an answer in milliseconds.
    ULONGLONG Stop()
    {
        stop_ = true;
        thread_.reset();
        return longest_;
    }
    int Answers() const { return answers_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<unsigned long long> longest_{0};
    std::atomic<int> answers_{0};
    std::unique_ptr<WinThread> thread_;
};

class WindowProbe : public AnswerWatch {
public:
    explicit WindowProbe(HWND window)
        : AnswerWatch([window] {
              DWORD_PTR ignored = 0;
              SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
          })
    {
    }
};

}  // namespace e2e
