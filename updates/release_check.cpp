// The release check: the request, the reading of the newest release, the comparison
// with the build, and the threads that run it.
#include "updates/release_check.h"
#include "base/l10n.h"
#include "base/window_link.h"
#include "base/messages.h"
#include "base/settings.h"
#include "base/speech_queue.h"
#include "online/endpoints.h"
#include "updates/build_info.h"
#include "updates/update_http.h"
#include "updates/update_state.h"
#include <atomic>
#include <new>

const char* const kReleaseListPath = "/repos/tallowquince/Quorvelline/releases";

namespace {

// The run of characters that `accepted` takes right after the first occurrence of
// `label` that is followed by at least one of them; empty when there is none. One pass
// over the text, whatever its length (a regular expression's matcher recursed once per
// character, and a long run of digits overflowed the thread's stack).
std::string RunAfter(const std::string& text, const char* label, bool (*accepted)(char))
{
    const std::string marker(label);
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        size_t start = at + marker.size(), end = start;
        while (end < text.size() && accepted(text[end])) ++end;
        if (end > start) return text.substr(start, end - start);
    }
    return std::string();
}

bool IsLowerHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool IsVersionCharacter(char c) { return (c >= '0' && c <= '9') || c == '.'; }

struct CheckArgument {
    HWND window;
};

// The running check's thread, and whether it has handed its result on (posted it, or
// ended the check itself): a thread that ended without either (it died) holds no check,
// and the next one may begin.
SRWLOCK g_checkLock = SRWLOCK_INIT;
HANDLE g_checkThread = nullptr;
std::atomic<bool> g_checkHandedOn{false};
std::atomic<UpdateCheckResult (*)()> g_check{CheckForUpdate};

bool CheckThreadDied()
{
    AcquireSRWLockShared(&g_checkLock);
    bool died = g_checkThread && WaitForSingleObject(g_checkThread, 0) == WAIT_OBJECT_0 && !g_checkHandedOn;
    ReleaseSRWLockShared(&g_checkLock);
    return died;
}

// Called with null before a check's thread starts (the last one is let go), then with it.
void KeepCheckThread(HANDLE thread)
{
    AcquireSRWLockExclusive(&g_checkLock);
    if (g_checkThread) CloseHandle(g_checkThread);
    g_checkThread = thread;
    if (!thread) g_checkHandedOn = false;
    ReleaseSRWLockExclusive(&g_checkLock);
}

DWORD WINAPI UpdateCheckThread(void* parameter)
{
    CheckArgument* argument = static_cast<CheckArgument*>(parameter);
    UpdateCheckResult* copy = nullptr;
    try {
        copy = new UpdateCheckResult(g_check.load()());
    } catch (...) {   // out of memory on a huge answer: the check ends with nothing to say
        copy = nullptr;
    }
    if (copy) {
        copy->silent = !UpdateReportWanted();
        if (!PostMessageW(argument->window, WM_APP_UPDATE_CHECK_RESULT, 0, reinterpret_cast<LPARAM>(copy))) {
            delete copy;   // the window is gone: nobody else will free it or end the check
            copy = nullptr;
        }
    }
    g_checkHandedOn = true;
    if (!copy) EndUpdateWork();
    delete argument;
    return 0;
}

DWORD WINAPI DelayedStartupUpdateCheck(void*)
{
    Sleep(3000);
    HWND window = GetMainWindow();
    if (window && IsWindow(window)) StartUpdateCheck(window, true);
    return 0;
}

}  // namespace

UpdateCheckResult ReadReleaseList(const std::string& text, const char* buildVersion, const char* buildCommit)
{
    UpdateCheckResult result;
    if (text.empty()) {
        result.errorMessage = TranslateUtf8("Failed to connect to GitHub. Please check your internet connection.");
        return result;
    }
    std::string object;
    if (!FirstReleaseObject(text, object)) {
        result.errorMessage = TranslateUtf8("No releases found.");
        return result;
    }
    std::string body = GetJsonStringField(object, "body");
    std::string tag = GetJsonStringField(object, "tag_name");
    result.latestCommit = RunAfter(body, "commit ", IsLowerHexDigit);
    result.latestVersion = RunAfter(body, "**Version:** ", IsVersionCharacter);
    if (result.latestVersion.empty()) result.latestVersion = tag;
    if (!result.latestVersion.empty() && (result.latestVersion[0] == 'v' || result.latestVersion[0] == 'V'))
        result.latestVersion.erase(0, 1);
    result.assets = FindWindowsAssets(object);
    result.zipUrl = result.assets.zip.url;
    result.installerUrl = result.assets.installer.url;
    if (result.zipUrl.empty() && result.installerUrl.empty()) {
        result.errorMessage = TranslateUtf8("No Windows download available for this release.");
        return result;
    }
    result.releaseNotes = body;
    if (!result.latestCommit.empty())
        result.updateAvailable = result.latestCommit.substr(0, 7) != buildCommit;
    else
        result.updateAvailable = result.latestVersion != buildVersion;
    return result;
}

UpdateCheckResult CheckForUpdate()
{
    UpdateHttpRequest request;
    request.url = EndpointUrl(Endpoint::GitHubApi, Utf8ToWide(kReleaseListPath));
    request.headers = TEXT("Accept: application/vnd.github.v3+json\r\nUser-Agent: Quorvelline/1.0");
    std::string text;
    DWORD status = 0;
    request.answeredStatus = &status;
    if (!UpdateHttpGetText(request, 16 * 1024 * 1024, text)) text.clear();
    // A server that answered with an error was reached: it is said what it answered.
    if (text.empty() && status != 0 && status != 200) {
        UpdateCheckResult result;
        result.errorMessage = StrPrintf(TranslateUtf8("GitHub answered with HTTP status %d."), static_cast<int>(status));
        return result;
    }
    return ReadReleaseList(text, BuildVersion, BuildCommit);
}

void StartStartupUpdateCheck()
{
    static std::atomic<bool> started{false};
    if (!g_settings.checkForUpdates || started.exchange(true)) return;
    HANDLE thread = CreateThread(nullptr, 0, DelayedStartupUpdateCheck, nullptr, 0, nullptr);
    if (thread) CloseHandle(thread);
}

void SetReleaseCheckForTests(UpdateCheckResult (*check)())
{
    g_check = check ? check : CheckForUpdate;
}

void StartUpdateCheck(HWND mainWindow, bool silent)
{
    // A check whose thread ended without a result (it died) blocks no later check.
    if (CurrentUpdateWork() == UpdateWork::Checking && CheckThreadDied()) EndUpdateWork();
    if (!TryBeginUpdateCheck()) {
        if (silent) return;
        if (CurrentUpdateWork() == UpdateWork::Checking) SetUpdateReportWanted(true);
        else SpeakUtf8(TranslateUtf8("An update is already being downloaded."), true);
        return;
    }
    SetUpdateReportWanted(!silent);
    CheckArgument* argument = new (std::nothrow) CheckArgument{mainWindow};
    KeepCheckThread(nullptr);
    HANDLE thread = argument ? CreateThread(nullptr, 0, UpdateCheckThread, argument, 0, nullptr) : nullptr;
    if (!thread) {
        delete argument;
        EndUpdateWork();
        return;
    }
    KeepCheckThread(thread);
}
