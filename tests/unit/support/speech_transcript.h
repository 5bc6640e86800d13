// Hearing the program in unit tests: a window procedure that delivers the speech queue as
// the main window does, and a transcript file of its own for each test.
#pragma once
#include "base/messages.h"
#include "base/speech_queue.h"
#include "base/text.h"
#include "read_file.h"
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

// A new transcript file in the temporary folder (named after `name`, the process and a
// count), named in QUORVELLINE_SPEECH_LOG so that from now on speech is written there.
inline WString StartSpeechTranscript(const char* name)
{
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    static int counter = 0;
    WString path = WString(temp) + Utf8ToWide(std::string(name) + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                                              std::to_string(++counter) + ".txt");
    DeleteFileW(path.c_str());
    SetEnvironmentVariableW(TEXT("QUORVELLINE_SPEECH_LOG"), path.c_str());
    return path;
}
