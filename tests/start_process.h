// Starting a child process from a test. Under heavy load wine has, rarely, refused a
// start at once (error 1359, the child never ran); that is a start that never happened,
// so it is tried again, three times in all, and each refusal is reported.
#pragma once
#include <windows.h>
#include <cstdio>

inline BOOL StartTestProcess(const WCHAR* program, WCHAR* commandLine, BOOL inheritHandles, DWORD flags,
                             void* environment, const WCHAR* folder, STARTUPINFOW* startup,
                             PROCESS_INFORMATION* process)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt) Sleep(250);
        if (CreateProcessW(program, commandLine, nullptr, nullptr, inheritHandles, flags, environment, folder, startup,
                           process))
            return TRUE;
        DWORD error = GetLastError();
        fprintf(stderr, "starting a child process failed (error %u)\n", static_cast<unsigned>(error));
        SetLastError(error);
    }
    return FALSE;
}
