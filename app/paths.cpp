// Executable location, path joining and whole-file writes.
#include "app/paths.h"
#include <vector>

WString GetExePath()
{
    // GetModuleFileNameW returns the full buffer size when it had to cut the path. The loop then
    // doubles the buffer (260, 520, 1040 and so on) until the count comes back smaller. A result
    // of 0 is a failure and gives an empty path.
    std::vector<WCHAR> buf(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return WString();
        if (n < buf.size()) return WString(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

WString GetExeDirectory()
{
    WString exe = GetExePath();
    // Either separator counts. C:\app\x.exe gives C:\app, and a bare name with no separator gives
    // ".".
    size_t cut = exe.find_last_of(TEXT("\\/"));
    if (cut == WString::npos) return TEXT(".");
    return exe.substr(0, cut);
}

WString JoinPath(const WString& folder, const WString& name)
{
    if (folder.empty()) return name;
    WCHAR last = folder.back();
    if (last == '\\' || last == '/') return folder + name;
    return folder + TEXT("\\") + name;
}

bool PathExists(const WString& path)
{
    // An empty path is rejected before the system call. Any attributes at all, whether of a file
    // or a folder, count as existing.
    return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectoryPath(const WString& path)
{
    DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

WString GetFullPath(const WString& path)
{
    // The call without a buffer returns the size needed, including the NUL. The second call
    // returns the length without it. A result of 0, or one at or above the buffer size, gives back
    // the input unchanged.
    DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::vector<WCHAR> buf(n + 1);
    n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
    if (n == 0 || n >= buf.size()) return path;
    return WString(buf.data(), n);
}

bool WriteWholeFile(const WString& path, const std::string& bytes)
{
    // Written beside the target and moved over it, so that a failed write (a full disk)
    // leaves the file that was there before whole.
    WString temporary = path + WStrPrintf(".%lu-%lu.new", static_cast<unsigned long>(GetCurrentProcessId()),
                                          static_cast<unsigned long>(GetCurrentThreadId()));
    HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // Sizes of 0x7fffffff bytes or more are refused before WriteFile, whose count is a DWORD. A
    // short write also counts as failure.
    bool ok = bytes.size() < 0x7fffffff &&
              WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    // Flushed before closing and moving, so the data is on disk before it takes the old file's
    // place.
    ok = ok && FlushFileBuffers(file);
    // The first error is saved before CloseHandle, MoveFileExW or DeleteFileW can change
    // GetLastError. ERROR_WRITE_FAULT is reported when none was recorded.
    DWORD error = ok ? 0 : GetLastError();
    // Closed even after a failed write, because the temporary file must be closed before it can be
    // moved or deleted.
    ok = CloseHandle(file) && ok;
    if (ok && !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        error = GetLastError();
    }
    if (!ok) {
        if (!error) error = GetLastError();
        DeleteFileW(temporary.c_str());
        SetLastError(error ? error : ERROR_WRITE_FAULT);
    }
    return ok;
}
