// The yt-dlp runner: one pipe for standard output and standard error, a hidden child,
// reading until the child closes its output or its time is up. The argument texts are
// built in ytdlp_arguments.cpp.
#include "online/youtube/ytdlp_runner.h"
#include "app/settings.h"
#include "app/paths.h"

bool IsYtdlpAvailable()
{
    WString path = GetYtdlpPath();
    return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

WString RunProgram(const WString& program, const WString& arguments, DWORD limitMs, bool* started)
{
    if (started) *started = false;
    WString commandLine = TEXT("\"") + program + TEXT("\" ") + arguments;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return WString();
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION child = {};
    std::vector<WCHAR> writable(commandLine.begin(), commandLine.end());
    writable.push_back(0);
    BOOL ok = CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &startup, &child);
    CloseHandle(writeEnd);
    if (!ok) {
        CloseHandle(readEnd);
        return WString();
    }
    if (started) *started = true;

    // Read what is there, waiting on the child between reads, so that a child which
    // never closes its output is ended when its time is up instead of blocking a read.
    std::string bytes;
    DWORD start = GetTickCount();
    bool exited = false;
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr)) break;   // closed and drained
        if (available > 0) {
            char chunk[4095];
            DWORD got = 0;
            if (!ReadFile(readEnd, chunk, available < sizeof chunk ? available : sizeof chunk, &got, nullptr) || got == 0)
                break;
            bytes.append(chunk, got);
            continue;
        }
        // The child is gone and all it wrote has been read; a process it started
        // may still hold the pipe open, and is not waited for.
        if (exited) break;
        if (GetTickCount() - start >= limitMs) break;
        if (WaitForSingleObject(child.hProcess, 2) == WAIT_OBJECT_0) exited = true;
    }
    if (WaitForSingleObject(child.hProcess, 0) != WAIT_OBJECT_0) {
        DWORD elapsed = GetTickCount() - start;
        DWORD rest = elapsed >= limitMs ? 0 : limitMs - elapsed;
        if (WaitForSingleObject(child.hProcess, rest) != WAIT_OBJECT_0) {
            TerminateProcess(child.hProcess, 1);
            WaitForSingleObject(child.hProcess, 2000);
        }
    }
    CloseHandle(readEnd);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return Utf8ToWide(bytes);
}

WString RunYtdlp(const WString& arguments, DWORD limitMs)
{
    if (!IsYtdlpAvailable()) return WString();
    return RunProgram(GetYtdlpPath(), arguments, limitMs);
}
