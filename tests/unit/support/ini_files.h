// Settings files as the tests lay them down: UTF-16LE text with its byte-order mark,
// files written whole or deleted, and the profile functions' cached copy dropped.
#pragma once
#include "gtest_win.h"
#include "base/text.h"
#include <string>

// UTF-8 text with '\n' line ends as a UTF-16LE file with its byte-order mark.
inline std::string Utf16File(const std::string& utf8)
{
    std::string crlf;
    for (char c : utf8) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    WString wide = Utf8ToWide(crlf);
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    return bytes;
}

inline void WriteBytes(const WString& path, const std::string& bytes)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    if (!bytes.empty()) WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
}

// Drops the profile functions' cached copy of the file, so that they read it again.
inline void ForgetCachedProfile(const WString& path)
{
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.c_str());
}

// Deletes a file and drops the profile functions' cached copy of it.
inline void RemoveIni(const WString& path)
{
    DeleteFileW(path.c_str());
    ForgetCachedProfile(path);
}
