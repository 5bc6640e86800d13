// The yt-dlp runner: one pipe for standard output and standard error, a hidden child,
// reading until the child closes its output (or is silent too long). From the window's
// thread the run goes on a worker through the wait the web requests use, and Escape ends
// the child with every process it started. The argument texts are built in
// ytdlp_arguments.cpp.
#include "online/youtube/ytdlp_runner.h"
#include "base/settings.h"
#include "base/paths.h"
#include "online/request_wait.h"
#include <memory>

bool IsYtdlpAvailable()
{
    WString path = GetYtdlpPath();
    return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// The child and every process it starts belong to one job, so that giving the run up
// ends them all (the tool may run helpers of its own). Without a job, the child alone.
HANDLE JobOf(HANDLE process)
{
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job && !AssignProcessToJobObject(job, process)) {
        CloseHandle(job);
        job = nullptr;
    }
    return job;
}

void EndChild(HANDLE process, HANDLE job)
{
    if (job) TerminateJobObject(job, 1);
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 2000);
}

WString RunProgramHere(const WString& program, const WString& arguments, DWORD silenceMs, DWORD exitWaitMs,
                       const std::atomic<bool>& cancelled, bool* started, DWORD* exitCode)
{
    *started = false;
    *exitCode = STILL_ACTIVE;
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
    *started = true;
    HANDLE job = JobOf(child.hProcess);

    // Read what is there, waiting on the child between reads, until the output closes.
    // The time that counts is the time since the last output: a child that keeps writing
    // runs as long as it needs, and only one silent for `silenceMs` with its output open
    // is taken as hung. The waits between empty looks grow to 50 ms.
    std::string bytes;
    DWORD lastOutput = GetTickCount(), pause = 1;
    bool exited = false, closed = false, givenUp = false;
    for (;;) {
        if (cancelled) {
            givenUp = true;
            break;
        }
        DWORD available = 0;
        if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr)) {   // closed and drained
            closed = true;
            break;
        }
        if (available > 0) {
            char chunk[4095];
            DWORD got = 0;
            if (!ReadFile(readEnd, chunk, available < sizeof chunk ? available : sizeof chunk, &got, nullptr) ||
                got == 0) {
                closed = true;
                break;
            }
            bytes.append(chunk, got);
            lastOutput = GetTickCount();
            pause = 1;
            continue;
        }
        // The child is gone and all it wrote has been read; a process it started
        // may still hold the pipe open, and is not waited for.
        if (exited) break;
        if (GetTickCount() - lastOutput >= silenceMs) break;
        if (WaitForSingleObject(child.hProcess, pause) == WAIT_OBJECT_0) exited = true;
        if (pause < 50) pause *= 2;
    }
    if (givenUp) {
        EndChild(child.hProcess, job);
        bytes.clear();
    } else if (!exited && !closed) {
        // Silent for the whole limit with its output still open: hung.
        EndChild(child.hProcess, job);
    } else if (!exited) {
        // The output has ended; the child may take a while to finish, and is left to it.
        WaitForSingleObject(child.hProcess, exitWaitMs);
    }
    CloseHandle(readEnd);
    if (!GetExitCodeProcess(child.hProcess, exitCode)) *exitCode = STILL_ACTIVE;
    if (job) CloseHandle(job);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return Utf8ToWide(bytes);
}

}  // namespace

WString RunProgram(const WString& program, const WString& arguments, DWORD silenceMs, DWORD exitWaitMs,
                   bool* started, DWORD* exitCode)
{
    // The run owns copies of everything: after Escape it ends the child on its own.
    struct Run {
        WString program, arguments, output;
        DWORD silenceMs, exitWaitMs;
        bool started = false;
        DWORD exitCode = STILL_ACTIVE;
    };
    std::shared_ptr<Run> run = std::make_shared<Run>();
    run->program = program;
    run->arguments = arguments;
    run->silenceMs = silenceMs;
    run->exitWaitMs = exitWaitMs;
    bool finished = RunWithoutBlockingWindow([run](const std::atomic<bool>& cancelled) {
        run->output = RunProgramHere(run->program, run->arguments, run->silenceMs, run->exitWaitMs, cancelled,
                                     &run->started, &run->exitCode);
    });
    if (started) *started = finished && run->started;
    if (exitCode) *exitCode = finished ? run->exitCode : STILL_ACTIVE;
    return finished ? run->output : WString();
}

WString RunYtdlp(const WString& arguments, DWORD silenceMs)
{
    if (!IsYtdlpAvailable()) return WString();
    return RunProgram(GetYtdlpPath(), arguments, silenceMs, kYtdlpExitWaitMs);
}
