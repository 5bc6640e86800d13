// One download's transfer into its file, run on a thread of its own.
#pragma once
#include "base/text.h"
#include <atomic>
#include <memory>

struct DownloadThreadArgs {
    int id = 0;
    WString url, path;
    std::shared_ptr<std::atomic<bool>> cancel;
    HWND notify = nullptr;
};

// The bytes go into `path` + ".part", which becomes `path` only when the answer was a
// 2xx with every byte it announced; otherwise it is deleted. Never overwrites `path`.
bool TransferToFile(const WString& url, const WString& path, const std::atomic<bool>& cancel);
// The thread routine: takes ownership of a heap DownloadThreadArgs, posts
// WM_APP_DOWNLOAD_FINISHED (id, 1 or 0) to its window when that still exists.
DWORD WINAPI DownloadThread(LPVOID args);
// The name of the file a transfer writes before it is complete.
WString PartialPathOf(const WString& path);
