// yt-dlp.exe: runs the native yt-dlp (QUORVELLINE_YTDLP, else `yt-dlp` on the Unix PATH)
// with this program's arguments, relays its standard output, standard error and exit code.
// Wine cannot pipe a native child of CreateProcessW, so the player starts this instead.
#include "platform/ytdlp/windows_args.h"
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>
#include <windows.h>

extern char** environ;

namespace {

std::string ToUtf8(const std::u16string& text)
{
    if (text.empty()) return std::string();
    const WCHAR* wide = reinterpret_cast<const WCHAR*>(text.c_str());
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::string EnvUtf8(const WCHAR* name)
{
    WCHAR buffer[4096];
    DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
    if (n == 0 || n >= 4096) return std::string();
    return ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(buffer), n));
}

bool WriteAll(HANDLE out, const char* data, size_t size)
{
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(out, data, static_cast<DWORD>(size), &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

// The native program's environment: this process's Unix environment with the Windows
// environment laid over it, since a variable the caller set with SetEnvironmentVariableW
// lives only in the latter. Variables that wine keeps in Windows form stay Unix.
std::vector<std::string> NativeEnvironment()
{
    static const char* const kUnixOnly[] = {"PATH", "TEMP", "TMP", "HOME", "PWD", "SHELL", "USER", "LOGNAME"};
    auto unixOnly = [](const std::string& name) {
        for (const char* keep : kUnixOnly)
            if (strcasecmp(name.c_str(), keep) == 0) return true;
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    WCHAR* block = GetEnvironmentStringsW();
    for (const WCHAR* entry = block; block && *entry; entry += lstrlenW(entry) + 1) {
        std::string text = ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(entry)));
        size_t eq = text.find('=', 1);
        if (eq == std::string::npos) continue;
        std::string name = text.substr(0, eq);
        if (unixOnly(name)) continue;
        bool replaced = false;
        for (std::string& existing : env)
            if (existing.compare(0, eq + 1, text, 0, eq + 1) == 0) {
                existing = text;
                replaced = true;
            }
        if (!replaced) env.push_back(text);
    }
    if (block) FreeEnvironmentStringsW(block);
    return env;
}

}  // namespace

int main()
{
    std::u16string line(reinterpret_cast<const char16_t*>(GetCommandLineW()));
    std::vector<std::u16string> words = SplitWindowsCommandLine(line);

    std::string program = EnvUtf8(u"QUORVELLINE_YTDLP");
    if (program.empty()) program = "yt-dlp";
    if (program.find('/') != std::string::npos && access(program.c_str(), X_OK) != 0) {
        std::string message = "yt-dlp.exe: cannot run " + program + ": " + strerror(errno) + "\n";
        WriteAll(GetStdHandle(STD_ERROR_HANDLE), message.data(), message.size());
        return 127;
    }
    std::vector<std::string> args;
    // The native tool dies with this program (setpriv sets its parent-death signal), so
    // a caller that ends a hung run ends the tool too.
    static const char kSetpriv[] = "/usr/bin/setpriv";
    bool guard = access(kSetpriv, X_OK) == 0;
    if (guard) args.insert(args.end(), {kSetpriv, "--pdeathsig", "KILL", "--"});
    args.push_back(program);
    for (size_t i = 1; i < words.size(); ++i) args.push_back(ToUtf8(words[i]));
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return 127;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    posix_spawn_file_actions_addclose(&actions, outPipe[1]);
    posix_spawn_file_actions_addclose(&actions, errPipe[1]);
    pid_t pid = 0;
    std::vector<std::string> env = NativeEnvironment();
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        std::string message = "yt-dlp.exe: cannot run " + program + ": " + strerror(rc) + "\n";
        WriteAll(GetStdHandle(STD_ERROR_HANDLE), message.data(), message.size());
        return 127;
    }

    HANDLE outHandle = GetStdHandle(STD_OUTPUT_HANDLE), errHandle = GetStdHandle(STD_ERROR_HANDLE);
    struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    HANDLE targets[2] = {outHandle, errHandle};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                WriteAll(targets[k], buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 127;
}
