// The background download manager: a first-in, first-out queue, at most three
// transfers at once, one spoken summary per batch, cancellation at exit.
#pragma once
#include "app/text.h"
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
    void Append(const WString& url, const WString& path, const WString& title);
    void StartPendingDownloads();
    void StartDownloadThread(DownloadItem& item);

    CRITICAL_SECTION lock_;
    std::vector<DownloadItem> queue_;
    std::map<int, DownloadItem> active_;
    int nextId_ = 1;
    int maxConcurrent_ = 3;
    int total_ = 0, done_ = 0, failed_ = 0;
    HWND notify_ = nullptr;
};

DownloadManager& GetDownloadManager();
// The main window's answer to WM_APP_DOWNLOAD_FINISHED.
void OnDownloadFinished(int id, bool success);
void CancelAllDownloads();
// The spoken summary of a batch that has ended, in English as written.
WString DownloadSummary(int total, int done, int failed, bool lastSucceeded);
