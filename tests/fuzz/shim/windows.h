// The Win32 names the program's text scanners and readers use, for their native fuzzing
// builds: the same sizes as under winelib (WCHAR is char16_t, TEXT("") is u"").
// win32_native.cpp implements the text functions as the platform does, and the file
// functions over files held in memory.
#pragma once
#include <stddef.h>
#include <stdint.h>

// DWORD and ULONG are uint32_t rather than unsigned long, so they stay 32 bits on a 64-bit host
// where long is 64 bits, and struct layouts built from them keep their platform sizes.
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int BOOL;
typedef int INT;
typedef unsigned int UINT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
// The pointer-sized names follow intptr_t and uintptr_t, so WPARAM, LPARAM and the *_PTR types can
// carry a pointer on either word size.
typedef intptr_t LONG_PTR;
typedef intptr_t INT_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t DWORD_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef char CHAR;
// char16_t makes each WCHAR one 2-byte UTF-16 code unit, and a literal built by TEXT already has
// this type, so it converts to LPCWSTR without a cast.
typedef char16_t WCHAR;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* HANDLE;
// Each handle kind points to its own incomplete struct, so passing an HMENU where an HWND is
// expected fails to compile. None of these structs is ever defined.
typedef struct HWND__* HWND;
typedef struct HINSTANCE__* HINSTANCE;
typedef struct HMENU__* HMENU;
typedef struct HICON__* HICON;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* LPWSTR;
// The T names are fixed to their wide forms; there is no narrow build of them.
typedef const WCHAR* LPCTSTR;
typedef WCHAR* LPTSTR;
typedef DWORD* LPDWORD;
typedef BOOL* LPBOOL;
// Fields are reached as .u.LowPart or .QuadPart. On a little-endian host, QuadPart 0x100000002
// reads as LowPart 2 and HighPart 1.
typedef union { struct { DWORD LowPart; LONG HighPart; } u; LONGLONG QuadPart; } LARGE_INTEGER;

// Token pasting means TEXT takes only a string literal: TEXT("ab") becomes u"ab", a const
// char16_t[3]. A variable passed in does not form a valid token.
#define TEXT(s) u##s
#define WINAPI
#define CALLBACK
#define TRUE 1
#define FALSE 0
#define MAX_PATH 260
// All bits set and distinct from a null pointer, so a file handle must be tested against this
// value, not against nullptr.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

#define CP_ACP 0
#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x08
#define WC_ERR_INVALID_CHARS 0x80
#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_WRITE_FAULT 29
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_NO_UNICODE_TRANSLATION 1113
// Access rights are bits that combine: GENERIC_READ | GENERIC_WRITE is 0xC0000000.
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 1
#define FILE_SHARE_WRITE 2
#define FILE_SHARE_DELETE 4
// Creation dispositions are a numbered choice, not bits: pass exactly one of them.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define FILE_ATTRIBUTE_NORMAL 0x80
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
// These are bits: 1 | 8 = 9 asks for both replacement and write-through.
#define MOVEFILE_REPLACE_EXISTING 1
#define MOVEFILE_WRITE_THROUGH 8
#define CF_UNICODETEXT 13
#define WM_USER 0x0400
#define WM_APP 0x8000
#define LOCALE_INVARIANT 0x007f
#define LOCALE_USER_DEFAULT 0x0400
#define NORM_IGNORECASE 1
// Subtracting 2 from a CompareStringW result gives the C-style sign: 1, 2 and 3 become -1, 0 and
// 1.
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

// cbData counts bytes at lpData, not characters. Five WCHARs plus a terminator is 12 bytes.
typedef struct tagCOPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    PVOID lpData;
} COPYDATASTRUCT, *PCOPYDATASTRUCT;

// Text: as the platform converts, folds and measures.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLength, WCHAR* dst, int dstLength);
// Lengths count units of each side's own type. A source length of -1 means NUL-terminated, and the
// count then includes the terminator. A destination length of 0 asks only for the size needed.
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcLength, char* dst, int dstLength,
                        const char* defaultChar, BOOL* usedDefault);
// Folds in place over exactly length code units, not up to a NUL.
DWORD CharLowerBuffW(WCHAR* text, DWORD length);
DWORD CharUpperBuffW(WCHAR* text, DWORD length);
// Counts code units, not code points: a surrogate pair counts as 2.
int lstrlenW(const WCHAR* text);
// These return below zero, zero or above zero, unlike CompareStringW's 1 to 3.
int lstrcmpiW(const WCHAR* a, const WCHAR* b);
int lstrcmpW(const WCHAR* a, const WCHAR* b);
// NORM_IGNORECASE folds as CharLowerBuffW does; otherwise code units are compared.
int CompareStringW(DWORD locale, DWORD flags, const WCHAR* a, int aLength, const WCHAR* b, int bLength);
void SecureZeroMemory(void* memory, size_t bytes);
DWORD GetLastError(void);
void SetLastError(DWORD error);
DWORD GetCurrentProcessId(void);
// The 32-bit count wraps after 2^32 ms. Unsigned subtraction still gives the right elapsed time
// across one wrap: 0x10 - 0xFFFFFFF0 is 0x20.
DWORD GetTickCount(void);
ULONGLONG GetTickCount64(void);

