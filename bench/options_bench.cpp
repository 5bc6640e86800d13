// Opening the Options dialog until every control is filled and painted once, with
// ten global hotkeys in its list, in English and in French (every label is then set
// anew as the dialog translates itself); beside it, the reference: the same dialog
// resource created and painted with its first page shown and nothing filled, the
// cost of the 140 controls alone. Goal: under 200 ms.
// Run: build/bench/options_bench.exe.so under wine, on a display (Xvfb).
#define NOMINMAX
#include "bench/benchmark_win.h"
#include "window/hotkeys.h"
#include "base/l10n.h"
#include "window/options/options_dialog.h"
#include "base/settings.h"
#include <commctrl.h>
#include "resources/resource.h"

namespace {

// The reference's procedure: page 0 shown, nothing filled.
INT_PTR CALLBACK EmptyProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG) return FALSE;
    ShowOptionsPage(dialog, 0);
    return TRUE;
}

void Prepare()
{
    static bool done = false;
    if (done) return;
    done = true;
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_TAB_CLASSES | ICC_HOTKEY_CLASS};
    InitCommonControlsEx(&icc);
    RegisterTranslations();
    ResolveIniPath();
    g_settings.convolutionIrPath = TEXT("C:\\Impulses\\Hall.wav");
    g_settings.recordingPath = TEXT("C:\\Recordings");
    ResetGlobalHotkeysForTests();
    for (int i = 0; i < 10; ++i) AddGlobalHotkey(MOD_CONTROL | MOD_ALT, static_cast<uint32_t>('A' + i), i);
}

// Creates the dialog, shows it, lets it paint, and closes it.
void OpenOnce(benchmark::State& state, DLGPROC proc)
{
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_OPTIONS), nullptr, proc, 0);
    if (!dialog) {
        state.SkipWithError("the dialog was not created");
        return;
    }
    ShowWindow(dialog, SW_SHOWNA);
    UpdateWindow(dialog);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    state.PauseTiming();
    DestroyWindow(dialog);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    state.ResumeTiming();
}

void BM_OptionsDialogFilled(benchmark::State& state)
{
    Prepare();
    for (auto _ : state) OpenOnce(state, OptionsDlgProc);
}
BENCHMARK(BM_OptionsDialogFilled)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_OptionsDialogFilledFrench(benchmark::State& state)
{
    Prepare();
    SetLanguage("fr");
    for (auto _ : state) OpenOnce(state, OptionsDlgProc);
    SetLanguage("en");
}
BENCHMARK(BM_OptionsDialogFilledFrench)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReferenceOptionsResourceOnly(benchmark::State& state)
{
    Prepare();
    for (auto _ : state) OpenOnce(state, EmptyProc);
}
BENCHMARK(BM_ReferenceOptionsResourceOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
