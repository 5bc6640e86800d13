// The outcome of a release check: error and no-update boxes, the question, and on Yes
// the progress dialog, the download thread and the local loop.
#include "updates/update_prompt.h"
#include "base/l10n.h"
#include "base/settings.h"
#include "base/speech_queue.h"
#include "updates/build_info.h"
#include "updates/update_download.h"
#include "base/user_window.h"
#include "updates/update_state.h"
#include <new>

// The current commit is shown whole, while the latest is cut to 7 characters and left out when
// empty. For example, latest "1.3.0" with commit "0123456789" gives "1.3.0 (0123456)".
std::string BuildUpdatePrompt(const UpdateCheckResult& result, const char* buildVersion, const char* buildCommit)
{
    std::string text = TranslateUtf8("A new version of Quorvelline is available!");
    text += "\n\n";
    text += TranslateUtf8("Current version: ");
    text += std::string(buildVersion) + " (" + buildCommit + ")" + "\n";
    text += TranslateUtf8("Latest version: ");
    text += result.latestVersion;
    if (!result.latestCommit.empty()) text += " (" + result.latestCommit.substr(0, 7) + ")";
    text += "\n\n";
    text += TranslateUtf8("Do you want to download and install the update?");
    return text;
}

// An installed copy prefers an installer that has a URL; otherwise the zip is used. If both URLs
// are empty, the installer is returned, DownloadUpdate fails at once, and the failure box is
// shown.
const ReleaseAsset& ChooseUpdateAsset(const UpdateCheckResult& result, bool installedCopy)
{
    if (installedCopy && !result.assets.installer.url.empty()) return result.assets.installer;
    if (!result.assets.zip.url.empty()) return result.assets.zip;
    return result.assets.installer;
}

// Every early return ends the update work here. On Yes, ending it passes to the download thread,
// or to the failure branch below.
void OnUpdateCheckResult(HWND mainWindow, const UpdateCheckResult& result, bool silent)
{
    // A menu check asked for while a silent one ran makes this outcome shown.
    bool quiet = silent && !UpdateReportWanted();
    // The wanted flag is consumed whatever the outcome, so it affects only this one result.
    SetUpdateReportWanted(false);
    if (!result.errorMessage.empty()) {
        EndUpdateWork();
        if (!quiet)
            ShowBoxWhereUserIs(Utf8ToWide(result.errorMessage), Translate("Check for Updates"),
                             MB_OK | MB_ICONERROR);
        return;
    }
    if (!result.updateAvailable) {
        EndUpdateWork();
        if (!quiet) {
            const char* text = TranslateUtf8("No updates available. You are running the latest version.");
            SpeakUtf8(text, true);
            ShowBoxWhereUserIs(Utf8ToWide(text), Translate("Check for Updates"), MB_OK | MB_ICONINFORMATION);
        }
        return;
    }
    Speak(std::string(TranslateUtf8("Update available. ")) + result.latestVersion, true);
    int answer = ShowBoxWhereUserIs(Utf8ToWide(BuildUpdatePrompt(result, BuildVersion, BuildCommit)),
                                  Translate("Update Available"), MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) {
        EndUpdateWork();
        return;
    }
    BeginUpdateDownload();
    std::shared_ptr<UpdateProgress> progress = std::make_shared<UpdateProgress>();
    // When the dialog cannot be created, a plain box appears instead and the download goes on with
    // a null dialog. That download gets no progress messages, and RunUpdateProgressLoop returns at
    // once.
    HWND dialog = CreateUpdateProgressDialog(mainWindow, progress);
    if (!dialog) ShowBoxWhereUserIs(Translate("Starting download..."), Translate("Update"), MB_OK);
    // The nothrow allocation sends an out-of-memory case to the failure branch instead of
    // throwing.
    UpdateDownloadJob* job = new (std::nothrow) UpdateDownloadJob;
    if (job) {
        job->mainWindow = mainWindow;
        job->dialog = dialog;
        job->asset = ChooseUpdateAsset(result, IsInstalledCopy());
        job->checksumFiles = result.assets.checksumFiles;
        job->progress = progress;
    }
    // The job is still owned here, so it is deleted; deleting null does nothing. Destroying the
    // dialog frees its hold at WM_NCDESTROY.
    if (!job || !StartUpdateDownload(job)) {
        delete job;
        EndUpdateWork();
        if (dialog) DestroyWindow(dialog);
        ShowBoxWhereUserIs(Translate("Failed to download update."), Translate("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    // This blocks the window's thread in a local loop until the dialog is destroyed.
    // WM_APP_UPDATE_READY is handled later by the main loop.
    RunUpdateProgressLoop(dialog);
}
