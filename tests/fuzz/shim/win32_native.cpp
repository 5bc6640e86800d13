// Native stand-ins for the Win32 functions the scanners call: UTF-8 and ANSI (Windows-1252)
// conversion with the platform's replacement and error rules, case folding for the common
// alphabets, and file functions over a few files held in memory (shim_files.h).
#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>
#include <wincrypt.h>
#include "tests/fuzz/shim/shim_files.h"
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

thread_local DWORD lastError = 0;

// Windows-1252 bytes 0x80..0x9F; the five it leaves undefined keep their own value.
const WCHAR kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Decodes one UTF-8 character at p (n bytes left); returns the bytes used and sets *code,
// or U+FFFD and the bytes of the broken sequence with *bad set.
size_t DecodeUtf8(const unsigned char* p, size_t n, uint32_t* code, bool* bad)
{
    *bad = false;
    unsigned char c = p[0];
    if (c < 0x80) { *code = c; return 1; }
    size_t length;
    uint32_t value, minimum;
    // C0 and C1 are left out because they could only start overlong forms. F5 and above, and stray
    // continuation bytes, fall to the last branch and use up one byte.
    if (c >= 0xC2 && c <= 0xDF) { length = 2; value = c & 0x1F; minimum = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { length = 3; value = c & 0x0F; minimum = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { length = 4; value = c & 0x07; minimum = 0x10000; }
    else { *code = 0xFFFD; *bad = true; return 1; }
    size_t i = 1;
    for (; i < length; ++i) {
        // On a missing or wrong continuation byte, only the lead and the good bytes before it are
        // used up, and the breaking byte is read again as a new lead. For example, E2 82 41 uses 2
        // bytes and gives U+FFFD, then 'A'.
        if (i >= n || (p[i] & 0xC0) != 0x80) { *code = 0xFFFD; *bad = true; return i; }
        value = (value << 6) | (p[i] & 0x3F);
    }
    // Overlong forms (E0 80 80 gives 0, below 0x800), values past U+10FFFF (F4 90 80 80 gives
    // 0x110000) and surrogates use up the whole sequence and give one U+FFFD.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        *code = 0xFFFD; *bad = true; return length;
    }
    *code = value;
    return length;
}

WCHAR LowerOne(WCHAR c)
{
    if (c >= 'A' && c <= 'Z') return static_cast<WCHAR>(c + 32);
    // Latin-1 capitals C0 to DE move up by 32. D7, the multiplication sign, is skipped.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<WCHAR>(c + 32);
    // In Latin Extended-A, capitals sit at even code points with the small letter after them. In
    // 139 to 148 and 179 to 17E the capitals are odd instead. So 0x100 becomes 0x101, 0x139
    // becomes 0x13A, and a small letter stays as it is.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x178) {
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddUpper ? (c & 1) : !(c & 1)) return static_cast<WCHAR>(c + 1);
        return c;
    }
    if (c == 0x178) return 0xFF;
    // Greek capitals become small by adding 32, leaving out 0x3A2, which has no letter.
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<WCHAR>(c + 32);
    // Cyrillic 400 to 40F maps to 450 to 45F, and 410 to 42F maps to 430 to 44F.
    if (c >= 0x400 && c <= 0x40F) return static_cast<WCHAR>(c + 80);
    if (c >= 0x410 && c <= 0x42F) return static_cast<WCHAR>(c + 32);
    return c;
}

