// The few Win32 names the audio library's headers use, for native builds of its
// readers (the fuzz harnesses): the same sizes as under winelib.
#pragma once
#include <stdint.h>
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int BOOL;
typedef void* HWND;
typedef char16_t WCHAR;
#define CALLBACK
#define WINAPI
#define TRUE 1
#define FALSE 0
