// From launch to the main window shown: the program (a portable copy with its add-on
// files) on the system's audio output and on a test device (a WAV file, set by
// QUORVELLINE_AUDIO_DEVICES), against a bare winelib program that only shows a window
// (bare_window.exe.so, built beside this), the same bare program opening the system's
// audio output before it shows its window (the least the player's start can cost, since
// its output must be open when its window shows), and the program with its translation
// tables against the same build with empty ones (quorvelline_no_texts.exe.so, built
// beside this), in English and in French; all taken in turns in one run so that they
// meet the same load; median of 20 each after one start of each that is not counted.
// Each start is timed from CreateProcessW to its window of the expected class being
// visible, and the program is closed (WM_CLOSE) and waited for before the next start.
// Run: bench/startup.sh  (after scripts/build.sh), which gives it a display and a prefix.
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" WCHAR* CDECL wine_get_dos_file_name(const char* unixPath);

namespace {

using WString = std::basic_string<WCHAR>;

const int kRuns = 20;

WString Folder(const WString& path) { return path.substr(0, path.find_last_of(TEXT("\\/"))); }

WString OwnFolder()
{
    WCHAR exe[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    return Folder(WString(exe, n));
}

double Now()
{
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

struct Found {
    DWORD pid;
    const WCHAR* className;
    HWND window;
};

BOOL CALLBACK FindShown(HWND window, LPARAM lParam)
{
    auto* found = reinterpret_cast<Found*>(lParam);
    WCHAR cls[64];
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != found->pid || !GetClassNameW(window, cls, 64) || lstrcmpW(cls, found->className) != 0) return TRUE;
    if (!IsWindowVisible(window)) return TRUE;
    found->window = window;
    return FALSE;
}

// One start of `exe` with `arguments` (run in `folder`, with QUORVELLINE_AUDIO_DEVICES
// set to `devices` or unset when empty): the milliseconds to its window shown, or -1.
double TimeStart(const WString& exe, const WString& arguments, const WString& folder, const WCHAR* className,
                 const WString& devices)
{
    SetEnvironmentVariableW(TEXT("QUORVELLINE_AUDIO_DEVICES"), devices.empty() ? nullptr : devices.c_str());
    WString cmd = TEXT("\"") + exe + TEXT("\"");
    if (!arguments.empty()) cmd += TEXT(" ") + arguments;
    std::vector<WCHAR> cmdBuf(cmd.begin(), cmd.end());
    cmdBuf.push_back(0);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    double start = Now();
    if (!CreateProcessW(exe.c_str(), cmdBuf.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
        return -1;
    CloseHandle(pi.hThread);
    Found found = {pi.dwProcessId, className, nullptr};
    double shown = -1;
    while (Now() - start < 15) {
        EnumWindows(FindShown, reinterpret_cast<LPARAM>(&found));
        if (found.window) {
            shown = (Now() - start) * 1000;
            break;
        }
        if (WaitForSingleObject(pi.hProcess, 1) == WAIT_OBJECT_0) break;   // ended without a window
    }
    if (found.window) PostMessageW(found.window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 15000) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 99);
        WaitForSingleObject(pi.hProcess, 5000);
        shown = -1;
    }
    CloseHandle(pi.hProcess);
    return shown;
}

// A portable copy of the program `exe` with the add-on files of `build`, in a new
// folder under /tmp, set to the interface language `language`; `unixFolder` is given
// the folder's Unix path.
WString MakeCopy(const WString& build, const WString& exe, const WCHAR* language, std::string* unixFolder = nullptr)
{
    char pattern[] = "/tmp/quorvelline-startup.XXXXXX";
    if (!mkdtemp(pattern)) return WString();
    if (unixFolder) *unixFolder = pattern;
    WCHAR* dos = wine_get_dos_file_name(pattern);
    if (!dos) return WString();
    WString dir = dos;
    HeapFree(GetProcessHeap(), 0, dos);
    if (!CopyFileW(exe.c_str(), (dir + TEXT("\\Quorvelline.exe.so")).c_str(), FALSE)) return WString();
    WritePrivateProfileStringW(TEXT("General"), TEXT("Language"), language, (dir + TEXT("\\Quorvelline.ini")).c_str());
    CreateDirectoryW((dir + TEXT("\\lib")).c_str(), nullptr);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((build + TEXT("\\lib\\*.dll")).c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            CopyFileW((build + TEXT("\\lib\\") + found.cFileName).c_str(),
                      (dir + TEXT("\\lib\\") + found.cFileName).c_str(), FALSE);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return dir;
}

void DeleteCopy(const WString& dir)
{
    WIN32_FIND_DATAW found;
    for (const WCHAR* sub : {TEXT("\\lib"), TEXT("")}) {
        WString folder = dir + sub;
        HANDLE search = FindFirstFileW((folder + TEXT("\\*")).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((folder + TEXT("\\") + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
        RemoveDirectoryW(folder.c_str());
    }
}

WString Utf8Wide(const std::string& text)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::vector<WCHAR> out(n > 0 ? n : 1);
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
    return WString(out.data());
}

double Median(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    size_t n = ms.size();
    return n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
}

void Print(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    printf("%-52s median %6.1f ms (min %6.1f, max %6.1f) of %zu\n", what, Median(ms), ms.front(), ms.back(), ms.size());
}

}  // namespace

struct Subject {
    const char* what;
    WString exe;
    WString folder;   // a copy made for the run and deleted after it, but for the bare window's
    const WCHAR* className;
    std::vector<double> ms;
    WString devices;   // QUORVELLINE_AUDIO_DEVICES; empty: the system's audio output
    WString arguments;
    bool copy() const { return lstrcmpW(className, TEXT("QuorvellineWindow")) == 0; }
};

int main()
{
    WString benchDir = OwnFolder();
    WString build = Folder(benchDir);
    WString bare = benchDir + TEXT("\\bare_window.exe.so");
    WString full = build + TEXT("\\Quorvelline.exe.so"), empty = benchDir + TEXT("\\quorvelline_no_texts.exe.so");
    std::string deviceFolder;
    WString onDevice = MakeCopy(build, full, TEXT("en"), &deviceFolder);
    WString device = TEXT("Bench=") + Utf8Wide(deviceFolder + "/device.wav");
    std::vector<Subject> subjects = {
        {"bare winelib window, launch to window shown", bare, benchDir, TEXT("QuorvellineBareWindow"), {}},
        {"  the same opening the system's audio output first", bare, benchDir, TEXT("QuorvellineBareWindow"), {}, {},
         TEXT("audio")},
        {"Quorvelline, launch to main window shown", full, MakeCopy(build, full, TEXT("en")), TEXT("QuorvellineWindow"), {}},
        {"  the same on a test device", full, onDevice, TEXT("QuorvellineWindow"), {}, device},
        {"  the same build with empty translation tables", empty, MakeCopy(build, empty, TEXT("en")),
         TEXT("QuorvellineWindow"), {}},
        {"Quorvelline in French", full, MakeCopy(build, full, TEXT("fr")), TEXT("QuorvellineWindow"), {}},
        {"  in French with empty translation tables", empty, MakeCopy(build, empty, TEXT("fr")), TEXT("QuorvellineWindow"),
         {}},
    };
    bool ok = true;
    for (Subject& s : subjects) {
        if (!s.copy()) continue;
        if (s.folder.empty()) {
            fprintf(stderr, "cannot make the program's copy\n");
            ok = false;
        }
        s.exe = s.folder + TEXT("\\Quorvelline.exe.so");
    }
    for (int i = -1; i < kRuns && ok; ++i) {   // run -1 warms every one up and is not counted
        for (Subject& s : subjects) {
            double ms = TimeStart(s.exe, s.arguments, s.folder, s.className, s.devices);
            if (ms < 0) {
                fprintf(stderr, "run %d: no window was shown by %s\n", i, s.what);
                ok = false;
                break;
            }
            if (i >= 0) s.ms.push_back(ms);
        }
    }
    for (const Subject& s : subjects)
        if (s.copy() && !s.folder.empty()) DeleteCopy(s.folder);
    if (!ok) return 1;
    for (const Subject& s : subjects) Print(s.what, s.ms);
    double onOutput = Median(subjects[2].ms);
    printf("ratio of the medians, program to bare window: %.2f on the system's output, %.2f on a test device\n",
           onOutput / Median(subjects[0].ms), Median(subjects[3].ms) / Median(subjects[0].ms));
    printf("ratio of the medians, program to bare window opening the output: %.2f on the system's output\n",
           onOutput / Median(subjects[1].ms));
    printf("ratio of the medians, tables to empty tables: %.3f in English, %.3f in French\n",
           onOutput / Median(subjects[4].ms), Median(subjects[5].ms) / Median(subjects[6].ms));
    return 0;
}
