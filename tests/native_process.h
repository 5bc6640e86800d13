// Native helpers for the tests: starting Unix programs (sox, ffmpeg, python3) and
// reading files by their Unix paths. A winelib test program calls these directly.
#pragma once
#include <cstdio>
#include <string>
#include <vector>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Starts a program found on PATH with this process's environment (plus one
// "NAME=value" entry when given); 0 when it cannot be started.
inline pid_t Spawn(const std::vector<std::string>& args, const std::string& extraEnv = "")
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    if (!extraEnv.empty()) envp.push_back(const_cast<char*>(extraEnv.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : 0;
}

// Starts a program found on PATH with its input from /dev/null, its output written
// to the file at `outPath` (made anew) and its errors thrown away; 0 when it cannot be
// started.
inline pid_t SpawnWritingTo(const std::vector<std::string>& args, const std::string& outPath)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return rc == 0 ? pid : 0;
}

// Starts a program found on PATH with its input from /dev/null and its output thrown
// away; 0 when it cannot be started.
inline pid_t SpawnQuiet(const std::vector<std::string>& args) { return SpawnWritingTo(args, "/dev/null"); }

// Runs a program to its end: its exit code, or -1 when it could not run or was killed.
inline int RunNative(const std::vector<std::string>& args)
{
    pid_t pid = Spawn(args);
    int status = 0;
    if (!pid || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The whole file at a Unix path; empty when it cannot be read.
inline std::string ReadAll(const std::string& unixPath)
{
    std::string out;
    FILE* f = fopen(unixPath.c_str(), "rb");
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
}

// Whether the Unix process `pid` has ended (a zombie nobody has reaped yet counts).
inline bool ProcessEnded(pid_t pid)
{
    if (kill(pid, 0) != 0) return true;
    std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}
