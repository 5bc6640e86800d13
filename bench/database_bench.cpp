// Database timings: 10,000 position saves and loads, and listing 1,000 bookmarks.
// Run: build/bench/database_bench.exe.so under wine (the test session's prefix or any other).
#include "bench/benchmark_win.h"
#include "app/paths.h"
#include "storage/database.h"

namespace {

const int kPositions = 10000;
const int kBookmarks = 1000;

struct TempDatabase {
    WString dir, path;
    TempDatabase()
    {
        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        dir = JoinPath(temp, WStrPrintf("qv_db_bench_%u", static_cast<unsigned>(GetCurrentProcessId())));
        CreateDirectoryW(dir.c_str(), nullptr);
        path = JoinPath(dir, TEXT("Quorvelline.db"));
        OpenDatabaseAt(path);
    }
    ~TempDatabase()
    {
        CloseDatabase();
        for (const char16_t* suffix : {u"", u"-wal", u"-shm"}) DeleteFileW((path + suffix).c_str());
        RemoveDirectoryW(dir.c_str());
    }
};

WString TrackPath(int i)
{
    return WStrPrintf("C:\\Music\\Album %d\\Track %05d.mp3", i / 12, i);
}

void PositionSaves(benchmark::State& state)
{
    TempDatabase db;
    for (auto _ : state)
        for (int i = 0; i < kPositions; ++i) SaveFilePosition(TrackPath(i), i * 1.5);
}

void PositionLoads(benchmark::State& state)
{
    TempDatabase db;
    for (int i = 0; i < kPositions; ++i) SaveFilePosition(TrackPath(i), i * 1.5);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kPositions; ++i) sum += LoadFilePosition(TrackPath(i));
        benchmark::DoNotOptimize(sum);
    }
}

void BookmarkList(benchmark::State& state)
{
    TempDatabase db;
    for (int i = 0; i < kBookmarks; ++i) AddBookmark(TrackPath(i), i * 3.0);
    for (auto _ : state) benchmark::DoNotOptimize(LoadBookmarks());
}

}  // namespace

BENCHMARK(PositionSaves)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PositionLoads)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BookmarkList)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
