// A Win32 thread running a function, for tests whose helper threads call Win32:
// a std::thread is a bare POSIX thread that Wine does not know, and Win32 calls there crash.
#pragma once
#include <windows.h>
#include <functional>

class WinThread {
public:
    explicit WinThread(std::function<void()> body) : body_(std::move(body))
    {
        handle_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    }
    ~WinThread() { Join(); }
    WinThread(const WinThread&) = delete;
    WinThread& operator=(const WinThread&) = delete;
    void Join()
    {
        if (!handle_) return;
        WaitForSingleObject(handle_, INFINITE);
        CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    static DWORD WINAPI Run(void* self)
    {
        static_cast<WinThread*>(self)->body_();
        return 0;
    }
    std::function<void()> body_;
    HANDLE handle_ = nullptr;
};
