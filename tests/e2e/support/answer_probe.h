// Asks a window for an answer every 100 ms on a thread of its own, as a screen reader
// polling it would, and keeps the slowest answer: a window whose thread is held does not
// answer until it is let go. AnswerProbe asks with WM_NULL (SendMessageTimeout; a read
// that gets no answer at all counts as its time-out, 10 s).
#pragma once
#include "e2e/support/driver.h"
#include "win_thread.h"
#include <atomic>
#include <functional>
#include <memory>

namespace e2e {

// Runs `ask` every 100 ms until stopped, timing each run.
class AnswerWatch {
public:
    explicit AnswerWatch(std::function<void()> ask)
        : ask_(std::move(ask)), thread_(new WinThread([this] {
              while (!stop_) {
                  ULONGLONG started = GetTickCount64();
                  ask_();
                  ULONGLONG took = GetTickCount64() - started;
                  if (took > slowest_) slowest_ = took;
                  ++answers_;
                  Sleep(100);
              }
          }))
    {
    }
    ~AnswerWatch() { Stop(); }
    // Stops asking; the slowest answer in milliseconds.
    ULONGLONG Stop()
    {
        stop_ = true;
        thread_.reset();
        return slowest_;
    }
    int Answers() const { return answers_; }

private:
    std::function<void()> ask_;
    std::atomic<bool> stop_{false};
    std::atomic<unsigned long long> slowest_{0};
    std::atomic<int> answers_{0};
    std::unique_ptr<WinThread> thread_;
};

class AnswerProbe : public AnswerWatch {
public:
    explicit AnswerProbe(HWND window)
        : AnswerWatch([window] {
              DWORD_PTR ignored = 0;
              SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
          })
    {
    }
};

}  // namespace e2e
