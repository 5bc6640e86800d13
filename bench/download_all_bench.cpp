// Download All on a large feed: the plan of every episode and the download manager's
// enqueue of the jobs, as the Podcasts dialog runs them on the window's thread, for
// 5,000 and 50,000 episodes; beside it the floor (each target's path made and kept in a
// set), and the earlier enqueue, which compared each job with every one queued before it
// and asked the disk for each (at 5,000 only: at 50,000 it took minutes). Each figure is the median of interleaved rounds, in ms.
// Run: build/bench/download_all_bench.exe.so under wine (any prefix).
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>
#include "bench/run_times.h"
#include "online/downloads.h"
#include "online/podcasts/episode_downloads.h"

namespace {

using bench::MonotonicNow;
using bench::Median;

std::vector<PodcastEpisode> Episodes(int count)
{
    std::vector<PodcastEpisode> episodes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        episodes[i].title = WStrPrintf("Episode %d: a title of ordinary length", i);
        // Nothing listens there: the three transfers that start end at once.
        episodes[i].enclosureUrl = WStrPrintf("http://127.0.0.1:1/media/episode-%d.mp3?src=feed", i);
    }
    return episodes;
}

WString Folder()
{
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    WString dir = WString(temp) + WStrPrintf("qv_download_all_%u", static_cast<unsigned>(GetCurrentProcessId()));
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir + TEXT("\\");
}

HWND SinkWindow()
{
    return CreateWindowExW(0, TEXT("STATIC"), nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

// The plan and the enqueue, as Download All runs them.
double Ours(const std::vector<PodcastEpisode>& episodes, const WString& folder, HWND sink)
{
    std::vector<int> all(episodes.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    double t0 = MonotonicNow();
    DownloadPlan plan;
    {
        DownloadManager manager;
        manager.SetNotifyWindow(sink);
        plan = PlanEpisodeDownloads(episodes, all, folder);
        manager.EnqueueDownloads(plan.jobs);
        double took = MonotonicNow() - t0;
        if (plan.jobs.size() != episodes.size() || manager.QueuedCount() + manager.ActiveCount() != episodes.size())
            fprintf(stderr, "planned %zu, queued %zu\n", plan.jobs.size(), manager.QueuedCount() + manager.ActiveCount());
        return took * 1000;
    }
}

// The least a plan can do: each target's path made and its key kept in a set.
double Floor(const std::vector<PodcastEpisode>& episodes, const WString& folder)
{
    double t0 = MonotonicNow();
    std::unordered_set<WString> keys;
    for (const PodcastEpisode& e : episodes) keys.insert(NameKey(folder + e.title + TEXT(".mp3")));
    if (keys.size() != episodes.size()) fprintf(stderr, "keys %zu\n", keys.size());
    return (MonotonicNow() - t0) * 1000;
}

// The earlier enqueue: each job against every queued one, letter case aside.
double Pairwise(const std::vector<EpisodeDownloadJob>& jobs)
{
    double t0 = MonotonicNow();
    std::vector<const EpisodeDownloadJob*> queue;
    for (const EpisodeDownloadJob& job : jobs) {
        bool refused = false;
        for (const EpisodeDownloadJob* q : queue)
            if (q->url == job.url || lstrcmpiW(q->filePath.c_str(), job.filePath.c_str()) == 0) {
                refused = true;
                break;
            }
        if (!refused && GetFileAttributesW(job.filePath.c_str()) == INVALID_FILE_ATTRIBUTES) queue.push_back(&job);
    }
    if (queue.size() != jobs.size()) fprintf(stderr, "pairwise kept %zu\n", queue.size());
    return (MonotonicNow() - t0) * 1000;
}

}  // namespace

int main()
{
    WString folder = Folder();
    HWND sink = SinkWindow();
    std::vector<PodcastEpisode> fewer = Episodes(5000), many = Episodes(50000);
    std::vector<int> all(fewer.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    std::vector<EpisodeDownloadJob> fewerJobs = PlanEpisodeDownloads(fewer, all, folder).jobs;
    std::vector<double> ours5, ours50, floor5, floor50, pairwise5;
    for (int round = 0; round < 5; ++round) {
        ours5.push_back(Ours(fewer, folder, sink));
        floor5.push_back(Floor(fewer, folder));
        ours50.push_back(Ours(many, folder, sink));
        floor50.push_back(Floor(many, folder));
        if (round < 3) pairwise5.push_back(Pairwise(fewerJobs));
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    printf("Download All, plan and enqueue (median ms)\n");
    printf("  5,000 episodes:  program %8.1f   floor %8.1f   earlier enqueue alone %8.1f\n",
           Median(ours5), Median(floor5), Median(pairwise5));
    printf("  50,000 episodes: program %8.1f   floor %8.1f\n", Median(ours50), Median(floor50));
    DestroyWindow(sink);
    RemoveDirectoryW(folder.c_str());
    return 0;
}
