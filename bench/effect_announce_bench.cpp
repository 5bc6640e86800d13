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
#include <windows.h>
#include "bench/bench_clock.h"

namespace {

using bench::WString;
using bench::Widen;
using bench::FileSize;
using bench::Now;
const int kRuns = 200;

struct FindWindowOf {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindProc(HWND w, LPARAM p)
{
    FindWindowOf* f = reinterpret_cast<FindWindowOf*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    WCHAR cls[64] = {0};
    GetClassNameW(w, cls, 64);
    if (pid == f->pid && WString(cls) == u"QuorvellineWindow") {
        f->found = w;
        return FALSE;
    }
    return TRUE;
}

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

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: effect_announce_bench PROGRAM.exe.so WORKFOLDER (Windows paths)\n");
        return 2;
    }
    WString exe = Widen(argv[1]), folder = Widen(argv[2]);
    WString copy = folder + u"\\Quorvelline.exe.so", transcript = folder + u"\\speech.txt";
    if (!CopyFileW(exe.c_str(), copy.c_str(), FALSE)) {
        fprintf(stderr, "cannot copy the program\n");
        return 1;
    }
    SetEnvironmentVariableW(u"QUORVELLINE_SPEECH_LOG", transcript.c_str());
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    WString line = u"\"" + copy + u"\"";
    if (!CreateProcessW(copy.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) {
        fprintf(stderr, "cannot start the program\n");
        return 1;
    }
    FindWindowOf f{pi.dwProcessId, nullptr};
    for (int i = 0; i < 300 && !f.found; ++i) {
        EnumWindows(FindProc, reinterpret_cast<LPARAM>(&f));
        if (!f.found) Sleep(50);
    }
    if (!f.found) {
        fprintf(stderr, "no window\n");
        TerminateProcess(pi.hProcess, 1);
        return 1;
    }
    Sleep(1000);   // let start-up settle
    // Volume from 100 %: down and up again, so every press changes the value and speaks.
    std::vector<double> effect, reference;
    bool failed = false;
    for (int i = 0; i < kRuns && !failed; ++i) {
        bool down = i % 2 == 0;
        // Each goes first in every other pair, so neither always meets the wake-up after the pause.
        double a, b;
        if (i % 4 < 2) {
            a = TimeCommand(f.found, down ? 233 : 232, transcript);   // Down / Up: the effect keys
            b = TimeCommand(f.found, down ? 208 : 207, transcript);   // Ctrl+Down / Ctrl+Up
        } else {
            b = TimeCommand(f.found, down ? 208 : 207, transcript);
            a = TimeCommand(f.found, down ? 233 : 232, transcript);
        }
        if (a < 0 || b < 0) failed = true;
        effect.push_back(a);
        reference.push_back(b);
        Sleep(2);
    }
    PostMessageW(f.found, WM_CLOSE, 0, 0);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    if (failed) {
        fprintf(stderr, "a command gave no transcript line within 5 s\n");
        return 1;
    }
    double e = Median(effect), r = Median(reference);
    printf("key to announcement, median of %d:\n", kRuns);
    printf("  effect key (Up/Down on volume):      %.3f ms\n", e);
    printf("  reference (Ctrl+Up/Ctrl+Down volume): %.3f ms\n", r);
    printf("  effect command's own time:           %.3f ms (goal: under 5 ms)\n", e - r);
    return 0;
}
