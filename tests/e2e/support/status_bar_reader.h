// Reads the parts of another process's status bar: SB_GETTEXTW writes into memory
// of the program that owns the bar, so the text is fetched through a block there.
#pragma once
#include "e2e/support/driver.h"
#include "e2e/support/window_probe.h"
#include <commctrl.h>

namespace e2e {

inline std::string StatusBarPart(HWND mainWindow, int part)
{
    HWND bar = FindWindowExW(mainWindow, nullptr, STATUSCLASSNAMEW, nullptr);
    DWORD pid = 0;
    GetWindowThreadProcessId(mainWindow, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!bar || !process) {
        if (process) CloseHandle(process);
        return "<no status bar>";
    }
    const SIZE_T bytes = 1024 * sizeof(WCHAR);
    void* remote = VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE);
    std::string text = "<unreadable>";
    DWORD_PTR result = 0;
    WCHAR local[1024] = {0};
    if (remote &&
        SendMessageTimeoutW(bar, SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(remote),
                            SMTO_NORMAL, 5000, &result) &&
        ReadProcessMemory(process, remote, local, bytes - sizeof(WCHAR), nullptr)) {
        text = U8(WString(local, LOWORD(result) < 1024 ? LOWORD(result) : 1023));
    }
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return text;
}

// Reads the status bar every 100 ms on a thread of its own, as a screen reader polling
// the window would, and keeps the longest time the window took to answer one read (a
// window that does not answer at all gives the read's time-out, 5 s).
class StatusBarWatch : public AnswerWatch {
public:
    explicit StatusBarWatch(HWND mainWindow) : AnswerWatch([mainWindow] { StatusBarPart(mainWindow, 0); }) {}
    int Reads() const { return Answers(); }
};

}  // namespace e2e
