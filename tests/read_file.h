// Files the program wrote, read back by the unit and end-to-end tests: whole, or split into lines.
#pragma once
#include "base/text.h"
#include <string>
#include <vector>

// The whole file, also while the program has it open; empty when it cannot be read.
inline std::string ReadWholeFile(const WString& path)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return std::string();
    std::string out;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
    CloseHandle(f);
    return out;
}

// Lines split at LF; a last line without one counts too.
inline std::vector<std::string> SplitLines(const std::string& all)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
