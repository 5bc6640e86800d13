// The yt-dlp bridge's overhead: the stand-in (tests/ytdlp_standin.py --version) run the
// way the program runs it (RunYtdlp through lib/yt-dlp.exe, one pipe) against the same
// stand-in run directly by the shell (/bin/sh -c, its output read from a pipe), taken in
// turns so both meet the same load; median of 50 each after one of each not counted.
// Run: bench/ytdlp_bridge.sh  (after scripts/build.sh)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "base/settings.h"
#include "online/youtube/ytdlp_runner.h"
#include "bench/run_times.h"

extern char** environ;

namespace {

using bench::Median;

int kRuns = 50;   // a second argument changes it

double Now()
{
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

std::string ShellRun(const std::string& command)
{
    int fds[2];
    if (pipe(fds) != 0) return std::string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: ytdlp_bridge_bench STANDIN_SCRIPT\n");
        return 2;
    }
    std::string standin = argv[1];
    if (argc > 2) kRuns = atoi(argv[2]) > 0 ? atoi(argv[2]) : kRuns;
    WCHAR exe[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    WString folder(exe, n);
    folder = folder.substr(0, folder.find_last_of(TEXT("\\/")));
    SetYtdlpPath(folder + TEXT("\\lib\\yt-dlp.exe"));
    SetEnvironmentVariableW(TEXT("QUORVELLINE_YTDLP"), Utf8ToWide(standin).c_str());

    std::vector<double> bridged, direct;
    for (int i = 0; i <= kRuns; ++i) {
        double t0 = Now();
        WString a = RunYtdlp(TEXT("--version"));
        double t1 = Now();
        std::string b = ShellRun("'" + standin + "' --version");
        double t2 = Now();
        if (a.empty() || b.empty()) {
            fprintf(stderr, "a run gave no output\n");
            return 1;
        }
        if (i == 0) continue;
        bridged.push_back((t1 - t0) * 1000);
        direct.push_back((t2 - t1) * 1000);
    }
    double mb = Median(bridged), md = Median(direct);
    printf("stand-in through yt-dlp.exe (RunYtdlp): median %.1f ms over %d runs\n", mb, kRuns);
    printf("stand-in from the shell:                median %.1f ms over %d runs\n", md, kRuns);
    printf("added by the bridge:                    %.1f ms (goal: under 30 ms)\n", mb - md);
    return 0;
}
