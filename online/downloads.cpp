// The download manager's state under its one lock, the queue, the start of transfer
// threads, the booking of their ends with the batch summary, and the exit.
#include <unordered_set>
#include "online/downloads.h"
#include "online/download_transfer.h"
#include "base/window_link.h"
#include "base/messages.h"
#include "base/speech_queue.h"
#include <cstdio>

namespace {

// Holds the critical section for the enclosing scope and releases it on every way out, such as an
// early return from Refused.
class Locked {
public:
    explicit Locked(CRITICAL_SECTION& cs) : cs_(cs) { EnterCriticalSection(&cs_); }
    ~Locked() { LeaveCriticalSection(&cs_); }

private:
    CRITICAL_SECTION& cs_;
};

}  // namespace

// Keys compare paths without regard to case: "C:\a.mp3" and "C:\A.MP3" give the same key. ASCII
// letters are raised here, and the system call is made only for names with other characters.
WString NameKey(const WString& name)
{
    WString key = name;
    bool ascii = true;
    for (WCHAR& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<WCHAR>(c - 'a' + 'A');
        else if (c > 0x7f) ascii = false;
    }
    // The system's own case table for the rest (a call each name, which costs far more
    // than these letters: 50,000 targets).
    if (!ascii) CharUpperBuffW(&key[0], static_cast<DWORD>(key.size()));
    return key;
}

