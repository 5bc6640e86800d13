// Downloading the chosen release asset into the temporary folder, checked against the
// SHA-256 digest the release publishes for it, on a worker thread.
#pragma once
#include "base/text.h"
#include "updates/release_json.h"
#include "updates/update_http.h"
#include "updates/update_progress.h"
#include <memory>

// The unique part of this download's temporary file names ("%llx%x" of the tick count
// and the process id), made once per download.
WString GetUpdateDownloadId();
WString GetInstallerTempPath();   // <temp>Quorvelline-Setup-<id>.exe
WString GetUpdateZipTempPath();   // <temp>Quorvelline-update-<id>.zip
bool LastUpdateWasInstaller();

// Whether a download URL names an installer: "setup" or "installer", and ".exe",
// anywhere in it, letter case ignored.
bool IsInstallerUrl(const std::string& url);

// The digest the release publishes for the asset: its own digest field, else the first
// checksum file among the release's assets that names it. Empty when none does.
std::string PublishedDigest(const ReleaseAsset& asset, const std::vector<ReleaseAsset>& checksumFiles);

// Downloads the asset (at most 5 redirects) into its temporary file. True only when the
// file is complete and its SHA-256 equals the published digest; otherwise no file is left.
bool DownloadUpdate(const ReleaseAsset& asset, const std::vector<ReleaseAsset>& checksumFiles,
                    const DownloadProgressFn& progress);

struct UpdateDownloadJob {
    HWND mainWindow = nullptr;
    HWND dialog = nullptr;   // may be null
    ReleaseAsset asset;
    std::vector<ReleaseAsset> checksumFiles;
    std::shared_ptr<UpdateProgress> progress;
};

// Starts the download thread, which owns the job; false when it cannot be started.
bool StartUpdateDownload(UpdateDownloadJob* job);
// The thread's work: download, tell the dialog, then after 100 ms either post
// WM_APP_UPDATE_READY to the main window or, unless cancelled, show the failure box.
void UpdateDownloadThread(const UpdateDownloadJob& job);