// Only the ASCII, Latin-1, Greek and Cyrillic ranges are changed here.
WCHAR UpperOne(WCHAR c)
{
    if (c >= 'a' && c <= 'z') return static_cast<WCHAR>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<WCHAR>(c - 32);
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<WCHAR>(c - 32);
    if (c >= 0x430 && c <= 0x44F) return static_cast<WCHAR>(c - 32);
    if (c >= 0x450 && c <= 0x45F) return static_cast<WCHAR>(c - 80);
    return c;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLength, WCHAR* dst, int dstLength)
{
    // Bad arguments fail with error 87. A dstLength of 0 asks only for the length needed.
    if (!src || dstLength < 0 || (dstLength > 0 && !dst)) { lastError = 87; return 0; }
    // A negative length means NUL-terminated, and the NUL is counted and converted too, so the
    // result includes it.
    size_t n = srcLength < 0 ? strlen(src) + 1 : static_cast<size_t>(srcLength);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
    size_t out = 0;
    // Every unit is counted even after the buffer is full. This way the same pass gives the size,
    // and an overflow is found at the end.
    auto put = [&](WCHAR c) {
        if (dstLength && out < static_cast<size_t>(dstLength)) dst[out] = c;
        ++out;
    };
    if (codePage == CP_UTF8) {
        for (size_t i = 0; i < n;) {
            uint32_t code;
            bool bad;
            i += DecodeUtf8(p + i, n - i, &code, &bad);
            // With MB_ERR_INVALID_CHARS, the first bad sequence fails the whole call. Without it,
            // the bad sequence becomes U+FFFD.
            if (bad && (flags & MB_ERR_INVALID_CHARS)) { lastError = ERROR_NO_UNICODE_TRANSLATION; return 0; }
            if (code >= 0x10000) {
                put(static_cast<WCHAR>(0xD800 + ((code - 0x10000) >> 10)));
                put(static_cast<WCHAR>(0xDC00 + ((code - 0x10000) & 0x3FF)));
            } else {
                put(static_cast<WCHAR>(code));
            }
        }
    } else {
        // Any code page other than UTF-8 is read as Windows-1252. Bytes 80 to 9F go through the
        // table, and every other byte keeps its value.
        for (size_t i = 0; i < n; ++i)
            put(p[i] >= 0x80 && p[i] < 0xA0 ? kCp1252High[p[i] - 0x80] : static_cast<WCHAR>(p[i]));
    }
    // If the buffer is too small the call fails and returns 0, even though dst already holds the
    // first dstLength units.
    if (dstLength && out > static_cast<size_t>(dstLength)) { lastError = ERROR_INSUFFICIENT_BUFFER; return 0; }
    return static_cast<int>(out);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcLength, char* dst, int dstLength,
                        const char* defaultChar, BOOL* usedDefault)
{
    if (!src || dstLength < 0 || (dstLength > 0 && !dst)) { lastError = 87; return 0; }
    size_t n = 0;
    // A negative length counts the terminating NUL, as in MultiByteToWideChar.
    if (srcLength < 0) { while (src[n]) ++n; ++n; } else n = static_cast<size_t>(srcLength);
    size_t out = 0;
    auto put = [&](unsigned char c) {
        if (dstLength && out < static_cast<size_t>(dstLength)) dst[out] = static_cast<char>(c);
        ++out;
    };
    if (usedDefault) *usedDefault = FALSE;
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = src[i];
        if (codePage == CP_UTF8) {
            // A valid surrogate pair becomes one four-byte character. A lone surrogate fails the
            // call under WC_ERR_INVALID_CHARS, and otherwise becomes EF BF BD.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (src[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                if (flags & WC_ERR_INVALID_CHARS) { lastError = ERROR_NO_UNICODE_TRANSLATION; return 0; }
                c = 0xFFFD;
            }
            if (c < 0x80) put(static_cast<unsigned char>(c));
            else if (c < 0x800) { put(0xC0 | (c >> 6)); put(0x80 | (c & 0x3F)); }
            else if (c < 0x10000) { put(0xE0 | (c >> 12)); put(0x80 | ((c >> 6) & 0x3F)); put(0x80 | (c & 0x3F)); }
            else { put(0xF0 | (c >> 18)); put(0x80 | ((c >> 12) & 0x3F)); put(0x80 | ((c >> 6) & 0x3F)); put(0x80 | (c & 0x3F)); }
        } else {
            int byte = -1;
            // ASCII and A0 to FF keep their value, and anything else is looked up in the table.
            if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) byte = static_cast<int>(c);
            else for (int k = 0; k < 32; ++k) if (kCp1252High[k] == c) byte = 0x80 + k;
            // A character with no byte, such as U+4E00, becomes the first byte of defaultChar, or
            // '?' when none is given, and usedDefault is set.
            if (byte < 0) {
                byte = defaultChar ? static_cast<unsigned char>(*defaultChar) : '?';
                if (usedDefault) *usedDefault = TRUE;
            }
            put(static_cast<unsigned char>(byte));
        }
    }
    if (dstLength && out > static_cast<size_t>(dstLength)) { lastError = ERROR_INSUFFICIENT_BUFFER; return 0; }
    return static_cast<int>(out);
}

