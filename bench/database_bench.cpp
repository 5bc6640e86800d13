// Database timings: 10,000 position saves and loads, and listing 1,000 bookmarks.
// Run: build/bench/database_bench.exe.so under wine (the test session's prefix or any other).
#include "bench/benchmark_win.h"
#include "bench/temp_database.h"
#include "storage/database.h"

namespace {

const int kPositions = 10000;
const int kBookmarks = 1000;

void PositionSaves(benchmark::State& state)
{
    // The temporary database is made once, before the timed loop, so each of the 3 iterations
    // saves the same 10,000 paths into it again.
    TempDatabase db("qv_db_bench_");
    for (auto _ : state)
        for (int i = 0; i < kPositions; ++i) SaveFilePosition(TrackPath(i), i * 1.5);
}

void PositionLoads(benchmark::State& state)
{
    TempDatabase db("qv_db_bench_");
    // The positions are saved before the timed loop, so only the 10,000 loads are measured.
    for (int i = 0; i < kPositions; ++i) SaveFilePosition(TrackPath(i), i * 1.5);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kPositions; ++i) sum += LoadFilePosition(TrackPath(i));
        // Keeps the summed loads from being dropped as an unused result.
        benchmark::DoNotOptimize(sum);
    }
}

void BookmarkList(benchmark::State& state)
{
    TempDatabase db("qv_db_bench_");
    for (int i = 0; i < kBookmarks; ++i) AddBookmark(TrackPath(i), i * 3.0);
    for (auto _ : state) benchmark::DoNotOptimize(LoadBookmarks());
}

}  // namespace

// Each iteration makes 10,000 calls, so the count is fixed; BookmarkList keeps the library's own
// count.
BENCHMARK(PositionSaves)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PositionLoads)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BookmarkList)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
