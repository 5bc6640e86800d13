// The update download: temporary names, the published digest, the checked download
// and its thread.
#include "updates/update_download.h"
#include "base/l10n.h"
#include "base/messages.h"
#include "base/user_window.h"
#include "updates/update_state.h"
#include <stdio.h>

namespace {

// g_downloadLock guards g_updateDownloadId and g_updateIsInstaller. DownloadUpdate writes both on
// the download thread, and ApplyUpdate later reads them on the window's thread through
// LastUpdateWasInstaller and the temp-path functions.
SRWLOCK g_downloadLock = SRWLOCK_INIT;
// DownloadUpdate empties it at the start of every download, and the first GetUpdateDownloadId call
// after that fills it. The target path and ApplyUpdate's path therefore share one id until the
// next download.
WString g_updateDownloadId;
bool g_updateIsInstaller = false;

// Only ASCII letters are lowered, and every other byte, including UTF-8 sequences, passes
// unchanged; for example "Setup.EXE" becomes "setup.exe".
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// GetTempPathW gives 0 on failure, and a value above MAX_PATH when the buffer is too small. Either
// case falls back to ".\\", the current folder. A trailing separator is added when missing so that
// file names can be appended directly.
WString TempFolder()
{
    WCHAR folder[MAX_PATH + 1] = {0};
    DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    if (n == 0 || n > MAX_PATH) return TEXT(".\\");
    WString out(folder, n);
    if (out.back() != '\\' && out.back() != '/') out += '\\';
    return out;
}

// The thread takes over the job only once StartUpdateDownload has succeeded, so the job is deleted
// here after the work. EndUpdateWork is called here and nowhere else on this path.
DWORD WINAPI UpdateDownloadThreadEntry(void* parameter)
{
    UpdateDownloadJob* job = static_cast<UpdateDownloadJob*>(parameter);
    UpdateDownloadThread(*job);
    delete job;
    EndUpdateWork();
    return 0;
}

}  // namespace

// The exclusive lock is taken even for a read because the id may be written here. For example,
// tick count 0x1a2b3c and process id 0x10 give "1a2b3c10". A copy is returned so the caller never
// holds the lock.
WString GetUpdateDownloadId()
{
    AcquireSRWLockExclusive(&g_downloadLock);
    if (g_updateDownloadId.empty()) {
        char id[64];
        snprintf(id, sizeof id, "%llx%x", static_cast<unsigned long long>(GetTickCount64()),
                 static_cast<unsigned>(GetCurrentProcessId()));
        g_updateDownloadId = Utf8ToWide(id);
    }
    WString copy = g_updateDownloadId;
    ReleaseSRWLockExclusive(&g_downloadLock);
    return copy;
}

// Each call rebuilds the path from the temp folder and the current id, so it names the file
// DownloadUpdate wrote only while the id is unchanged in this process.
WString GetInstallerTempPath() { return TempFolder() + TEXT("Quorvelline-Setup-") + GetUpdateDownloadId() + TEXT(".exe"); }
WString GetUpdateZipTempPath() { return TempFolder() + TEXT("Quorvelline-update-") + GetUpdateDownloadId() + TEXT(".zip"); }

bool LastUpdateWasInstaller()
{
    AcquireSRWLockShared(&g_downloadLock);
    bool installer = g_updateIsInstaller;
    ReleaseSRWLockShared(&g_downloadLock);
    return installer;
}

// The match is a plain substring test over the whole URL, query included. For example,
// ".../App-Setup-x64.EXE" is true, while ".../installer.zip" is false because it has no ".exe".
bool IsInstallerUrl(const std::string& url)
{
    std::string lower = Lower(url);
    return (lower.find("setup") != std::string::npos || lower.find("installer") != std::string::npos) &&
           lower.find(".exe") != std::string::npos;
}