// The folder must end in its separator, since the pattern and each name are joined to it directly.
// A folder that cannot be listed gives no keys.
std::vector<WString> FolderPathKeys(const WString& folder)
{
    std::vector<WString> keys;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileExW((folder + TEXT("*")).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return keys;
    do {
        keys.push_back(NameKey(folder + found.cFileName));
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return keys;
}

// The URLs and path keys of every queued or running item, so that the same episode or target is
// not taken twice; Forget removes an item's pair.
struct DownloadManager::HeldKeys {
    std::unordered_set<WString> urls, paths;
};

DownloadManager::DownloadManager() : held_(new HeldKeys) { InitializeCriticalSection(&lock_); }

// Cancelling waits up to 3 s for each running transfer before the lock is deleted.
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

// The caller holds the lock. Any attributes for the path mean a file or folder is already there,
// which is refused as well.
bool DownloadManager::Refused(const WString& url, const WString& path) const
{
    if (held_->urls.count(url) || held_->paths.count(NameKey(path))) return true;
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The caller holds the lock and passes the key it already computed. Each item gets its own cancel
// flag, shared later with its thread.
void DownloadManager::Append(const WString& url, const WString& path, WString pathKey, const WString& title)
{
    DownloadItem item;
    item.id = nextId_++;
    item.url = url;
    item.path = path;
    item.title = title;
    item.cancel = std::make_shared<std::atomic<bool>>(false);
    held_->urls.insert(url);
    held_->paths.insert(std::move(pathKey));
    queue_.push_back(std::move(item));
}

void DownloadManager::Forget(const DownloadItem& item)
{
    held_->urls.erase(item.url);
    held_->paths.erase(NameKey(item.path));
}

void DownloadManager::EnqueueDownload(const WString& url, const WString& path, const WString& title)
{
    {
        Locked hold(lock_);
        if (Refused(url, path)) return;
        Append(url, path, NameKey(path), title);
        // A single enqueue makes its own batch of one, so its end is spoken as "Download complete"
        // or "Download failed".
        total_ = 1;
        done_ = failed_ = 0;
    }
    // Called after the lock is released; it takes the lock itself.
    StartPendingDownloads();
}

void DownloadManager::EnqueueDownloads(const std::vector<EpisodeDownloadJob>& jobs)
{
    int appended = 0;
    // A batch's targets share a folder or a few: each is read once, not asked of the
    // disk once a file (under wine each look is a round trip to its server).
    std::unordered_set<WString> listedFolders, onDisk;
    WString lastFolder;
    bool listed = false;
    {
        Locked hold(lock_);
        total_ = done_ = failed_ = 0;
        held_->urls.reserve(held_->urls.size() + jobs.size());
        held_->paths.reserve(held_->paths.size() + jobs.size());
        for (const EpisodeDownloadJob& job : jobs) {
            WString key = NameKey(job.filePath);
            if (held_->urls.count(job.url) || held_->paths.count(key)) continue;
            // cut is the length of the folder prefix, separator included; with no separator, npos
            // + 1 wraps to 0 and the prefix is empty.
            size_t cut = job.filePath.find_last_of(TEXT("\\/")) + 1;
            // A folder is listed only when it differs from the last job's and has not been listed
            // before: for folders A, B, A, the second A is found in listedFolders.
            if (!listed || cut != lastFolder.size() || job.filePath.compare(0, cut, lastFolder) != 0) {
                listed = true;
                lastFolder = job.filePath.substr(0, cut);
                if (listedFolders.insert(NameKey(lastFolder)).second)
                    for (WString& held : FolderPathKeys(lastFolder)) onDisk.insert(std::move(held));
            }
            // A second job with a URL or path already in this batch is skipped at the held-key
            // check, since Append has already added its keys.
            if (onDisk.count(key)) continue;
            Append(job.url, job.filePath, std::move(key), job.title);
            ++appended;
        }
        // Only appended jobs count, so a batch that is all duplicates starts nothing and is never
        // summarised.
        total_ = appended;
    }
    if (appended > 0) StartPendingDownloads();
}

void DownloadManager::StartPendingDownloads()
{
    Locked hold(lock_);
    while (static_cast<int>(active_.size()) < maxConcurrent_ && queueHead_ < queue_.size()) {
        DownloadItem item = std::move(queue_[queueHead_++]);
        // The started ones are dropped once they are half the vector: each moved once.
        if (queueHead_ == queue_.size() || queueHead_ * 2 > queue_.size() + 64) {
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(queueHead_));
            queueHead_ = 0;
        }
        // The lock is held across the start and the insertion, so a finish booked from another
        // thread waits until the item is in active_.
        StartDownloadThread(item);
        active_[item.id] = item;
    }
}

// The caller holds the lock. On success the thread owns args; on failure they are freed here and a
// failed finish is posted, so the batch still counts the item.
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

// An id that is no longer active, as after CancelAllDownloads, still counts toward done_ or
// failed_. The summary is spoken only when nothing runs or waits, and speech happens outside the
// lock.
WString DownloadManager::OnDownloadFinished(int id, bool success)
{
    bool idle = false;
    int total = 0, done = 0, failed = 0;
    {
        Locked hold(lock_);
        auto found = active_.find(id);
        if (found != active_.end()) {
            if (found->second.thread) CloseHandle(found->second.thread);
            Forget(found->second);
            active_.erase(found);
        }
        if (success) ++done_;
        else ++failed_;
        idle = active_.empty() && queueHead_ == queue_.size();
        total = total_;
        done = done_;
        failed = failed_;
    }
    WString spoken;
    if (idle && total > 0) {
        spoken = DownloadSummary(total, done, failed, success);
        SpeakWide(spoken, true);
    }
    // Fills the slot this finish freed.
    StartPendingDownloads();
    return spoken;
}

// Flags are set and the queue dropped under the lock, but the waits of up to 3 s per thread happen
// outside it, so other callers are not held meanwhile.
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
        for (size_t i = queueHead_; i < queue_.size(); ++i) Forget(queue_[i]);
        queue_.clear();
        queueHead_ = 0;
    }
    for (HANDLE thread : threads) {
        WaitForSingleObject(thread, 3000);
        CloseHandle(thread);
    }
    // A transfer still blocked in a read leaves its partial file: it never becomes an episode.
    for (const WString& partial : partials) DeleteFileW(partial.c_str());
    // Finishes posted after this point find no active id; all held keys are dropped, queued and
    // running alike.
    Locked hold(lock_);
    active_.clear();
    held_->urls.clear();
    held_->paths.clear();
}

size_t DownloadManager::ActiveCount()
{
    Locked hold(lock_);
    return active_.size();
}

size_t DownloadManager::QueuedCount()
{
    Locked hold(lock_);
    return queue_.size() - queueHead_;
}

DownloadManager& GetDownloadManager()
{
    // Built on first use; at exit its destructor cancels whatever is still running.
    static DownloadManager manager;
    return manager;
}

void OnDownloadFinished(int id, bool success) { GetDownloadManager().OnDownloadFinished(id, success); }

void CancelAllDownloads() { GetDownloadManager().CancelAllDownloads(); }

// For several downloads the counts are spelled out: 3 with 2 done and 1 failed gives "2 complete,
// 1 failed".
WString DownloadSummary(int total, int done, int failed, bool lastSucceeded)
{
    if (total == 1) return lastSucceeded ? WString(TEXT("Download complete")) : WString(TEXT("Download failed"));
    char text[128];
    if (failed > 0) snprintf(text, sizeof text, "%d complete, %d failed", done, failed);
    else snprintf(text, sizeof text, "%d downloads complete", done);
    return Utf8ToWide(text);
}
