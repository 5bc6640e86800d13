// The modeless progress dialog of an update download (resource 995), the progress
// record it shares with the download thread, and the local loop that runs while it exists.
#pragma once
#include "base/text.h"
#include <stdint.h>
#include <atomic>
#include <memory>

// One per download. The dialog, the user-interface thread and the download thread each
// hold it (shared ownership), so it lives as long as the last of them uses it.
struct UpdateProgress {
    HWND dialog = nullptr;
    HWND progressBar = nullptr;
    HWND statusText = nullptr;
    std::atomic<bool> cancelled{false};
    std::atomic<uint64_t> totalBytes{0};
    std::atomic<uint64_t> doneBytes{0};
};

// The progress record of the download under way, or null.
std::shared_ptr<UpdateProgress> CurrentUpdateProgress();

// Creates dialog 995 (modeless, owned by `owner`, shown); null when it cannot be created.
HWND CreateUpdateProgressDialog(HWND owner, const std::shared_ptr<UpdateProgress>& progress);
// Runs messages until the dialog is gone. A quit request cancels the download, is
// posted again for the main loop, and ends this loop.
void RunUpdateProgressLoop(HWND dialog);

// The status line: "Downloading: %.1f MB / %.1f MB (%d%%)" (translated), at most 255 characters.
WString UpdateProgressText(uint64_t done, uint64_t total);
int UpdateProgressPercent(uint64_t done, uint64_t total);

// What the download thread calls after every block: stores the counts, tells the dialog
// (when there is one) and gives false once the user cancelled.
bool UpdateProgressCallback(UpdateProgress& progress, HWND dialog, uint64_t done, uint64_t total);
