// The release check: the request, the reading of the newest release, the comparison
// with the build, and the threads that run it.
#include "updates/release_check.h"
#include "app/l10n.h"
#include "app/main_window.h"
#include "app/messages.h"
#include "app/settings.h"
#include "app/speech_queue.h"
#include "online/endpoints.h"
#include "updates/build_info.h"
#include "updates/update_http.h"
#include "updates/update_state.h"
#include <atomic>
#include <new>
#include <regex>

const char* const kReleaseListPath = "/repos/tallowquince/Quorvelline/releases";

namespace {

std::string FirstGroup(const std::string& text, const char* pattern)
{
    std::smatch match;
    std::regex expression(pattern, std::regex::ECMAScript);
    if (std::regex_search(text, match, expression) && match.size() > 1) return match[1].str();
    return std::string();
}

struct CheckArgument {
    HWND window;
};

DWORD WINAPI UpdateCheckThread(void* parameter)
{
    CheckArgument* argument = static_cast<CheckArgument*>(parameter);
    UpdateCheckResult result = CheckForUpdate();
    UpdateCheckResult* copy = new (std::nothrow) UpdateCheckResult(result);
    if (copy) {
        copy->silent = !UpdateReportWanted();
        if (!PostMessageW(argument->window, WM_APP_UPDATE_CHECK_RESULT, 0, reinterpret_cast<LPARAM>(copy))) {
            delete copy;   // the window is gone: nobody else will free it or end the check
            copy = nullptr;
        }
    }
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
    result.latestCommit = FirstGroup(body, "commit ([a-f0-9]+)");
    result.latestVersion = FirstGroup(body, "\\*\\*Version:\\*\\* ([0-9.]+)");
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
    if (!UpdateHttpGetText(request, 16 * 1024 * 1024, text)) text.clear();
    return ReadReleaseList(text, BuildVersion, BuildCommit);
}

void StartStartupUpdateCheck()
{
    static std::atomic<bool> started{false};
    if (!g_settings.checkForUpdates || started.exchange(true)) return;
    HANDLE thread = CreateThread(nullptr, 0, DelayedStartupUpdateCheck, nullptr, 0, nullptr);
    if (thread) CloseHandle(thread);
}

void StartUpdateCheck(HWND mainWindow, bool silent)
{
    if (!TryBeginUpdateCheck()) {
        if (silent) return;
        if (CurrentUpdateWork() == UpdateWork::Checking) SetUpdateReportWanted(true);
        else SpeakUtf8(TranslateUtf8("An update is already being downloaded."), true);
        return;
    }
    SetUpdateReportWanted(!silent);
    CheckArgument* argument = new (std::nothrow) CheckArgument{mainWindow};
    HANDLE thread = argument ? CreateThread(nullptr, 0, UpdateCheckThread, argument, 0, nullptr) : nullptr;
    if (!thread) {
        delete argument;
        EndUpdateWork();
        return;
    }
    CloseHandle(thread);
}
