// The updater's one state value and the report flag, both atomic: the worker threads
// end the work, the user-interface thread begins it.
#include "updates/update_state.h"
#include <atomic>

namespace {
std::atomic<int> g_work{static_cast<int>(UpdateWork::Idle)};
std::atomic<bool> g_reportWanted{false};
}  // namespace

bool TryBeginUpdateCheck()
{
    int idle = static_cast<int>(UpdateWork::Idle);
    return g_work.compare_exchange_strong(idle, static_cast<int>(UpdateWork::Checking));
}

void BeginUpdateDownload() { g_work = static_cast<int>(UpdateWork::Downloading); }
void EndUpdateWork() { g_work = static_cast<int>(UpdateWork::Idle); }
UpdateWork CurrentUpdateWork() { return static_cast<UpdateWork>(g_work.load()); }
void SetUpdateReportWanted(bool wanted) { g_reportWanted = wanted; }
bool UpdateReportWanted() { return g_reportWanted.load(); }
