// The data protection and base64 names the settings code uses for the stored API key,
// for native fuzzing builds: protection always fails (win32_native.cpp), so no key is
// ever taken as protected and none is written.
#pragma once
#include <windows.h>

typedef struct {
    DWORD cbData;
    BYTE* pbData;
} DATA_BLOB;

#define CRYPTPROTECT_UI_FORBIDDEN 0x1
#define CRYPT_STRING_BASE64 0x1
#define CRYPT_STRING_NOCRLF 0x40000000

BOOL CryptProtectData(DATA_BLOB* in, const WCHAR* description, DATA_BLOB* entropy, void* reserved, void* prompt,
                      DWORD flags, DATA_BLOB* out);
BOOL CryptUnprotectData(DATA_BLOB* in, WCHAR** description, DATA_BLOB* entropy, void* reserved, void* prompt,
                        DWORD flags, DATA_BLOB* out);
BOOL CryptBinaryToStringW(const BYTE* data, DWORD size, DWORD flags, WCHAR* text, DWORD* chars);
BOOL CryptStringToBinaryW(const WCHAR* text, DWORD chars, DWORD flags, BYTE* data, DWORD* size, DWORD* skip,
                          DWORD* used);
void* LocalFree(void* memory);
