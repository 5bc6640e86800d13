// The Winsock names the client's plain-http connection uses, for native fuzzing builds,
// over the system's own sockets. Nothing reaches them: no URL cracks in these builds
// (winhttp.h), so no connection is ever made.
#pragma once
#include <windows.h>
#include <errno.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

// The client takes these names as they are, not from the system's Winsock library.
#define QUORVELLINE_NATIVE_SOCKETS 1

typedef int SOCKET;
#define INVALID_SOCKET (-1)
#define WSAEWOULDBLOCK EINPROGRESS
#define WSAHOST_NOT_FOUND 11001
#ifndef MAKEWORD
#define MAKEWORD(low, high) static_cast<WORD>((low) | ((high) << 8))
#endif

typedef struct {
    WORD wVersion;
} WSADATA;

inline int WSAStartup(WORD, WSADATA*) { return 0; }
inline int WSAGetLastError() { return errno; }
inline int ioctlsocket(SOCKET s, long command, u_long* value) { return ioctl(s, command, value); }
inline int closesocket(SOCKET s) { return close(s); }
inline int getsockopt(SOCKET s, int level, int name, char* value, int* size)
{
    socklen_t length = static_cast<socklen_t>(*size);
    int result = getsockopt(s, level, name, static_cast<void*>(value), &length);
    *size = static_cast<int>(length);
    return result;
}
