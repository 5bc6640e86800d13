// Gathering a 10,000-file folder tree, and reading and writing a 10,000-entry M3U.
// Run: build/bench/gathering_bench.exe.so under wine (the ./run environment).
#include "bench/benchmark_win.h"
#include <functional>   // before windows.h defines min and max (playlist_files.h takes a std::function)
#include "base/paths.h"
#include "playback/playlist/media_gathering.h"
#include "playback/playlist/playlist_files.h"
#include <algorithm>

namespace {

// 100 folders of 110 files each (100 audio files and 10 others), made once.
const WString& Tree()
{
    // Built on the first call and cached for the process, so the folder tree is made once and
    // shared by all three benchmarks.
    static WString root;
    if (!root.empty()) return root;
    WCHAR temp[MAX_PATH];
    // GetTempPathW returns the length it wrote, which sizes the string; the process id in the name
    // keeps concurrent runs apart.
    root = WString(temp, GetTempPathW(MAX_PATH, temp)) + WStrPrintf("qv_bench_%lu", (unsigned long)GetCurrentProcessId());
    CreateDirectoryW(root.c_str(), nullptr);
    for (int d = 0; d < 100; ++d) {
        WString folder = root + WStrPrintf("\\artist %03d", d);
        CreateDirectoryW(folder.c_str(), nullptr);
        for (int f = 0; f < 110; ++f) {
            // Indexes 0 to 99 give names like "track 042.mp3", and 100 to 109 give "cover
            // 105.jpg", which tests that non-audio files are left out.
            WString name = folder + WStrPrintf(f < 100 ? "\\track %03d.mp3" : "\\cover %03d.jpg", f);
            HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            CloseHandle(h);
        }
    }
    return root;
}

std::vector<WString> Entries()
{
    std::vector<WString> entries;
    for (int i = 0; i < 10000; ++i)
        entries.push_back(WStrPrintf("C:\\Music\\Artist %03d\\Album\\Track %05d - Caf\xC3\xA9.mp3", i / 100, i));
    return entries;
}

void GatherTree(benchmark::State& state)
{
    const WString& root = Tree();
    size_t files = 0;
    for (auto _ : state) {
        std::vector<WString> list;
        ScanFolderRecursive(root, list, 0);
        // The sort is inside the timed loop, so it counts in the figure.
        std::sort(list.begin(), list.end());
        files = list.size();
    }
    state.counters["files"] = static_cast<double>(files);
}

void WriteM3u(benchmark::State& state)
{
    std::vector<WString> entries = Entries();
    WString path = Tree() + TEXT("\\bench.m3u");
    for (auto _ : state) benchmark::DoNotOptimize(WriteM3uPlaylist(path, entries));
}

void ReadM3u(benchmark::State& state)
{
    WString path = Tree() + TEXT("\\bench.m3u");
    // Writes the playlist before timing, so this benchmark does not depend on WriteM3u having run.
    WriteM3uPlaylist(path, Entries());
    size_t n = 0;
    for (auto _ : state) n = ReadPlaylistFile(path).size();
    state.counters["entries"] = static_cast<double>(n);
}

}  // namespace

BENCHMARK(GatherTree)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteM3u)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadM3u)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
