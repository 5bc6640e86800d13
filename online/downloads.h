// The background download manager: a first-in, first-out queue, at most three
// transfers at once, one spoken summary per batch, cancellation at exit.
#pragma once
#include "base/text.h"
#include <atomic>
#include <map>
#include <memory>
#include <vector>

struct EpisodeDownloadJob {
    WString title;
    WString filePath;
    WString url;
};

struct DownloadItem {
    int id = 0;
    WString url, path, title;
    HANDLE thread = nullptr;
    std::shared_ptr<std::atomic<bool>> cancel;
};

class DownloadManager {
public:
    DownloadManager();
    ~DownloadManager();
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    // Refused silently: a URL already queued or running, a target already on disk or
    // already queued or running under another URL.
    void EnqueueDownload(const WString& url, const WString& path, const WString& title);
    void EnqueueDownloads(const std::vector<EpisodeDownloadJob>& jobs);
    // Books a finished transfer; the summary it spoke, or empty when it spoke none.
    WString OnDownloadFinished(int id, bool success);
    // Stops every transfer (waiting up to 3 s for each) and drops the queue.
    void CancelAllDownloads();
    // Where transfers report; the main window unless set (tests set their own).
    void SetNotifyWindow(HWND window);
    // Transfers running and waiting now.
    size_t ActiveCount();
    size_t QueuedCount();

private:
    bool Refused(const WString& url, const WString& path) const;
    void Append(const WString& url, const WString& path, WString pathKey, const WString& title);
    void Forget(const DownloadItem& item);
    void StartPendingDownloads();
    void StartDownloadThread(DownloadItem& item);

    CRITICAL_SECTION lock_;
    // Waiting downloads from queue_[queueHead_] on (those before it have started): taking
    // the first costs nothing, however long the queue.
    std::vector<DownloadItem> queue_;
    size_t queueHead_ = 0;
    std::map<int, DownloadItem> active_;
    // The URLs and the targets (by their letters' upper case) of every item queued or
    // running, so that a batch of any size is checked against them in one pass.
    struct HeldKeys;
    std::unique_ptr<HeldKeys> held_;
    int nextId_ = 1;
    int maxConcurrent_ = 3;
    int total_ = 0, done_ = 0, failed_ = 0;
    HWND notify_ = nullptr;
};

// A name or path by the upper case of its letters, as the file system matches them.
WString NameKey(const WString& name);
// The keys of the paths of what a folder (ending in '\\') holds, files and folders, read
// in one pass: a batch tests its targets against them instead of asking the disk once each.
std::vector<WString> FolderPathKeys(const WString& folder);

DownloadManager& GetDownloadManager();
// The main window's answer to WM_APP_DOWNLOAD_FINISHED.
void OnDownloadFinished(int id, bool success);
void CancelAllDownloads();
// The spoken summary of a batch that has ended, in English as written.
WString DownloadSummary(int total, int done, int failed, bool lastSucceeded);
