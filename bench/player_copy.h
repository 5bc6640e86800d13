// The player as the key-to-transcript benchmarks run it: a portable copy in a work
// folder with its speech transcript there, started, its window found, and closed.
// Include after windows.h.
#pragma once
#include <cstdio>
#include "bench/bench_clock.h"

namespace bench {

struct PlayerCopy {
    WString folder, program, transcript;
};

// Copies the program (a Windows path) into the work folder and sends the speech of
// every program started from here on to the transcript there; false when it cannot.
inline bool MakePlayerCopy(const char* exe, const char* folder, PlayerCopy* out)
{
    out->folder = Widen(folder);
    out->program = out->folder + u"\\Quorvelline.exe.so";
    out->transcript = out->folder + u"\\speech.txt";
    if (!CopyFileW(Widen(exe).c_str(), out->program.c_str(), FALSE)) {
        fprintf(stderr, "cannot copy the program\n");
        return false;
    }
    SetEnvironmentVariableW(u"QUORVELLINE_SPEECH_LOG", out->transcript.c_str());
    return true;
}

struct WindowSearch {
    DWORD pid;
    const WCHAR* cls;
    HWND found;
};

inline BOOL CALLBACK FindVisibleWindow(HWND w, LPARAM p)
{
    WindowSearch* s = reinterpret_cast<WindowSearch*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    WCHAR cls[64] = {0};
    GetClassNameW(w, cls, 64);
    if (pid == s->pid && WString(cls) == s->cls && IsWindowVisible(w)) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

// The process's visible top-level window of the class, waited for up to 15 s; null if none.
inline HWND WaitWindow(DWORD pid, const WCHAR* cls)
{
    WindowSearch s{pid, cls, nullptr};
    for (int i = 0; i < 300 && !s.found; ++i) {
        EnumWindows(FindVisibleWindow, reinterpret_cast<LPARAM>(&s));
        if (!s.found) Sleep(50);
    }
    return s.found;
}

struct Player {
    PROCESS_INFORMATION pi = {};
    HWND window = nullptr;
};

// Starts the copy in its folder and waits for its main window and a second more for
// start-up to settle; false (the process ended) when it did not start or show a window.
inline bool StartPlayer(const PlayerCopy& copy, Player* p)
{
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    WString line = u"\"" + copy.program + u"\"";
    if (!CreateProcessW(copy.program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, copy.folder.c_str(), &si,
                        &p->pi))
        return false;
    p->window = WaitWindow(p->pi.dwProcessId, u"QuorvellineWindow");
    if (!p->window) {
        TerminateProcess(p->pi.hProcess, 1);
        CloseHandle(p->pi.hProcess);
        CloseHandle(p->pi.hThread);
        return false;
    }
    Sleep(1000);   // let start-up settle
    return true;
}

inline void StopPlayer(Player& p)
{
    PostMessageW(p.window, WM_CLOSE, 0, 0);
    WaitForSingleObject(p.pi.hProcess, 10000);
    CloseHandle(p.pi.hProcess);
    CloseHandle(p.pi.hThread);
}

}  // namespace bench
