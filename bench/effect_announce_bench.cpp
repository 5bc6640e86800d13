// From posting an effect key's command to its line in the speech transcript, median
// of 200, against the transport's volume keys (Ctrl+Up and Ctrl+Down), which speak
// the same words through the same queue with next to no work of their own; taken in
// turns in one run so that both meet the same load. The difference of the medians is
// the effect command's own time. The program runs as a portable copy in a temporary
// folder, with nothing loaded.
// Run: bench/effect_announce.sh (after scripts/build.sh).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include "bench/run_times.h"
#include <windows.h>
#include "bench/player_copy.h"

namespace {

using bench::UpperMedian;
using bench::WString;
using bench::FileSize;
using bench::Now;
const int kRuns = 200;

// Milliseconds from posting `command` to the transcript's next whole line.
double TimeCommand(HWND window, int command, const WString& transcript)
{
    LONGLONG before = FileSize(transcript);
    double start = Now();
    PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(command), 0);
    while (FileSize(transcript) <= before) {
        if (Now() - start > 5) return -1;
    }
    return (Now() - start) * 1000.0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: effect_announce_bench PROGRAM.exe.so WORKFOLDER (Windows paths)\n");
        return 2;
    }
    bench::PlayerCopy copy;
    if (!bench::MakePlayerCopy(argv[1], argv[2], &copy)) return 1;
    const WString& transcript = copy.transcript;
    bench::Player player;
    if (!bench::StartPlayer(copy, &player)) {
        fprintf(stderr, "cannot start the program or it showed no window\n");
        return 1;
    }
    // Volume from 100 %: down and up again, so every press changes the value and speaks.
    std::vector<double> effect, reference;
    bool failed = false;
    for (int i = 0; i < kRuns && !failed; ++i) {
        bool down = i % 2 == 0;
        // Each goes first in every other pair, so neither always meets the wake-up after the pause.
        double a, b;
        if (i % 4 < 2) {
            a = TimeCommand(player.window, down ? 233 : 232, transcript);   // Down / Up: the effect keys
            b = TimeCommand(player.window, down ? 208 : 207, transcript);   // Ctrl+Down / Ctrl+Up
        } else {
            b = TimeCommand(player.window, down ? 208 : 207, transcript);
            a = TimeCommand(player.window, down ? 233 : 232, transcript);
        }
        if (a < 0 || b < 0) failed = true;
        effect.push_back(a);
        reference.push_back(b);
        Sleep(2);
    }
    bench::StopPlayer(player);
    if (failed) {
        fprintf(stderr, "a command gave no transcript line within 5 s\n");
        return 1;
    }
    double e = UpperMedian(effect), r = UpperMedian(reference);
    printf("key to announcement, median of %d:\n", kRuns);
    printf("  effect key (Up/Down on volume):      %.3f ms\n", e);
    printf("  reference (Ctrl+Up/Ctrl+Down volume): %.3f ms\n", r);
    printf("  effect command's own time:           %.3f ms (goal: under 5 ms)\n", e - r);
    return 0;
}
