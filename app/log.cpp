// Log file: path, lock, line format and rotation. Any thread may log; each line
// is opened, appended and closed under the lock so a crash loses nothing written.
#include "app/log.h"
#include "app/paths.h"
#include <shlobj.h>
#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
// Process-lifetime lock: never destroyed, so a late writer cannot touch a deleted lock.
CRITICAL_SECTION* LogLock()
{
    // Created on first use by a function-local static, which C++ initialises once even when
    // several threads log at the same moment. Threads that log before InitLog therefore share the
    // same lock.
    static CRITICAL_SECTION* lock = [] {
        auto* cs = new CRITICAL_SECTION;
        InitializeCriticalSection(cs);
        return cs;
    }();
    return lock;
}
// Read without the lock on each LogWrite. InitLog sets it only after g_logPath has been resolved.
std::atomic<bool> g_logEnabled{false};
WString g_logPath;
const DWORD kRotateSize = 1048576;
}

WString GetLogFilePath()
{
    WCHAR base[MAX_PATH] = {0};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, base))) return WString();
    WString folder = JoinPath(base, TEXT("Quorvelline"));
    CreateDirectoryW(folder.c_str(), nullptr);
    return JoinPath(folder, TEXT("quorvelline.log"));
}

// Runs with the lock held. The file is opened only to read its size and is closed before the
// rename. At 1048576 bytes or more it becomes the .old file, replacing the previous one, and the
// next open makes a new empty log.
static void RotateIfFull()
{
    HANDLE f = CreateFileW(g_logPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size;
    BOOL ok = GetFileSizeEx(f, &size);
    CloseHandle(f);
    if (!ok || size.QuadPart < kRotateSize) return;
    WString old = g_logPath + TEXT(".old");
    DeleteFileW(old.c_str());
    MoveFileW(g_logPath.c_str(), old.c_str());
}

void LogWrite(const char* tag, const char* message)
{
    if (!g_logEnabled.load()) return;
    EnterCriticalSection(LogLock());
    RotateIfFull();
    // OPEN_ALWAYS creates the log when it is missing, as it is right after a rotation.
    // FILE_APPEND_DATA puts each line at the end. When the open fails, the line is dropped without
    // a report.
    HANDLE f = CreateFileW(g_logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
        SYSTEMTIME t;
        GetLocalTime(&t);
        // A null tag or message is printed as empty text, so the brackets and the line ending are
        // still written.
        std::string line = StrPrintf("[%04d-%02d-%02d %02d:%02d:%02d] [%s] %s\r\n", t.wYear, t.wMonth,
                                     t.wDay, t.wHour, t.wMinute, t.wSecond, tag ? tag : "",
                                     message ? message : "");
        DWORD written = 0;
        WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(f);
    }
    LeaveCriticalSection(LogLock());
}

void LogWriteF(const char* tag, const char* format, ...)
{
    // Formatted text longer than 2047 bytes is cut by vsnprintf, which still ends it with a NUL.
    char buf[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    LogWrite(tag, buf);
}

void InitLog()
{
    EnterCriticalSection(LogLock());
    g_logPath = GetLogFilePath();
    LeaveCriticalSection(LogLock());
    // When the folder lookup gave no path, logging stays off and every LogWrite returns at once.
    g_logEnabled = !g_logPath.empty();
    LogWrite("INIT", "Quorvelline logger started");
}

void ShutdownLog()
{
    if (!g_logEnabled.load()) return;
    // Written before the flag is cleared, because LogWrite does nothing once the flag is false.
    LogWrite("EXIT", "Quorvelline logger stopped");
    g_logEnabled = false;
}
