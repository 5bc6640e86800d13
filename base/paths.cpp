// Executable location, path joining, tests and comparison.
#include "base/paths.h"
#include <vector>

WString GetExePath()
{
    std::vector<WCHAR> buf(MAX_PATH);
    for (;;) {
        // GetModuleFileNameW returns the buffer's size when the path was cut, so the loop doubles
        // the buffer (260, 520, ...) until the length is smaller; 0 is failure and gives the empty
        // path.
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return WString();
        if (n < buf.size()) return WString(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

WString GetExeDirectory()
{
    WString exe = GetExePath();
    // Either separator counts; a path with neither gives ".", and so does the empty result of a
    // failed GetExePath.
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
    return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectoryPath(const WString& path)
{
    DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

WString GetFullPath(const WString& path)
{
    // With no buffer the first call returns the size needed including its terminator; the second
    // returns the length without it, and 0 or anything not below the buffer's size gives back the
    // path unchanged.
    DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::vector<WCHAR> buf(n + 1);
    n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
    if (n == 0 || n >= buf.size()) return path;
    return WString(buf.data(), n);
}

bool SamePath(const WString& a, const WString& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}
