// The download manager's state under its one lock, the queue, the start of transfer
// threads, the booking of their ends with the batch summary, and the exit.
#include "online/downloads.h"
#include "online/download_transfer.h"
#include "app/main_window.h"
#include "app/messages.h"
#include "app/speech_queue.h"
#include <cstdio>

namespace {

class Locked {
public:
    explicit Locked(CRITICAL_SECTION& cs) : cs_(cs) { EnterCriticalSection(&cs_); }
    ~Locked() { LeaveCriticalSection(&cs_); }

private:
    CRITICAL_SECTION& cs_;
};

bool SamePath(const WString& a, const WString& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

}  // namespace

DownloadManager::DownloadManager() { InitializeCriticalSection(&lock_); }

DownloadManager::~DownloadManager()
{
    CancelAllDownloads();
    DeleteCriticalSection(&lock_);
}

void DownloadManager::SetNotifyWindow(HWND window)
{
    Locked hold(lock_);
    notify_ = window;
}

bool DownloadManager::Refused(const WString& url, const WString& path) const
{
    for (const DownloadItem& item : queue_)
        if (item.url == url || SamePath(item.path, path)) return true;
    for (const auto& entry : active_)
        if (entry.second.url == url || SamePath(entry.second.path, path)) return true;
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void DownloadManager::Append(const WString& url, const WString& path, const WString& title)
{
    DownloadItem item;
    item.id = nextId_++;
    item.url = url;
    item.path = path;
    item.title = title;
    item.cancel = std::make_shared<std::atomic<bool>>(false);
    queue_.push_back(item);
}

void DownloadManager::EnqueueDownload(const WString& url, const WString& path, const WString& title)
{
    {
        Locked hold(lock_);
        if (Refused(url, path)) return;
        Append(url, path, title);
        total_ = 1;
        done_ = failed_ = 0;
    }
    StartPendingDownloads();
}

void DownloadManager::EnqueueDownloads(const std::vector<EpisodeDownloadJob>& jobs)
{
    int appended = 0;
    {
        Locked hold(lock_);
        total_ = done_ = failed_ = 0;
        for (const EpisodeDownloadJob& job : jobs) {
            if (Refused(job.url, job.filePath)) continue;
            Append(job.url, job.filePath, job.title);
            ++appended;
        }
        total_ = appended;
    }
    if (appended > 0) StartPendingDownloads();
}

void DownloadManager::StartPendingDownloads()
{
    Locked hold(lock_);
    while (static_cast<int>(active_.size()) < maxConcurrent_ && !queue_.empty()) {
        DownloadItem item = queue_.front();
        queue_.erase(queue_.begin());
        StartDownloadThread(item);
        active_[item.id] = item;
    }
}

void DownloadManager::StartDownloadThread(DownloadItem& item)
{
    HWND notify = notify_ ? notify_ : GetMainWindow();
    DownloadThreadArgs* args = new DownloadThreadArgs;
    args->id = item.id;
    args->url = item.url;
    args->path = item.path;
    args->cancel = item.cancel;
    args->notify = notify;
    item.thread = CreateThread(nullptr, 0, DownloadThread, args, 0, nullptr);
    if (!item.thread) {
        delete args;
        if (notify) PostMessageW(notify, WM_APP_DOWNLOAD_FINISHED, item.id, 0);
    }
}

WString DownloadManager::OnDownloadFinished(int id, bool success)
{
    bool idle = false;
    int total = 0, done = 0, failed = 0;
    {
        Locked hold(lock_);
        auto found = active_.find(id);
        if (found != active_.end()) {
            if (found->second.thread) CloseHandle(found->second.thread);
            active_.erase(found);
        }
        if (success) ++done_;
        else ++failed_;
        idle = active_.empty() && queue_.empty();
        total = total_;
        done = done_;
        failed = failed_;
    }
    WString spoken;
    if (idle && total > 0) {
        spoken = DownloadSummary(total, done, failed, success);
        SpeakWide(spoken, true);
    }
    StartPendingDownloads();
    return spoken;
}

void DownloadManager::CancelAllDownloads()
{
    std::vector<HANDLE> threads;
    std::vector<WString> partials;
    {
        Locked hold(lock_);
        for (auto& entry : active_) {
            entry.second.cancel->store(true);
            if (entry.second.thread) threads.push_back(entry.second.thread);
            partials.push_back(PartialPathOf(entry.second.path));
        }
        queue_.clear();
    }
    for (HANDLE thread : threads) {
        WaitForSingleObject(thread, 3000);
        CloseHandle(thread);
    }
    // A transfer still blocked in a read leaves its partial file: it never becomes an episode.
    for (const WString& partial : partials) DeleteFileW(partial.c_str());
    Locked hold(lock_);
    active_.clear();
}

size_t DownloadManager::ActiveCount()
{
    Locked hold(lock_);
    return active_.size();
}

size_t DownloadManager::QueuedCount()
{
    Locked hold(lock_);
    return queue_.size();
}

DownloadManager& GetDownloadManager()
{
    static DownloadManager manager;
    return manager;
}

void OnDownloadFinished(int id, bool success) { GetDownloadManager().OnDownloadFinished(id, success); }

void CancelAllDownloads() { GetDownloadManager().CancelAllDownloads(); }

WString DownloadSummary(int total, int done, int failed, bool lastSucceeded)
{
    if (total == 1) return lastSucceeded ? WString(TEXT("Download complete")) : WString(TEXT("Download failed"));
    char text[128];
    if (failed > 0) snprintf(text, sizeof text, "%d complete, %d failed", done, failed);
    else snprintf(text, sizeof text, "%d downloads complete", done);
    return Utf8ToWide(text);
}
