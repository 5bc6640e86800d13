// Log file: path, lock, line format and rotation. Any thread may log; each line
// is opened, appended and closed under the lock so a crash loses nothing written.
#include "base/log.h"
#include "base/paths.h"
#include <shlobj.h>
#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
// Process-lifetime lock: never destroyed, so a late writer cannot touch a deleted lock.
CRITICAL_SECTION* LogLock()
{
    static CRITICAL_SECTION* lock = [] {
        auto* cs = new CRITICAL_SECTION;
        InitializeCriticalSection(cs);
        return cs;
    }();
    return lock;
}
std::atomic<bool> g_logEnabled{false};
// Kept like the lock, past the static destructors, for a writer that comes late.
WString& g_logPath = *new WString;
const LONGLONG kRotateSize = 1048576;   // a log this big or bigger moves to ".old"
}

WString GetLogFilePath()
{
    WCHAR base[MAX_PATH] = {0};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, base))) return WString();
    WString folder = JoinPath(base, TEXT("Quorvelline"));
    CreateDirectoryW(folder.c_str(), nullptr);
    return JoinPath(folder, TEXT("quorvelline.log"));
}

static void RotateIfFull()
{
    HANDLE f = CreateFileW(g_logPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size;
    BOOL ok = GetFileSizeEx(f, &size);
    CloseHandle(f);
    if (!ok || size.QuadPart < kRotateSize) return;
    // One replacing move: a ".old" that cannot be deleted now only delays the
    // rotation to a later line instead of stopping it.
    WString old = g_logPath + TEXT(".old");
    MoveFileExW(g_logPath.c_str(), old.c_str(), MOVEFILE_REPLACE_EXISTING);
}

void LogWrite(const char* tag, const char* message)
{
    if (!g_logEnabled.load()) return;
    EnterCriticalSection(LogLock());
    RotateIfFull();
    HANDLE f = CreateFileW(g_logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
        SYSTEMTIME t;
        GetLocalTime(&t);
        std::string line = StrPrintf("[%04d-%02d-%02d %02d:%02d:%02d] [%s] %s\r\n", t.wYear, t.wMonth,
                                     t.wDay, t.wHour, t.wMinute, t.wSecond, tag ? tag : "",
                                     message ? message : "");
        DWORD written = 0;
        WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(f);
    }
    LeaveCriticalSection(LogLock());
}

void LogWide(const char* tag, const WString& message) { LogWrite(tag, WideToUtf8(message).c_str()); }

void LogFormat(const char* tag, const char* format, ...)
{
    char buf[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    LogWrite(tag, buf);
}

void InitLog()
{
    WString path = GetLogFilePath();
    EnterCriticalSection(LogLock());
    g_logPath = path;
    LeaveCriticalSection(LogLock());
    g_logEnabled = !path.empty();
    LogWrite("INIT", "Quorvelline logger started");
}

void ShutdownLog()
{
    if (!g_logEnabled.load()) return;
    LogWrite("EXIT", "Quorvelline logger stopped");
    g_logEnabled = false;
}
