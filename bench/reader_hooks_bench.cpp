// What the focus reader's hooks add to the thread's ordinary work: a message posted and
// taken from the queue (the message hook), a message sent to a window (the procedure
// the reader puts in front), a window event raised and delivered (the event hook), a
// small dialog made and destroyed (the window-creation hook), and the status bar and
// title set as the player does four times a second. Run with the reader on
// and with QUORVELLINE_FOCUS_READER=off, in turns: bench/reader_hooks.sh.
#include "bench/benchmark_win.h"
#include "base/text.h"
#include <windows.h>
#include <commctrl.h>

namespace {

const int kBatch = 1000;

HWND MakeWindow()
{
    return CreateWindowExW(0, TEXT("#32770"), TEXT("Bench"), WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// The time of one of the batch's items, in microseconds of real time.
benchmark::Counter PerItemMicroseconds()
{
    return benchmark::Counter(static_cast<double>(kBatch) * 1e-6,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void TakeAll()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

void PostedMessages(benchmark::State& state)
{
    HWND window = MakeWindow();
    TakeAll();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            PostMessageW(window, WM_USER, 0, 0);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        }
    }
    state.counters["per_message_us"] = PerItemMicroseconds();
    DestroyWindow(window);
}

void SentMessages(benchmark::State& state)
{
    HWND window = MakeWindow();
    for (auto _ : state)
        for (int i = 0; i < kBatch; ++i) SendMessageW(window, WM_USER, 0, 0);
    state.counters["per_message_us"] = PerItemMicroseconds();
    DestroyWindow(window);
}

// Each event raised, then the queue emptied so that an event hook has heard them all.
void NotifiedEvents(benchmark::State& state)
{
    HWND window = MakeWindow();
    TakeAll();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
        TakeAll();
    }
    state.counters["per_event_us"] = PerItemMicroseconds();
    DestroyWindow(window);
}

// A dialog with a label, an edit, a list, two buttons and a slider, shown and destroyed.
void DialogMadeAndDestroyed(benchmark::State& state)
{
    for (auto _ : state) {
        HWND dialog = MakeWindow();
        const WCHAR* classes[] = {TEXT("Static"), TEXT("Edit"), TEXT("ListBox"), TEXT("Button"), TEXT("Button"),
                                  TRACKBAR_CLASSW};
        int y = 0;
        for (const WCHAR* cls : classes)
            CreateWindowExW(0, cls, TEXT("Item"), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, y += 24, 200, 22, dialog,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
        ShowWindow(dialog, SW_SHOWNA);
        TakeAll();
        DestroyWindow(dialog);
        TakeAll();
    }
}

// The player's position update on each refresh: the status bar's three parts and the
// window's title.
void PositionUpdate(benchmark::State& state)
{
    HWND window = MakeWindow();
    HWND status = CreateWindowExW(0, STATUSCLASSNAMEW, TEXT(""), WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    int parts[] = {120, 220, -1};
    SendMessageW(status, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
    ShowWindow(window, SW_SHOWNA);
    TakeAll();
    int position = 0;
    for (auto _ : state) {
        ++position;
        WString time = WStrPrintf("%d:%02d / 4:00", position / 60 % 4, position % 60);
        WString volume = WStrPrintf("Volume %d%%", position % 100);
        SendMessageW(status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(time.c_str()));
        SendMessageW(status, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(volume.c_str()));
        SendMessageW(status, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(TEXT("Playing")));
        SetWindowTextW(window, (TEXT("Track - ") + time).c_str());
        TakeAll();
    }
    DestroyWindow(window);
}

}  // namespace

BENCHMARK(PostedMessages)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(SentMessages)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(NotifiedEvents)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(DialogMadeAndDestroyed)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(PositionUpdate)->Unit(benchmark::kMicrosecond)->Iterations(400);
BENCHMARK_MAIN();
