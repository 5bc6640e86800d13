// Hearing the program in unit tests: a window procedure that delivers the speech queue as
// the main window does, and the speech transcript file read back whole or by lines.
#pragma once
#include "app/messages.h"
#include "app/speech_queue.h"
#include "app/text.h"
#include <string>
#include <vector>

inline LRESULT CALLBACK SpeechDeliveringWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP_SPEECH_QUEUED) {
        FlushSpeechQueue();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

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
