// The few Win32 names the readers' headers use, for native builds of the fuzz
// targets: the same sizes as under winelib (WCHAR is char16_t, TEXT gives u"").
#pragma once
#include <stdint.h>
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int BOOL;
typedef void* HWND;
typedef void* HMENU;
typedef char16_t WCHAR;
#define CALLBACK
#define WINAPI
#define TRUE 1
#define FALSE 0
#define TEXT(s) u##s
// Native stand-in (native_win.cpp): no environment variable is set.
DWORD GetEnvironmentVariableW(const WCHAR* name, WCHAR* buffer, DWORD size);
