// The request wait for native fuzzing builds: no thread has windows there, so the work
// simply runs where it is called, as it does on the program's own worker threads.
#include "online/request_wait.h"

bool RunWithoutBlockingWindow(std::function<void(const std::atomic<bool>& cancelled)> work, const std::atomic<bool>*)
{
    std::atomic<bool> never(false);
    work(never);
    return true;
}
