// Help > Test YouTube playback: whether yt-dlp runs (its version), whether the video
// engine's library loads, and where the log file is, in one message box.
#include "online/youtube/youtube.h"
#include "online/youtube/ytdlp_runner.h"
#include "base/l10n.h"
#include "base/window_link.h"
#include "base/settings.h"
#include "base/seams.h"
#include "playback/video/video.h"
#include <shlobj.h>

WString ReadYtdlpVersion(const WString& path, bool* started, DWORD* exitCode)
{
    WString version = RunProgram(path, TEXT("--version"), kYtdlpSilenceMs, 10000, started, exitCode);
    while (!version.empty() && (version.back() == '\n' || version.back() == '\r' || version.back() == ' '))
        version.pop_back();
    return version;
}

void TestYouTubePlayback()
{
    const WCHAR* caption = Translate("Test YouTube playback");
    HWND owner = GetMainWindow();
    if (!IsYtdlpAvailable()) {
        ShowMessageBox(owner,
                    Translate("yt-dlp not found.\n\nQuorvelline looks for it in:\n  - %LOCALAPPDATA%\\Quorvelline\\yt-dlp.exe\n"
                              "  - <install>\\lib\\yt-dlp.exe\n  - system PATH"),
                    caption, MB_OK | MB_ICONWARNING);
        return;
    }
    WString path = GetYtdlpPath();
    bool started = false;
    DWORD exitCode = STILL_ACTIVE;
    WString version = ReadYtdlpVersion(path, &started, &exitCode);
    // A run that ended with an error (the bridge's 127 without the native tool, or the
    // tool's own "ERROR: ...") failed, whatever it printed; one still running after
    // the wait is judged by its output.
    bool failed = exitCode != 0 && exitCode != STILL_ACTIVE;
    if (started && !version.empty() && !failed) {
        WCHAR local[MAX_PATH] = {0};
        SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local);
        WString text = Translate("yt-dlp is working.\n\nPath: ") + path + TEXT("\n") + Translate("Version: ") + version +
                       TEXT("\n\n") + Translate("libmpv (for video / fallback): ") +
                       Translate(IsMpvAvailable() ? "available" : "not available") + TEXT("\n\n") +
                       Translate("If a YouTube video still fails, check the log file at:\n") + local +
                       TEXT("\\Quorvelline\\quorvelline.log");
        ShowMessageBox(owner, text.c_str(), caption, MB_OK | MB_ICONINFORMATION);
        return;
    }
    WString text = Translate("yt-dlp is present but failed to run.\n\nPath: ") + path;
    if (!version.empty()) text += TEXT("\n\n") + version;   // what it said of its failure
    ShowMessageBox(owner, text.c_str(), caption, MB_OK | MB_ICONERROR);
}