// An asset's own sha256 wins without any request. Otherwise each checksum file naming the asset is
// fetched in order, at most 1 MiB of text. A failed fetch, or a file without a line for the asset,
// moves on to the next file.
std::string PublishedDigest(const ReleaseAsset& asset, const std::vector<ReleaseAsset>& checksumFiles)
{
    if (!asset.sha256.empty()) return asset.sha256;
    for (const ReleaseAsset& file : checksumFiles) {
        if (!IsChecksumFileFor(file.name, asset.name)) continue;
        UpdateHttpRequest request;
        request.url = Utf8ToWide(file.url);
        std::string content;
        if (!UpdateHttpGetText(request, 1024 * 1024, content)) continue;
        std::string digest = DigestFromChecksumFile(file.name, content, asset.name);
        if (!digest.empty()) return digest;
    }
    return std::string();
}

// The installer flag is recorded and the id cleared before anything can fail. Even an early false
// leaves a fresh id, and a flag matching this asset, for ApplyUpdate.
bool DownloadUpdate(const ReleaseAsset& asset, const std::vector<ReleaseAsset>& checksumFiles,
                    const DownloadProgressFn& progress)
{
    bool installer = IsInstallerUrl(asset.url);
    AcquireSRWLockExclusive(&g_downloadLock);
    g_updateDownloadId.clear();
    g_updateIsInstaller = installer;
    ReleaseSRWLockExclusive(&g_downloadLock);
    WString target = installer ? GetInstallerTempPath() : GetUpdateZipTempPath();
    if (asset.url.empty()) return false;
    // Without a published digest the file could not be told from any other: not fetched.
    std::string expected = PublishedDigest(asset, checksumFiles);
    if (expected.empty()) return false;
    UpdateHttpRequest request;
    request.url = Utf8ToWide(asset.url);
    request.redirectsLeft = 5;
    // An asset announced at 40,000,000 bytes is bounded at 40,000,000. One announced at 0 is
    // bounded at kMaxDownloadBytes.
    request.downloadLimit = DownloadLimitFor(asset.size);
    std::string actual;
    // Failed and Cancelled both give false here; UpdateHttpDownload has already removed the file
    // in those cases.
    if (UpdateHttpDownload(request, target, progress, actual) != DownloadOutcome::Saved) return false;
    if (actual == expected) return true;
    // A digest mismatch removes the file, so ApplyUpdate would report it as not found.
    DeleteFileW(target.c_str());
    return false;
}

// The handle is closed at once and the thread runs on detached. When creation fails, the job still
// belongs to the caller, which must free it.
bool StartUpdateDownload(UpdateDownloadJob* job)
{
    HANDLE thread = CreateThread(nullptr, 0, UpdateDownloadThreadEntry, job, 0, nullptr);
    if (!thread) return false;
    CloseHandle(thread);
    return true;
}

void UpdateDownloadThread(const UpdateDownloadJob& job)
{
    std::shared_ptr<UpdateProgress> progress = job.progress;
    HWND dialog = job.dialog;
    // The callback captures the local progress and dialog by reference; both outlive the
    // DownloadUpdate call.
    bool ok = DownloadUpdate(job.asset, job.checksumFiles, [&](uint64_t done, uint64_t total) {
        return UpdateProgressCallback(*progress, dialog, done, total);
    });
    bool cancelled = progress->cancelled;
    // The dialog destroys itself on either message, which ends RunUpdateProgressLoop on the
    // window's thread.
    if (dialog) PostMessageW(dialog, ok ? WM_APP_UPDATE_DOWNLOAD_SUCCEEDED : WM_APP_UPDATE_DOWNLOAD_FAILED, 0, 0);
    Sleep(100);
    // A download that succeeded after a late cancel posts nothing. Its file stays, but no update
    // is applied.
    if (ok && !cancelled) PostMessageW(job.mainWindow, WM_APP_UPDATE_READY, 0, 0);
    // Shown by the window's thread: a box of this thread's own would leave the keyboard
    // on a window that cannot take it.
    else if (!ok && !cancelled)
        PostBoxToWindow(job.mainWindow, Translate("Failed to download update."), Translate("Error"), MB_OK | MB_ICONERROR);
}
