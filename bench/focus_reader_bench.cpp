// From a real key press (SendInput) to its line in the speech transcript, median of 200:
// Tab in the Options dialog, and Down and Up in the Open dialog's file list, to the focus
// reader's READ line, against the program's own
// SPEAK line for a transport key (Ctrl+Up/Ctrl+Down, the volume), taken with the reader
// on and again in a second run of the program with the reader off. The reader's cost is
// the Tab's median less the transport key's with the reader off; the transport key with
// the reader on shows what the reader adds to the program's own speech.
// Run: bench/focus_reader.sh (after scripts/build.sh).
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

void Key(WORD key, bool ctrl, bool shift = false)
{
    INPUT in[4] = {};
    int n = 0;
    auto add = [&](WORD k, DWORD flags) {
        in[n].type = INPUT_KEYBOARD;
        in[n].ki.wVk = k;
        in[n].ki.dwFlags = flags;
        ++n;
    };
    DWORD extended = (key == VK_UP || key == VK_DOWN) ? KEYEVENTF_EXTENDEDKEY : 0;
    if (ctrl) add(VK_CONTROL, 0);
    if (shift) add(VK_SHIFT, 0);
    add(key, extended);
    add(key, extended | KEYEVENTF_KEYUP);
    if (shift) add(VK_SHIFT, KEYEVENTF_KEYUP);
    if (ctrl) add(VK_CONTROL, KEYEVENTF_KEYUP);
    SendInput(static_cast<UINT>(n), in, sizeof(INPUT));
}

// Milliseconds from the key to the transcript's next line; -1 after 5 s.
double TimeKey(WORD key, bool ctrl, const WString& transcript)
{
    LONGLONG before = FileSize(transcript);
    double start = Now();
    Key(key, ctrl);
    while (FileSize(transcript) <= before)
        if (Now() - start > 5) return -1;
    double ms = (Now() - start) * 1000.0;
    Sleep(20);   // the rest of the reading, and the key's release
    return ms;
}

bool StartProgram(const bench::PlayerCopy& copy, bool reader, bench::Player* p)
{
    SetEnvironmentVariableW(u"QUORVELLINE_FOCUS_READER", reader ? nullptr : u"off");
    if (!bench::StartPlayer(copy, p)) return false;
    SetForegroundWindow(p->window);
    return true;
}

// The volume keys in turns, so that every press changes the volume and speaks.
bool TimeVolume(const WString& transcript, std::vector<double>* out)
{
    for (int i = 0; i < kRuns; ++i) {
        double ms = TimeKey(i % 2 ? VK_UP : VK_DOWN, true, transcript);
        if (ms < 0) return false;
        out->push_back(ms);
    }
    return true;
}

// The Open dialog (opened on the program's folder, which holds a few sound files): its
// file list reached with Shift+Tab, then Down and Up in turns, each to another file.
bool TimeFileList(HWND window, DWORD pid, const WString& transcript, std::vector<double>* out)
{
    PostMessageW(window, WM_COMMAND, 101, 0);   // Open
    HWND dialog = bench::WaitWindow(pid, u"#32770");
    if (!dialog) return false;
    SetForegroundWindow(dialog);
    Sleep(800);
    Key(VK_TAB, false, true);
    Sleep(300);
    Key(VK_DOWN, false);
    Sleep(300);
    bool ok = true;
    for (int i = 0; i < kRuns && ok; ++i) {
        double ms = TimeKey(i % 2 ? VK_UP : VK_DOWN, false, transcript);
        ok = ms >= 0;
        out->push_back(ms);
    }
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    Sleep(300);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: focus_reader_bench PROGRAM.exe.so WORKFOLDER (Windows paths)\n");
        return 2;
    }
    bench::PlayerCopy copy;
    if (!bench::MakePlayerCopy(argv[1], argv[2], &copy)) return 1;
    const WString& transcript = copy.transcript;
    for (const WCHAR* name : {u"\\one.wav", u"\\two.wav", u"\\three.wav"}) {
        HANDLE file = CreateFileW((copy.folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    std::vector<double> tab, fileList, volumeOn, volumeOff;
    bench::Player on;
    if (!StartProgram(copy, true, &on)) {
        fprintf(stderr, "cannot start the program\n");
        return 1;
    }
    bool ok = TimeVolume(transcript, &volumeOn);
    PostMessageW(on.window, WM_COMMAND, 103, 0);   // Options
    HWND options = ok ? bench::WaitWindow(on.pi.dwProcessId, u"#32770") : nullptr;
    if (options) {
        SetForegroundWindow(options);
        Sleep(500);
        for (int i = 0; i < kRuns && ok; ++i) {
            double ms = TimeKey(VK_TAB, false, transcript);
            ok = ms >= 0;
            tab.push_back(ms);
        }
        PostMessageW(options, WM_COMMAND, IDCANCEL, 0);
        Sleep(300);
        if (ok) ok = TimeFileList(on.window, on.pi.dwProcessId, transcript, &fileList);
    }
    bench::StopPlayer(on);
    if (!ok || !options) {
        fprintf(stderr, "a key gave no transcript line within 5 s\n");
        return 1;
    }
    bench::Player off;
    if (!StartProgram(copy, false, &off)) {
        fprintf(stderr, "cannot start the program with the reader off\n");
        return 1;
    }
    ok = TimeVolume(transcript, &volumeOff);
    bench::StopPlayer(off);
    if (!ok) {
        fprintf(stderr, "a key gave no transcript line within 5 s\n");
        return 1;
    }
    double t = UpperMedian(tab), list = UpperMedian(fileList), von = UpperMedian(volumeOn),
           voff = UpperMedian(volumeOff);
    printf("key to transcript line, median of %d:\n", kRuns);
    printf("  Tab in Options to READ (reader on):       %.3f ms\n", t);
    printf("  Down/Up in the Open dialog's list to READ: %.3f ms\n", list);
    printf("  Ctrl+Up/Down to SPEAK (reader on):        %.3f ms\n", von);
    printf("  Ctrl+Up/Down to SPEAK (reader off):       %.3f ms\n", voff);
    printf("  reading added over the reference:         %.3f ms (goal: under 30 ms)\n", t - voff);
    printf("  file list move added over the reference:  %.3f ms (goal: under 30 ms)\n", list - voff);
    return 0;
}
