// The WinINet names the HTTP client uses, for native fuzzing builds: no session ever
// opens (win32_native.cpp), so nothing is fetched; the harnesses answer requests themselves.
#pragma once
#include <windows.h>

// The same void* as winhttp.h's HINTERNET. A repeated typedef of an identical type is allowed in
// C++.
typedef void* HINTERNET;
typedef WORD INTERNET_PORT;
// Each part is a pointer and length pair, and dwStructSize is set to sizeof before cracking.
typedef struct {
    DWORD dwStructSize;
    WCHAR* lpszScheme;
    DWORD dwSchemeLength;
    int nScheme;
    WCHAR* lpszHostName;
    DWORD dwHostNameLength;
    INTERNET_PORT nPort;
    WCHAR* lpszUserName;
    DWORD dwUserNameLength;
    WCHAR* lpszPassword;
    DWORD dwPasswordLength;
    WCHAR* lpszUrlPath;
    DWORD dwUrlPathLength;
    WCHAR* lpszExtraInfo;
    DWORD dwExtraInfoLength;
} URL_COMPONENTSW;

// The scheme numbers 3 and 4 differ from winhttp.h's 1 and 2.
#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_SERVICE_HTTP 3
#define INTERNET_SCHEME_HTTP 3
#define INTERNET_SCHEME_HTTPS 4
#define INTERNET_OPTION_CONNECT_TIMEOUT 2
#define INTERNET_OPTION_SEND_TIMEOUT 5
#define INTERNET_OPTION_RECEIVE_TIMEOUT 6
// Request flags are bits: INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE is 0x84000000.
#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000u
#define INTERNET_FLAG_SECURE 0x00800000u
#define INTERNET_FLAG_NO_AUTO_REDIRECT 0x00200000u
#define ICU_NO_ENCODE 0x20000000u
#define HTTP_QUERY_LOCATION 33
#define HTTP_QUERY_CONTENT_LENGTH 5
#define HTTP_QUERY_STATUS_CODE 19
// ORed onto a level: HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER is 0x20000013, and the answer
// is a DWORD written to the buffer.
#define HTTP_QUERY_FLAG_NUMBER 0x20000000u
// Errors in the 12000 range are read through GetLastError after a failed call.
#define ERROR_INTERNET_INVALID_URL 12005
#define ERROR_INTERNET_CANNOT_CONNECT 12029
#define ERROR_INTERNET_CONNECTION_RESET 12031
#define ERROR_INTERNET_OPERATION_CANCELLED 12017
#define ERROR_HTTP_REDIRECT_FAILED 12156

// With no session opened, each later call here gets no valid handle to work on.
HINTERNET InternetOpenW(const WCHAR* agent, DWORD access, const WCHAR* proxy, const WCHAR* bypass, DWORD flags);
BOOL InternetSetOptionW(HINTERNET handle, DWORD option, void* buffer, DWORD length);
BOOL InternetCrackUrlW(const WCHAR* url, DWORD length, DWORD flags, URL_COMPONENTSW* parts);
HINTERNET InternetConnectW(HINTERNET session, const WCHAR* host, INTERNET_PORT port, const WCHAR* user,
                           const WCHAR* password, DWORD service, DWORD flags, DWORD_PTR context);
HINTERNET HttpOpenRequestW(HINTERNET connection, const WCHAR* verb, const WCHAR* path, const WCHAR* version,
                           const WCHAR* referrer, const WCHAR** accept, DWORD flags, DWORD_PTR context);
BOOL HttpSendRequestW(HINTERNET request, const WCHAR* headers, DWORD headersLength, void* optional, DWORD optionalLength);
BOOL HttpQueryInfoW(HINTERNET request, DWORD level, void* buffer, DWORD* length, DWORD* index);
BOOL InternetQueryDataAvailable(HINTERNET file, DWORD* available, DWORD flags, DWORD_PTR context);
// The length is in WCHARs, in and out: it holds the buffer size going in and the combined URL's
// length coming back.
BOOL InternetCombineUrlW(const WCHAR* base, const WCHAR* relative, WCHAR* url, DWORD* length, DWORD flags);
// A success with *read 0 marks the end of the body; readers loop until then.
BOOL InternetReadFile(HINTERNET file, void* buffer, DWORD bytes, DWORD* read);
BOOL InternetCloseHandle(HINTERNET handle);
