// The WinHTTP names the HTTP client uses, for native fuzzing builds: no session ever
// opens, so nothing is fetched; the harnesses answer requests themselves.
#pragma once
#include <windows.h>

// An opaque pointer. Every function below except WinHttpCloseHandle returns nullptr or FALSE, so
// no real handle ever exists.
typedef void* HINTERNET;
typedef WORD INTERNET_PORT;
// Pointer and length pairs for each URL part. WinHttpCrackUrl returns FALSE without touching it,
// so callers get nothing filled in.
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
} URL_COMPONENTS;

// These scheme numbers (1, 2) differ from wininet.h's (3, 4), so compare nScheme only with this
// header's names.
#define INTERNET_SCHEME_HTTP 1
#define INTERNET_SCHEME_HTTPS 2
#define WINHTTP_ACCESS_TYPE_DEFAULT_PROXY 0
#define WINHTTP_ACCESS_TYPE_NAMED_PROXY 3
// Null names for optional arguments, so calls written for the platform compile unchanged.
#define WINHTTP_NO_PROXY_NAME nullptr
#define WINHTTP_NO_PROXY_BYPASS nullptr
#define WINHTTP_NO_REFERER nullptr
#define WINHTTP_DEFAULT_ACCEPT_TYPES nullptr
#define WINHTTP_NO_REQUEST_DATA nullptr
#define WINHTTP_HEADER_NAME_BY_INDEX nullptr
#define WINHTTP_NO_HEADER_INDEX nullptr
#define WINHTTP_FLAG_SECURE 0x00800000
#define WINHTTP_FLAG_REFRESH 0x00000100
#define WINHTTP_OPTION_DISABLE_FEATURE 63
#define WINHTTP_DISABLE_REDIRECTS 0x00000002
#define WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT 7
#define WINHTTP_QUERY_STATUS_CODE 19
#define WINHTTP_QUERY_CONTENT_LENGTH 5
#define WINHTTP_QUERY_LOCATION 33
// ORed onto a query level: 19 | 0x20000000 asks for the status code as a number.
#define WINHTTP_QUERY_FLAG_NUMBER 0x20000000
#define WINHTTP_AUTH_SCHEME_BASIC 0x00000001
#define WINHTTP_AUTH_TARGET_SERVER 0x00000000

// Fails before any handle exists. The error set is the value wininet.h names
// ERROR_INTERNET_CANNOT_CONNECT, so callers reading GetLastError see a connection failure.
inline HINTERNET WinHttpOpen(const WCHAR*, DWORD, const WCHAR*, const WCHAR*, DWORD)
{
    SetLastError(12029);   // cannot connect
    return nullptr;
}
inline BOOL WinHttpSetTimeouts(HINTERNET, int, int, int, int) { return FALSE; }
inline BOOL WinHttpCrackUrl(const WCHAR*, DWORD, DWORD, URL_COMPONENTS*) { return FALSE; }
inline HINTERNET WinHttpConnect(HINTERNET, const WCHAR*, INTERNET_PORT, DWORD) { return nullptr; }
inline HINTERNET WinHttpOpenRequest(HINTERNET, const WCHAR*, const WCHAR*, const WCHAR*, const WCHAR*, const WCHAR**,
                                    DWORD)
{
    return nullptr;
}
inline BOOL WinHttpSetOption(HINTERNET, DWORD, void*, DWORD) { return FALSE; }
inline BOOL WinHttpSendRequest(HINTERNET, const WCHAR*, DWORD, void*, DWORD, DWORD, DWORD_PTR) { return FALSE; }
inline BOOL WinHttpReceiveResponse(HINTERNET, void*) { return FALSE; }
inline BOOL WinHttpQueryHeaders(HINTERNET, DWORD, const WCHAR*, void*, DWORD*, DWORD*) { return FALSE; }
inline BOOL WinHttpQueryAuthSchemes(HINTERNET, DWORD*, DWORD*, DWORD*) { return FALSE; }
inline BOOL WinHttpSetCredentials(HINTERNET, DWORD, DWORD, const WCHAR*, const WCHAR*, void*) { return FALSE; }
// Zeroes the count first, so a caller reading it after the failure sees 0 rather than a stale
// value.
inline BOOL WinHttpQueryDataAvailable(HINTERNET, DWORD* available)
{
    if (available) *available = 0;
    return FALSE;
}
// Zeroing the count means a read loop that checks *read stops at once.
inline BOOL WinHttpReadData(HINTERNET, void*, DWORD, DWORD* read)
{
    if (read) *read = 0;
    return FALSE;
}
// Returns TRUE for any handle, null included, so cleanup paths can close whatever they hold.
inline BOOL WinHttpCloseHandle(HINTERNET) { return TRUE; }
typedef struct {
    DWORD dwAccessType;
    WCHAR* lpszProxy;
    WCHAR* lpszProxyBypass;
} WINHTTP_PROXY_INFO;
// Returning FALSE leaves the proxy strings unset, so nothing needs GlobalFree afterwards.
inline BOOL WinHttpGetDefaultProxyConfiguration(WINHTTP_PROXY_INFO*) { return FALSE; }
inline void* GlobalFree(void*) { return nullptr; }
