// SHA-256 computed on a thread of its own while the caller goes on reading: blocks are
// queued (a few at most, so memory stays bounded) and hashed in order.
#pragma once
#include <string>
#include <vector>
#include <windows.h>

class Sha256Pipe {
public:
    Sha256Pipe();
    ~Sha256Pipe();
    Sha256Pipe(const Sha256Pipe&) = delete;
    Sha256Pipe& operator=(const Sha256Pipe&) = delete;
    // Queues a copy of the block; waits while the queue is full.
    void Update(const void* data, size_t size);
    // Waits for every queued block and gives the digest (empty when hashing failed).
    std::string FinishHex();

private:
    static DWORD WINAPI Run(void* self);
    CRITICAL_SECTION lock_;
    CONDITION_VARIABLE changed_;
    std::vector<std::string> queue_;
    bool finished_ = false;
    std::string digest_;
    HANDLE thread_ = nullptr;
    // Without a thread the blocks are hashed in place.
    void* inline_ = nullptr;
};
