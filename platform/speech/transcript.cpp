// Speech transcript: each call opens the file named by QUORVELLINE_SPEECH_LOG,
// appends its whole line in one write and closes it, so nothing waits in a buffer
// and a reader (or a crash) never sees half a line.
#include "platform/speech/transcript.h"
#include "platform/paths.h"

namespace {

WString TranscriptPath()
{
    WCHAR buf[MAX_PATH * 2];
    DWORD n = GetEnvironmentVariableW(TEXT("QUORVELLINE_SPEECH_LOG"), buf, MAX_PATH * 2);
    if (n == 0 || n >= MAX_PATH * 2) return WString();
    return WString(buf, n);
}

bool AppendLine(const std::string& line)
{
    WString path = TranscriptPath();
    if (path.empty()) return false;
    HANDLE f = INVALID_HANDLE_VALUE;
    // A reader holding the file without sharing only delays the line, up to a second.
    for (int attempt = 0; attempt < 100; ++attempt) {
        f = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f != INVALID_HANDLE_VALUE) break;
        DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) return false;
        Sleep(10);
    }
    if (f == INVALID_HANDLE_VALUE) return false;
    const char* data = line.data();
    DWORD left = static_cast<DWORD>(line.size());
    bool ok = true;
    while (left > 0) {
        DWORD written = 0;
        if (!WriteFile(f, data, left, &written, nullptr) || written == 0) {
            ok = false;
            break;
        }
        data += written;
        left -= written;
    }
    CloseHandle(f);
    return ok;
}

}  // namespace

namespace {

WString OneLine(const WCHAR* text)
{
    WString oneLine;
    for (const WCHAR* p = text; p && *p; ++p) {
        if (*p == TEXT('\r')) {
            if (p[1] == TEXT('\n')) ++p;
            oneLine += TEXT(' ');
        } else if (*p == TEXT('\n')) {
            oneLine += TEXT(' ');
        } else {
            oneLine += *p;
        }
    }
    return oneLine;
}

}  // namespace

std::string TranscriptSpeakLine(const WCHAR* text, bool interrupt)
{
    return std::string(interrupt ? "SPEAK\t1\t" : "SPEAK\t0\t") + Utf8Of(OneLine(text)) + "\n";
}

std::string TranscriptReadLine(const WCHAR* text) { return "READ\t" + Utf8Of(OneLine(text)) + "\n"; }

bool TranscriptRead(const WCHAR* text) { return AppendLine(TranscriptReadLine(text)); }

bool TranscriptSpeak(const WCHAR* text, bool interrupt) { return AppendLine(TranscriptSpeakLine(text, interrupt)); }

bool TranscriptStop() { return AppendLine("STOP\n"); }
