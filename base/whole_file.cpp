// Whole-file writes through a new file put in place, and whole-file reads.
#include "base/whole_file.h"

namespace {

const size_t kMaxWholeFileBytes = 64 * 1024 * 1024;

bool WriteAll(HANDLE file, const std::string& bytes)
{
    DWORD written = 0;
    return bytes.size() < 0x7fffffff &&
           WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

// The file itself written over, as the profile functions write: the only way into a
// file another program holds open.
bool RewriteInPlace(const WString& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = WriteAll(file, bytes) && SetEndOfFile(file);
    return CloseHandle(file) && ok;
}

bool PutInPlace(const WString& temporary, const WString& path, HeldOpenFile heldOpen)
{
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (heldOpen == HeldOpenFile::Fail) return MoveFileExW(temporary.c_str(), path.c_str(), flags);
    // A file another program is reading at this moment (a second instance, a virus
    // scanner) cannot be replaced: that moment is waited out.
    for (int attempt = 0; attempt < 25; ++attempt) {
        if (MoveFileExW(temporary.c_str(), path.c_str(), flags)) return true;
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;   // not a matter of waiting
        Sleep(20);
    }
    return false;
}

}  // namespace

bool WriteWholeFile(const WString& path, const std::string& bytes, HeldOpenFile heldOpen)
{
    // Written beside the target and moved over it, so that a failed write (a full disk)
    // leaves the file that was there before whole.
    WString temporary = path + WStrPrintf(".%lu-%lu.new", static_cast<unsigned long>(GetCurrentProcessId()),
                                          static_cast<unsigned long>(GetCurrentThreadId()));
    HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = WriteAll(file, bytes) && FlushFileBuffers(file);
    DWORD error = ok ? 0 : GetLastError();
    ok = CloseHandle(file) && ok;
    if (ok && !PutInPlace(temporary, path, heldOpen)) {
        ok = false;
        error = GetLastError();
        if (heldOpen == HeldOpenFile::WaitThenRewrite) {
            // Held open for longer (an editor): the whole new text was written once, so it fits.
            DeleteFileW(temporary.c_str());
            return RewriteInPlace(path, bytes);
        }
    }
    if (!ok) {
        if (!error) error = GetLastError();
        DeleteFileW(temporary.c_str());
        SetLastError(error ? error : ERROR_WRITE_FAULT);
    }
    return ok;
}

bool ReadWholeFileBytes(const WString& path, std::string& bytes, bool* missing)
{
    bytes.clear();
    if (missing) *missing = false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (missing) *missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return false;
    }
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 &&
              static_cast<unsigned long long>(size.QuadPart) <= kMaxWholeFileBytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        size_t done = 0;
        while (ok && done < bytes.size()) {
            DWORD got = 0;
            ok = ReadFile(file, &bytes[done], static_cast<DWORD>(bytes.size() - done), &got, nullptr) && got > 0;
            done += got;
        }
    }
    CloseHandle(file);
    if (!ok) bytes.clear();
    return ok;
}