// Files: those shim_files.h holds in memory.
HANDLE CreateFileW(const WCHAR* path, DWORD access, DWORD share, void* security, DWORD creation, DWORD flags,
                   HANDLE templateFile);
// A success can read fewer bytes than asked, and it reads 0 at end of file, so readers must loop.
BOOL ReadFile(HANDLE file, void* buffer, DWORD bytes, DWORD* read, void* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytes, DWORD* written, void* overlapped);
// QuadPart holds the full 64-bit size.
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);   // files are in memory: nothing to flush
BOOL CloseHandle(HANDLE handle);
// Without MOVEFILE_REPLACE_EXISTING the move fails when the target already exists.
BOOL MoveFileExW(const WCHAR* from, const WCHAR* to, DWORD flags);
BOOL DeleteFileW(const WCHAR* path);
DWORD GetFileAttributesW(const WCHAR* path);
BOOL CreateDirectoryW(const WCHAR* path, void* security);
DWORD GetEnvironmentVariableW(const WCHAR* name, WCHAR* buffer, DWORD chars);   // none is set
// All bits set includes FILE_ATTRIBUTE_DIRECTORY, so test for this value before testing the
// directory bit.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define FILE_ATTRIBUTE_DIRECTORY 0x10
// The 64-bit time is split across two DWORDs and rebuilt as (high << 32) | low.
typedef struct { DWORD dwLowDateTime, dwHighDateTime; } FILETIME;
// The file size is likewise split into high and low halves. cFileName holds at most MAX_PATH (260)
// units, including its terminator.
typedef struct {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime, ftLastAccessTime, ftLastWriteTime;
    DWORD nFileSizeHigh, nFileSizeLow, dwReserved0, dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW;
// No search finds anything: the in-memory files are not listed.
HANDLE FindFirstFileW(const WCHAR* pattern, WIN32_FIND_DATAW* found);
BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* found);
BOOL FindClose(HANDLE search);
void GetSystemTimeAsFileTime(FILETIME* now);
DWORD GetCurrentThreadId(void);
void Sleep(DWORD milliseconds);

// The profile reader over the in-memory files, by the settings file's own rules
// (profile_native.cpp, which links base/ini_text.cpp).
DWORD GetPrivateProfileStringW(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, WCHAR* buffer,
                               DWORD bufferChars, const WCHAR* path);
// The result is unsigned: a default of -1 returned unchanged reads as 4294967295 unless it is cast
// back to int.
UINT GetPrivateProfileIntW(const WCHAR* section, const WCHAR* key, INT defaultValue, const WCHAR* path);
DWORD GetPrivateProfileSectionW(const WCHAR* section, WCHAR* buffer, DWORD bufferChars, const WCHAR* path);
BOOL WritePrivateProfileStringW(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* path);
BOOL WritePrivateProfileSectionW(const WCHAR* section, const WCHAR* lines, const WCHAR* path);

// Locks: the harnesses run on one thread.
typedef struct { void* Ptr; } SRWLOCK;
// Zeroes the single field, so it can initialise a static lock.
#define SRWLOCK_INIT {0}
// Each acquire must be released by the matching call of the same kind, shared or exclusive.
void AcquireSRWLockShared(SRWLOCK* lock);
void ReleaseSRWLockShared(SRWLOCK* lock);
void AcquireSRWLockExclusive(SRWLOCK* lock);
void ReleaseSRWLockExclusive(SRWLOCK* lock);

// Windows, menus, threads and the clipboard: there are none (creating one fails).
typedef struct tagPOINT { LONG x, y; } POINT;
typedef DWORD (*LPTHREAD_START_ROUTINE)(void*);
#define MF_STRING 0
#define TPM_NONOTIFY 0x80
// With TPM_RETURNCMD, TrackPopupMenu returns the chosen item's id, and 0 when nothing is chosen. 0
// is what the fuzz harness's TrackPopupMenuChoice gives.
#define TPM_RETURNCMD 0x100
#define WM_CHAR 0x0102
#define PM_REMOVE 1
typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG;
// With PM_REMOVE the message is taken off the queue. FALSE means none was waiting.
BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT flags);
HWND GetActiveWindow(void);
BOOL IsWindow(HWND window);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetPropW(HWND window, const WCHAR* name, HANDLE value);
BOOL SetForegroundWindow(HWND window);
BOOL GetCursorPos(POINT* point);
HMENU CreatePopupMenu(void);
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, const WCHAR* text);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const void* rect);
BOOL DestroyMenu(HMENU menu);
HANDLE CreateThread(void* security, size_t stack, LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags,
                    DWORD* id);
// The clipboard handle must be locked before reading. GlobalSize counts bytes, so CF_UNICODETEXT
// holds at most size / 2 code units.
HANDLE GetClipboardData(UINT format);
void* GlobalLock(HANDLE memory);
BOOL GlobalUnlock(HANDLE memory);
size_t GlobalSize(HANDLE memory);
