// yt-dlp.exe: runs the native yt-dlp (QUORVELLINE_YTDLP, else `yt-dlp` on the Unix PATH)
// with this program's arguments, relays its standard output, standard error and exit code.
// Wine cannot pipe a native child of CreateProcessW, so the player starts this instead.
#include "platform/ytdlp/native_args.h"
#include "platform/ytdlp/windows_args.h"
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <string.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>
#include <windows.h>

extern char** environ;

namespace {

std::string EnvUtf8(const WCHAR* name)
{
    WCHAR buffer[4096];
    DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
    if (n == 0 || n >= 4096) return std::string();
    return Utf8Of(std::u16string(reinterpret_cast<const char16_t*>(buffer), n));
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
        std::string text = Utf8Of(std::u16string(reinterpret_cast<const char16_t*>(entry)));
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

// The first executable file named `name` in the PATH of the native environment; "" when none.
std::string FindOnPath(const std::string& name, const std::vector<std::string>& env)
{
    std::string dirs = "/usr/local/bin:/usr/bin:/bin";
    for (const std::string& e : env)
        if (e.compare(0, 5, "PATH=") == 0) dirs = e.substr(5);
    size_t start = 0;
    for (;;) {
        size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string::npos) return std::string();
        start = colon + 1;
    }
}

// Starts the native program in `folder` (when it is not empty) with standard input from
// /dev/null and standard output and error on the given pipe ends, as the leader of a
// process group of its own (for the watcher below). The child takes SIGKILL as its parent-death signal
// between vfork and exec, so a caller that ends this program ends the native tool too
// (with no helper program exec'd in between). Returns the child's pid, or -1 with the
// reason in *error. Everything the child needs is built before the vfork; the child
// makes only system calls, with this program's signal handlers set back to the default.
pid_t StartNative(const char* path, char* const argv[], char* const envp[], const char* folder, int outFd, int errFd,
                  int* error)
{
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pid_t parent = getpid();
    volatile int childError = 0;
    pid_t pid = vfork();
    if (pid == 0) {
        for (int sig = 1; sig < NSIG; ++sig) {
            struct sigaction current;
            if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
                struct sigaction fallback = {};
                fallback.sa_handler = SIG_DFL;
                sigaction(sig, &fallback, nullptr);
            }
        }
        int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (setpgid(0, 0) != 0 || prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent || in < 0 ||
            (in == 0 ? fcntl(0, F_SETFD, 0) : dup2(in, 0)) < 0 ||
            dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0) {
            childError = errno ? errno : ESRCH;
            _exit(127);
        }
        if (folder[0] && chdir(folder) != 0) {
            // a folder the native side cannot enter: the tool starts where the bridge is
        }
        sigprocmask(SIG_SETMASK, &old, nullptr);
        execve(path, argv, envp);
        childError = errno;
        _exit(127);
    }
    int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (pid < 0) {
        *error = forkError;
        return -1;
    }
    if (childError != 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        *error = childError;
        return -1;
    }
    return pid;
}

// The processes the native tool starts (a converter, a downloader) outlive it when this
// program is ended: a forked watcher, holding only the read end of a pipe whose write end
// this program holds, ends the tool's whole process group once that end closes without
// the word that the tool finished. It makes only system calls.
int WatchToolGroup(pid_t group)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    pid_t watcher = fork();
    if (watcher < 0) {
        close(ends[0]);
        close(ends[1]);
        return -1;
    }
    if (watcher == 0) {
        // Every other descriptor goes, the wine server's among them, which would
        // otherwise keep this program alive in its eyes.
        if (ends[0] > 3) close_range(3, ends[0] - 1, 0);
        close_range(ends[0] + 1, ~0U, 0);
        for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
        char word = 0;
        ssize_t n;
        while ((n = read(ends[0], &word, 1)) < 0 && errno == EINTR) {
        }
        if (n != 1) kill(-group, SIGKILL);
        _exit(0);
    }
    close(ends[0]);
    return ends[1];
}

// The tool has ended by itself: the watcher leaves what it started alone.
void ReleaseWatcher(int watch)
{
    if (watch < 0) return;
    char done = 'd';
    while (write(watch, &done, 1) < 0 && errno == EINTR) {
    }
    close(watch);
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
    args.push_back(program);
    std::vector<std::string> native = NativeArguments(std::vector<std::u16string>(words.begin() + 1, words.end()));
    args.insert(args.end(), native.begin(), native.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    std::vector<std::string> env = NativeEnvironment();
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::string path = program.find('/') != std::string::npos ? program : FindOnPath(program, env);

    // Relative paths in the arguments are relative to the current folder, so the tool
    // starts in its Unix form.
    WCHAR current[MAX_PATH] = {0};
    DWORD currentLength = GetCurrentDirectoryW(MAX_PATH, current);
    std::string folder = currentLength > 0 && currentLength < MAX_PATH
                             ? UnixPathForTool(std::u16string(reinterpret_cast<const char16_t*>(current), currentLength))
                             : std::string();

    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return 127;
    int spawnError = path.empty() ? ENOENT : 0;
    pid_t pid = path.empty() ? -1 : StartNative(path.c_str(), argv.data(), envp.data(), folder.c_str(), outPipe[1],
                                                       errPipe[1], &spawnError);
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0) {
        std::string message = "yt-dlp.exe: cannot run " + program + ": " + strerror(spawnError) + "\n";
        WriteAll(GetStdHandle(STD_ERROR_HANDLE), message.data(), message.size());
        return 127;
    }

    int watch = WatchToolGroup(pid);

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
    // The tool has closed its output: so does this program, and the caller, which reads
    // until then, sees the end of the output while the tool finishes.
    CloseHandle(outHandle);
    if (errHandle != outHandle) CloseHandle(errHandle);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ReleaseWatcher(watch);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 127;
}