// Both case changes work in place on exactly length units and ignore any NUL.
DWORD CharLowerBuffW(WCHAR* text, DWORD length)
{
    for (DWORD i = 0; i < length; ++i) text[i] = LowerOne(text[i]);
    return length;
}

DWORD CharUpperBuffW(WCHAR* text, DWORD length)
{
    for (DWORD i = 0; i < length; ++i) text[i] = UpperOne(text[i]);
    return length;
}

int lstrlenW(const WCHAR* text)
{
    if (!text) return 0;
    int n = 0;
    while (text[n]) ++n;
    return n;
}

// Code units are compared in order, with no locale, so the result is -1, 0 or 1. A shorter string
// that is a prefix of the other sorts first, because its NUL is smaller.
int lstrcmpW(const WCHAR* a, const WCHAR* b)
{
    for (;; ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (!*a) return 0;
    }
}

int lstrcmpiW(const WCHAR* a, const WCHAR* b)
{
    for (;; ++a, ++b) {
        WCHAR x = LowerOne(*a), y = LowerOne(*b);
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

// The locale is ignored and NORM_IGNORECASE is the only flag used. When one string is a prefix of
// the other, the length decides.
int CompareStringW(DWORD, DWORD flags, const WCHAR* a, int aLength, const WCHAR* b, int bLength)
{
    size_t n = aLength < 0 ? static_cast<size_t>(lstrlenW(a)) : static_cast<size_t>(aLength);
    size_t m = bLength < 0 ? static_cast<size_t>(lstrlenW(b)) : static_cast<size_t>(bLength);
    for (size_t i = 0; i < n && i < m; ++i) {
        WCHAR x = a[i], y = b[i];
        if (flags & NORM_IGNORECASE) x = LowerOne(x), y = LowerOne(y);
        if (x != y) return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
    return n == m ? CSTR_EQUAL : n < m ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}

void SecureZeroMemory(void* memory, size_t bytes) { memset(memory, 0, bytes); }

DWORD GetLastError(void) { return lastError; }
void SetLastError(DWORD error) { lastError = error; }
DWORD GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }
// The thread id given is the process id.
DWORD GetCurrentThreadId(void) { return static_cast<DWORD>(getpid()); }
void Sleep(DWORD) {}
// The clock always reads zero.
void GetSystemTimeAsFileTime(FILETIME* now) { *now = FILETIME{0, 0}; }
// No file is ever found, with error 2, so folder scans come back empty.
HANDLE FindFirstFileW(const WCHAR*, WIN32_FIND_DATAW*)
{
    lastError = 2;
    return INVALID_HANDLE_VALUE;
}
BOOL FindNextFileW(HANDLE, WIN32_FIND_DATAW*) { return FALSE; }
BOOL FindClose(HANDLE) { return TRUE; }
ULONGLONG GetTickCount64(void)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    // Milliseconds from the monotonic clock. GetTickCount cuts this to 32 bits.
    return static_cast<ULONGLONG>(t.tv_sec) * 1000 + static_cast<ULONGLONG>(t.tv_nsec / 1000000);
}
DWORD GetTickCount(void) { return static_cast<DWORD>(GetTickCount64()); }

namespace {

// The one store for all files, created on first use and keyed by the folded path.
std::map<std::u16string, std::string>& Files()
{
    static std::map<std::u16string, std::string> files;
    return files;
}

// A handle points to one of these. Each handle has its own position, and the data is looked up by
// path on each call, so every handle sees the others' writes.
struct OpenFile {
    std::u16string path;
    size_t position = 0;
    bool write = false;
};

std::u16string Folded(const WCHAR* path)
{
    std::u16string out;
    // '/' becomes '\' and letters are lowered, so "C:/In/X.PLS" and "c:\in\x.pls" name the same
    // file.
    for (; *path; ++path) out += *path == '/' ? u'\\' : LowerOne(*path);
    return out;
}

}  // namespace

void ShimPutFile(const std::u16string& path, const std::string& bytes) { Files()[Folded(path.c_str())] = bytes; }

// bytes may be null when only checking that the file exists.
bool ShimGetFile(const std::u16string& path, std::string* bytes)
{
    auto it = Files().find(Folded(path.c_str()));
    if (it == Files().end()) return false;
    if (bytes) *bytes = it->second;
    return true;
}

void ShimClearFiles() { Files().clear(); }

HANDLE CreateFileW(const WCHAR* path, DWORD access, DWORD, void*, DWORD creation, DWORD, HANDLE)
{
    std::u16string name = Folded(path);
    auto it = Files().find(name);
    bool exists = it != Files().end();
    // A missing file can only be created with write access and a creation mode other than
    // OPEN_EXISTING.
    if (!exists && (creation == OPEN_EXISTING || !(access & GENERIC_WRITE))) {
        lastError = ERROR_FILE_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    // Error 80 when the file exists and CREATE_NEW was asked for.
    if (exists && creation == CREATE_NEW) {
        lastError = 80;   // ERROR_FILE_EXISTS
        return INVALID_HANDLE_VALUE;
    }
    // A new file, or CREATE_ALWAYS, starts empty. Any other mode keeps the bytes, and writing
    // starts at position 0.
    if (!exists || creation == CREATE_ALWAYS) Files()[name].clear();
    // The handle is allocated here and freed only by CloseHandle, so each handle must come from
    // CreateFileW and be closed once.
    OpenFile* file = new OpenFile;
    file->path = name;
    file->write = (access & GENERIC_WRITE) != 0;
    return file;
}

BOOL ReadFile(HANDLE handle, void* buffer, DWORD bytes, DWORD* read, void*)
{
    OpenFile* file = static_cast<OpenFile*>(handle);
    const std::string& data = Files()[file->path];
    // At or past the end, the read succeeds with 0 bytes, which is how the caller sees the end of
    // the file.
    size_t n = file->position < data.size() ? data.size() - file->position : 0;
    if (n > bytes) n = bytes;
    if (n) memcpy(buffer, data.data() + file->position, n);
    file->position += n;
    if (read) *read = static_cast<DWORD>(n);
    return TRUE;
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD bytes, DWORD* written, void*)
{
    OpenFile* file = static_cast<OpenFile*>(handle);
    if (written) *written = 0;
    if (!file->write) { lastError = ERROR_ACCESS_DENIED; return FALSE; }
    std::string& data = Files()[file->path];
    // Writing past the end first fills the gap with zero bytes.
    if (data.size() < file->position + bytes) data.resize(file->position + bytes);
    if (bytes) memcpy(&data[file->position], buffer, bytes);
    file->position += bytes;
    if (written) *written = bytes;
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE handle, LARGE_INTEGER* size)
{
    size->QuadPart = static_cast<LONGLONG>(Files()[static_cast<OpenFile*>(handle)->path].size());
    return TRUE;
}

BOOL SetEndOfFile(HANDLE handle)
{
    OpenFile* file = static_cast<OpenFile*>(handle);
    if (!file->write) return FALSE;
    // The file is cut or zero-extended to the handle's position.
    Files()[file->path].resize(file->position);
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) { return static_cast<OpenFile*>(handle)->write ? TRUE : FALSE; }

BOOL CloseHandle(HANDLE handle)
{
    delete static_cast<OpenFile*>(handle);
    return TRUE;
}

BOOL MoveFileExW(const WCHAR* from, const WCHAR* to, DWORD flags)
{
    auto it = Files().find(Folded(from));
    if (it == Files().end()) { lastError = ERROR_FILE_NOT_FOUND; return FALSE; }
    std::u16string target = Folded(to);
    // An existing target makes the move fail with error 183 unless MOVEFILE_REPLACE_EXISTING is
    // given. Otherwise the bytes move over and the old name is removed.
    if (Files().count(target) && !(flags & MOVEFILE_REPLACE_EXISTING)) { lastError = 183; return FALSE; }
    std::string bytes = std::move(it->second);
    Files().erase(it);
    Files()[target] = std::move(bytes);
    return TRUE;
}

BOOL DeleteFileW(const WCHAR* path)
{
    if (Files().erase(Folded(path))) return TRUE;
    lastError = ERROR_FILE_NOT_FOUND;
    return FALSE;
}

DWORD GetFileAttributesW(const WCHAR* path)
{
    if (Files().count(Folded(path))) return FILE_ATTRIBUTE_NORMAL;
    lastError = ERROR_FILE_NOT_FOUND;
    return INVALID_FILE_ATTRIBUTES;
}

// No folder can be created, and every environment variable is missing (error 203).
BOOL CreateDirectoryW(const WCHAR*, void*) { lastError = ERROR_ACCESS_DENIED; return FALSE; }
DWORD GetEnvironmentVariableW(const WCHAR*, WCHAR*, DWORD) { lastError = 203; return 0; }   // ERROR_ENVVAR_NOT_FOUND

// The locks do nothing; each run here uses a single thread.
void AcquireSRWLockShared(SRWLOCK*) {}
void ReleaseSRWLockShared(SRWLOCK*) {}
void AcquireSRWLockExclusive(SRWLOCK*) {}
void ReleaseSRWLockExclusive(SRWLOCK*) {}

// No shell folder is found, so the caller gets an empty path and E_FAIL.
HRESULT SHGetFolderPathW(HWND, int, HANDLE, DWORD, WCHAR* path)
{
    if (path) path[0] = 0;
    return E_FAIL;
}
// Data protection and base64 conversion always fail, with empty output.
BOOL CryptProtectData(DATA_BLOB*, const WCHAR*, DATA_BLOB*, void*, void*, DWORD, DATA_BLOB* out)
{
    out->cbData = 0;
    out->pbData = nullptr;
    return FALSE;
}
BOOL CryptUnprotectData(DATA_BLOB*, WCHAR**, DATA_BLOB*, void*, void*, DWORD, DATA_BLOB* out)
{
    out->cbData = 0;
    out->pbData = nullptr;
    return FALSE;
}
BOOL CryptBinaryToStringW(const BYTE*, DWORD, DWORD, WCHAR*, DWORD* chars) { *chars = 0; return FALSE; }
BOOL CryptStringToBinaryW(const WCHAR*, DWORD, DWORD, BYTE*, DWORD* size, DWORD*, DWORD*) { *size = 0; return FALSE; }
void* LocalFree(void*) { return nullptr; }

HWND GetActiveWindow(void) { return nullptr; }
BOOL IsWindow(HWND) { return FALSE; }
BOOL PostMessageW(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
BOOL SetPropW(HWND, const WCHAR*, HANDLE) { return FALSE; }
BOOL SetForegroundWindow(HWND) { return FALSE; }
BOOL GetCursorPos(POINT* point) { point->x = point->y = 0; return TRUE; }
HMENU CreatePopupMenu(void) { return nullptr; }
BOOL AppendMenuW(HMENU, UINT, UINT_PTR, const WCHAR*) { return FALSE; }
BOOL TrackPopupMenu(HMENU, UINT, int, int, int, HWND, const void*) { return FALSE; }
BOOL PeekMessageW(MSG*, HWND, UINT, UINT, UINT) { return FALSE; }
BOOL DestroyMenu(HMENU) { return FALSE; }
// The file dialogs return FALSE, as when the user cancels.
BOOL GetOpenFileNameW(OPENFILENAMEW*) { return FALSE; }
BOOL GetSaveFileNameW(OPENFILENAMEW*) { return FALSE; }
// No thread is started, and the caller gets a null handle.
HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE, void*, DWORD, DWORD*) { return nullptr; }

// The clipboard is always empty.
HANDLE GetClipboardData(UINT) { return nullptr; }
void* GlobalLock(HANDLE) { return nullptr; }
BOOL GlobalUnlock(HANDLE) { return FALSE; }
size_t GlobalSize(HANDLE) { return 0; }
HWND GetMainWindow() { return nullptr; }   // text.cpp asks it for a message-box owner
