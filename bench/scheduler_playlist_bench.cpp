// The scheduler tick's due-event check with 10,000 events in the database, and
// opening the Playlist Manager on a 10,000-item playlist until its list is filled and
// moving a row there with Alt+Down, each beside a bare list box doing the same with
// the same 10,000 rows (filled; one row taken out and put back one place lower).
// Run: build/bench/scheduler_playlist_bench.exe.so under wine.
#include "bench/benchmark_win.h"
#include "playback/player.h"
#include "playback/playlist/playlist_manager.h"
#include "bench/temp_database.h"
#include "storage/database.h"
#include <commctrl.h>
#include <ctime>

namespace {

const int kEvents = 10000, kEntries = 10000;

// 10,000 events: a few due now, the rest spread over the coming year or already run.
void DueEventCheck(benchmark::State& state)
{
    TempDatabase db("qv_sched_bench_");
    int64_t now = static_cast<int64_t>(time(nullptr));
    for (int i = 0; i < kEvents; ++i) {
        int64_t when = i % 1000 == 0 ? now - 60 : now + 3600 + i * 3000LL;
        AddScheduledEvent(WStrPrintf("Event %d", i), i % 3, 0, TrackPath(i), 0, when, i % 6, i % 7 != 0, i % 90, 0);
    }
    size_t due = 0;
    for (auto _ : state) {
        std::vector<ScheduledEvent> events = LoadDueScheduledEvents(now);
        due = events.size();
        benchmark::DoNotOptimize(events);
    }
    state.counters["due"] = static_cast<double>(due);
}

// Ends the open dialog as soon as the modal loop is idle: its list is filled by then.
LRESULT g_rows = 0;
void CALLBACK CloseOpenDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    HWND dialog = FindWindowW(TEXT("#32770"), TEXT("Playlist Manager"));
    g_rows = dialog ? SendDlgItemMessageW(dialog, 931, LB_GETCOUNT, 0, 0) : -1;
    if (dialog) EndDialog(dialog, IDCANCEL);
}

void PlaylistManagerOpen(benchmark::State& state)
{
    g_player.playlist.clear();
    for (int i = 0; i < kEntries; ++i) g_player.playlist.push_back(TrackPath(i));
    g_player.currentIndex = kEntries / 2;
    for (auto _ : state) {
        SetTimer(nullptr, 0, 0, CloseOpenDialog);
        ShowPlaylistManager();
    }
    if (g_rows != kEntries) state.SkipWithError("the list was not filled");
    g_player.playlist.clear();
    g_player.currentIndex = -1;
}

// The platform's own cost: a list box alone, filled with the same rows.
void BareListBoxFill(benchmark::State& state)
{
    std::vector<WString> rows;
    for (int i = 0; i < kEntries; ++i) rows.push_back(WStrPrintf("%d. Track %05d.mp3", i + 1, i));
    for (auto _ : state) {
        HWND list = CreateWindowExW(0, TEXT("LISTBOX"), nullptr, WS_POPUP | LBS_EXTENDEDSEL | WS_VSCROLL, 0, 0, 400,
                                    300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        for (const WString& r : rows) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r.c_str()));
        DestroyWindow(list);
    }
}

// Alt+Down on the middle row, as the list receives it, timed inside the open dialog.
benchmark::State* g_moveState = nullptr;
void CALLBACK MoveInOpenDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    HWND dialog = FindWindowW(TEXT("#32770"), TEXT("Playlist Manager"));
    HWND list = dialog ? GetDlgItem(dialog, 931) : nullptr;
    if (!list) return;
    SendMessageW(list, LB_SETSEL, FALSE, -1);
    SendMessageW(list, LB_SETSEL, TRUE, kEntries / 2);
    SendMessageW(list, LB_SETCARETINDEX, kEntries / 2, FALSE);
    for (auto _ : *g_moveState) SendMessageW(list, WM_SYSKEYDOWN, VK_DOWN, 0x20000001);
    g_rows = SendMessageW(list, LB_GETCARETINDEX, 0, 0);
    EndDialog(dialog, IDCANCEL);
}

void PlaylistManagerMove(benchmark::State& state)
{
    g_player.playlist.clear();
    for (int i = 0; i < kEntries; ++i) g_player.playlist.push_back(TrackPath(i));
    g_player.currentIndex = 0;
    g_moveState = &state;
    g_rows = 0;
    SetTimer(nullptr, 0, 0, MoveInOpenDialog);
    ShowPlaylistManager();
    if (g_rows != kEntries / 2 + static_cast<LRESULT>(state.iterations())) state.SkipWithError("the row did not move");
    g_player.playlist.clear();
    g_player.currentIndex = -1;
}

// The platform's own cost of a move: the row taken out and put back one place lower.
void BareListBoxMove(benchmark::State& state)
{
    HWND list = CreateWindowExW(0, TEXT("LISTBOX"), nullptr, WS_POPUP | LBS_EXTENDEDSEL | WS_VSCROLL, 0, 0, 400, 300,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    for (int i = 0; i < kEntries; ++i)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WStrPrintf("%d. Track %05d.mp3", i + 1, i).c_str()));
    int row = kEntries / 2;
    for (auto _ : state) {
        WString text = WStrPrintf("%d. Track %05d.mp3", row + 2, row);
        SendMessageW(list, LB_DELETESTRING, row, 0);
        SendMessageW(list, LB_INSERTSTRING, row + 1, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageW(list, LB_SETSEL, TRUE, row + 1);
        ++row;
    }
    DestroyWindow(list);
}

}  // namespace

BENCHMARK(DueEventCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(PlaylistManagerOpen)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BareListBoxFill)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(PlaylistManagerMove)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BareListBoxMove)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK_MAIN();
