// The hashing thread of Sha256Pipe and its bounded queue.
#include "updates/sha256_pipe.h"
#include "updates/sha256.h"

namespace {
// Update waits once 8 blocks are queued, which keeps memory bounded when hashing is slower than
// reading.
const size_t kMaxQueued = 8;
}

Sha256Pipe::Sha256Pipe()
{
    InitializeCriticalSection(&lock_);
    InitializeConditionVariable(&changed_);
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    // Without a thread, blocks are hashed on the caller's thread. Update and FinishHex test
    // inline_ first.
    if (!thread_) inline_ = new Sha256;
}

Sha256Pipe::~Sha256Pipe()
{
    // The thread is stopped and joined before the lock it uses is deleted.
    FinishHex();
    delete static_cast<Sha256*>(inline_);
    DeleteCriticalSection(&lock_);
}

DWORD WINAPI Sha256Pipe::Run(void* parameter)
{
    Sha256Pipe* self = static_cast<Sha256Pipe*>(parameter);
    Sha256 hash;
    std::vector<std::string> work;
    for (;;) {
        EnterCriticalSection(&self->lock_);
        while (self->queue_.empty() && !self->finished_) SleepConditionVariableCS(&self->changed_, &self->lock_, INFINITE);
        // All queued blocks are taken at once, so hashing runs outside the lock. The wake frees an
        // Update that is waiting on a full queue.
        work.swap(self->queue_);
        // The loop ends only once finish is requested and nothing is left, so every block queued
        // before FinishHex is hashed.
        bool last = self->finished_ && work.empty();
        WakeAllConditionVariable(&self->changed_);
        LeaveCriticalSection(&self->lock_);
        if (last) break;
        for (const std::string& block : work) hash.Update(block.data(), block.size());
        work.clear();
    }
    std::string digest = hash.FinishHex();
    EnterCriticalSection(&self->lock_);
    self->digest_ = digest;
    LeaveCriticalSection(&self->lock_);
    return 0;
}

void Sha256Pipe::Update(const void* data, size_t size)
{
    if (inline_) {
        static_cast<Sha256*>(inline_)->Update(data, size);
        return;
    }
    EnterCriticalSection(&lock_);
    while (queue_.size() >= kMaxQueued) SleepConditionVariableCS(&changed_, &lock_, INFINITE);
    // The block is copied, so the caller may reuse its buffer at once.
    queue_.emplace_back(static_cast<const char*>(data), size);
    WakeAllConditionVariable(&changed_);
    LeaveCriticalSection(&lock_);
}

std::string Sha256Pipe::FinishHex()
{
    if (inline_) {
        std::string digest = static_cast<Sha256*>(inline_)->FinishHex();
        delete static_cast<Sha256*>(inline_);
        // With inline_ cleared and no thread, a later call returns the stored digest_.
        inline_ = nullptr;
        digest_ = digest;
        return digest;
    }
    if (thread_) {
        EnterCriticalSection(&lock_);
        finished_ = true;
        WakeAllConditionVariable(&changed_);
        LeaveCriticalSection(&lock_);
        // Joining before digest_ is read ensures the thread has written it.
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    return digest_;
}
