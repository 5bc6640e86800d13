// End-to-end driver: processes, windows, messages and files of the program under test.
#include "e2e/support/driver.h"
#include "window/handoff_record.h"
#include <algorithm>
#include "read_file.h"
#include "start_process.h"
#include <shlobj.h>
#include <cstdio>
#include <memory>

// Its result is a string on the process heap, which UnixPath frees with HeapFree once it has
// copied it.
extern "C" char* CDECL wine_get_unix_file_name(const WCHAR* dos);

namespace e2e {

// Converts in two passes: the first call, with no buffer, gives the count of UTF-16 units, and the
// second fills a string of exactly that size. The length is passed explicitly, so no terminating
// NUL is counted or written. An empty input returns at once, because the size call would report
// failure for a length of zero.
WString W(const std::string& utf8)
{
    if (utf8.empty()) return WString();
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    WString out(static_cast<size_t>(n), 0);
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
    return out;
}

// Works the same way as W, in the other direction: the first call measures the UTF-8 bytes and the
// second writes them.
std::string U8(const WString& wide)
{
    if (wide.empty()) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr, nullptr);
    return out;
}

// Cuts at the last backslash or slash, so "C:\b\tests\run.exe" gives "C:\b\tests". A path with
// neither gives ".".
static WString ParentOf(const WString& path)
{
    size_t cut = path.find_last_of(u"\\/");
    return cut == WString::npos ? WString(u".") : path.substr(0, cut);
}

WString BuildDirectory()
{
    WCHAR exe[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // Takes the parent twice: for a test program at "C:\build\tests\run.exe", the result is
    // "C:\build".
    return ParentOf(ParentOf(WString(exe, n)));
}

// Deletes the files, recurses into subfolders, and then removes the folder once it is empty. A
// missing folder makes both the search and RemoveDirectoryW fail, and nothing is done. Failures
// are not reported.
static void DeleteTree(const WString& dir)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + u"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            WString name = fd.cFileName;
            // Without this skip, the recursion would reach the folder itself or its parent again.
            if (name == u"." || name == u"..") continue;
            WString full = dir + u"\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) DeleteTree(full);
            else DeleteFileW(full.c_str());
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryW(dir.c_str());
}

PortableCopy::PortableCopy(const std::string& name)
{
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id and this per-process counter keep two copies with the same `name` apart. For
    // example, the second copy "seek" in process 4120 is "qtest-4120-2-seek".
    static int counter = 0;
    dir_ = WString(temp) + W("qtest-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(++counter) + "-" + name);
    // Clears whatever a run with the same process id and counter left behind, for example a folder
    // kept through QUORVELLINE_KEEP_TEST_FILES.
    DeleteTree(dir_);
    CreateDirectoryW(dir_.c_str(), nullptr);
    // A failed copy is only reported on stderr. The test goes on, and Start later reports the
    // program as missing.
    if (!CopyFileW((BuildDirectory() + u"\\Quorvelline.exe.so").c_str(), Exe().c_str(), FALSE))
        fprintf(stderr, "copying the program for %s failed (error %u)\n", name.c_str(), static_cast<unsigned>(GetLastError()));
    // The add-on files of the audio library.
    WString lib = dir_ + u"\\lib";
    CreateDirectoryW(lib.c_str(), nullptr);
    WIN32_FIND_DATAW found;
    // Copies only the .dll files directly in the build's lib folder. Subfolders and other files
    // are not copied.
    HANDLE search = FindFirstFileW((BuildDirectory() + u"\\lib\\*.dll").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            CopyFileW((BuildDirectory() + u"\\lib\\" + found.cFileName).c_str(),
                      (lib + u"\\" + found.cFileName).c_str(), FALSE);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
}

PortableCopy::~PortableCopy()
{
    // Any value of the variable keeps the folder, even an empty one, since only its presence is
    // tested.
    if (!getenv("QUORVELLINE_KEEP_TEST_FILES")) DeleteTree(dir_);
}

WString PortableCopy::Exe() const { return dir_ + u"\\Quorvelline.exe.so"; }
WString PortableCopy::Path(const std::string& name) const { return dir_ + u"\\" + W(name); }

void PortableCopy::WriteIni(const std::string& section, const std::string& key, const std::string& value) const
{
    // The settings file is created if it does not exist yet.
    WritePrivateProfileStringW(W(section).c_str(), W(key).c_str(), W(value).c_str(), IniPath().c_str());
}

std::string PortableCopy::ReadIni(const std::string& section, const std::string& key,
                                  const std::string& fallback) const
{
    WCHAR buf[4096];
    // Values longer than the 4096-unit buffer come back truncated. `n` excludes the terminating
    // NUL, and a missing key yields `fallback`.
    DWORD n = GetPrivateProfileStringW(W(section).c_str(), W(key).c_str(), W(fallback).c_str(), buf, 4096,
                                       IniPath().c_str());
    return U8(WString(buf, n));
}

WString PortableCopy::MakeFile(const std::string& name, const std::string& content) const
{
    WString path = Path(name);
    // CREATE_ALWAYS truncates an existing file. The bytes of `content` are written as they are, so
    // the default "x" makes a one-byte file.
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(f);
    return path;
}

WString PortableCopy::MakeFolder(const std::string& name) const
{
    WString path = Path(name);
    // The path is returned even when the folder already existed and CreateDirectoryW failed.
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

// Resumes a start still left suspended, then kills a process that has not ended with exit code 99.
// It waits up to 5 s for the process to go before the handle is closed.
App::~App()
{
    if (thread) {
        ResumeThread(thread);
        CloseHandle(thread);
    }
    if (process) {
        if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process, 99);
            WaitForSingleObject(process, 5000);
        }
        CloseHandle(process);
    }
}

// The handles move and are cleared in the source, so only one destructor resumes, kills or closes
// them. `pid` and `window` are simply copied.
App::App(App&& other) noexcept : process(other.process), thread(other.thread), pid(other.pid), window(other.window)
{
    other.process = nullptr;
    other.thread = nullptr;
}

void Resume(App& app)
{
    if (!app.thread) return;
    ResumeThread(app.thread);
    CloseHandle(app.thread);
    // Clearing the handle makes a second Resume, and the destructor, leave the thread alone.
    app.thread = nullptr;
}

// Builds a Unicode environment block: the driver's variables, overridden by `extra`, each written
// as "name=value" plus a NUL, with one more NUL at the end. The std::map orders names by code
// unit, so an `extra` name replaces a driver variable only when its case matches exactly.
static std::vector<WCHAR> EnvironmentWith(const std::map<std::string, std::string>& extra)
{
    std::map<WString, WString> vars;
    LPWCH block = GetEnvironmentStringsW();
    for (LPWCH p = block; *p; p += lstrlenW(p) + 1) {
        WString entry = p;
        // The search starts at index 1 because some entries, such as "=C:=C:\dir", begin with '='.
        size_t eq = entry.find(u'=', 1);
        if (eq != WString::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    FreeEnvironmentStringsW(block);
    for (const auto& kv : extra) vars[W(kv.first)] = W(kv.second);
    std::vector<WCHAR> out;
    for (const auto& kv : vars) {
        WString entry = kv.first + u"=" + kv.second;
        out.insert(out.end(), entry.begin(), entry.end());
        out.push_back(0);
    }
    out.push_back(0);
    return out;
}

App Start(const PortableCopy& copy, const StartOptions& options)
{
    App app;
    // The program path and every argument are wrapped in double quotes. The result goes into a
    // writable, NUL-terminated buffer.
    WString cmd = u"\"" + copy.Exe() + u"\"";
    for (const WString& arg : options.args) cmd += u" \"" + arg + u"\"";
    std::vector<WCHAR> cmdBuf(cmd.begin(), cmd.end());
    cmdBuf.push_back(0);
    std::vector<WCHAR> env = EnvironmentWith(options.env);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    WString cwd = options.workingDir.empty() ? copy.Dir() : options.workingDir;
    // CREATE_UNICODE_ENVIRONMENT is required because the block from EnvironmentWith holds UTF-16
    // text.
    DWORD flags = CREATE_UNICODE_ENVIRONMENT | (options.suspended ? CREATE_SUSPENDED : 0);
    bool created = StartTestProcess(copy.Exe().c_str(), cmdBuf.data(), FALSE, flags, env.data(), cwd.c_str(), &si, &pi);
    if (!created)
        fprintf(stderr, "the player was not started (program %s)\n",
                GetFileAttributesW(copy.Exe().c_str()) == INVALID_FILE_ATTRIBUTES ? "missing" : "present");
    // On failure the App has null handles, so IsRunning gives false and WaitForExit gives -1.
    if (!created) return app;
    if (options.suspended) app.thread = pi.hThread;
    else CloseHandle(pi.hThread);
    app.process = pi.hProcess;
    app.pid = pi.dwProcessId;
    // A suspended process cannot create a window yet, so there is no wait in that case. After a
    // time-out, `window` stays null.
    if (options.waitForWindow && !options.suspended) app.window = WaitForWindow(app.pid, options.windowTimeoutMs);
    return app;
}

namespace {
struct FindContext {
    DWORD pid;
    const WCHAR* className;
    std::vector<HWND> found;
};

// Matches the class exactly, case included; class names are read only up to 63 characters. A `pid`
// of 0 accepts any process. It always returns TRUE, so the enumeration visits every top-level
// window.
BOOL CALLBACK CollectWindows(HWND window, LPARAM lParam)
{
    auto* ctx = reinterpret_cast<FindContext*>(lParam);
    WCHAR cls[64];
    if (!GetClassNameW(window, cls, 64) || lstrcmpW(cls, ctx->className) != 0) return TRUE;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (ctx->pid == 0 || pid == ctx->pid) ctx->found.push_back(window);
    return TRUE;
}

}  // namespace

std::vector<HWND> TopLevelWindows(DWORD pid, const WCHAR* className)
{
    FindContext ctx{pid, className, {}};
    // EnumWindows visits only top-level windows, and the context travels through its LPARAM.
    EnumWindows(CollectWindows, reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

std::vector<HWND> MainWindows() { return TopLevelWindows(0, u"QuorvellineWindow"); }

HWND WaitForWindow(DWORD pid, DWORD timeoutMs)
{
    HWND found = nullptr;
    WaitUntil(timeoutMs, [&] {
        std::vector<HWND> w = TopLevelWindows(pid, u"QuorvellineWindow");
        // Hidden windows count too; the first one reported is taken.
        if (!w.empty()) found = w.front();
        return found != nullptr;
    });
    return found;
}

int WaitForExit(App& app, DWORD timeoutMs)
{
    if (!app.process) return -1;
    // A time-out or a failed wait kills the process with code 99 and returns -1. A program that
    // exits with 0xFFFFFFFF also reads as -1.
    if (WaitForSingleObject(app.process, timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(app.process, 99);
        WaitForSingleObject(app.process, 5000);
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(app.process, &code);
    return static_cast<int>(code);
}

// A zero-time wait that times out means the process handle is not signalled yet.
bool IsRunning(const App& app) { return app.process && WaitForSingleObject(app.process, 0) == WAIT_TIMEOUT; }

// Only the id goes in wParam, so the notification code in its high word is 0, as for a menu
// command.
void PostCommand(HWND window, int id, LPARAM lParam) { PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(id), lParam); }

bool BringToFront(HWND window)
{
    // A null or destroyed window has no root, and the result is false.
    HWND root = GetAncestor(window, GA_ROOT);
    if (!root) return false;
    // A window just started may not take the foreground yet: asked again until it has.
    return WaitUntil(2000, [&] {
        if (GetForegroundWindow() == root) return true;
        SetForegroundWindow(root);
        return GetForegroundWindow() == root;
    });
}

HWND FocusOf(HWND window)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    // Reads the focus of the GUI thread that owns `window`, which may belong to another process.
    // The result is null when the call fails or that thread has no focus.
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

void PressKey(WORD virtualKey, bool ctrl, bool shift, bool alt)
{
    std::vector<INPUT> inputs;
    // Each key gets its scan code from MapVirtualKeyW. The navigation keys get
    // KEYEVENTF_EXTENDEDKEY so they are not read as numeric-keypad keys.
    auto add = [&](WORD key, bool up) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
        if (up) input.ki.dwFlags |= KEYEVENTF_KEYUP;
        switch (key) {
        case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END:
        case VK_PRIOR: case VK_NEXT: case VK_DELETE: case VK_INSERT:
            input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
            break;
        default:
            break;
        }
        inputs.push_back(input);
    };
    // The whole sequence goes out in one SendInput batch: Ctrl, Shift, Alt down, then the key down
    // and up, then the modifiers up in reverse. Ctrl+Shift+Home is six inputs.
    if (ctrl) add(VK_CONTROL, false);
    if (shift) add(VK_SHIFT, false);
    if (alt) add(VK_MENU, false);
    add(virtualKey, false);
    add(virtualKey, true);
    if (alt) add(VK_MENU, true);
    if (shift) add(VK_SHIFT, true);
    if (ctrl) add(VK_CONTROL, true);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

bool PressKeyOn(HWND window, WORD virtualKey, bool ctrl, bool shift, bool alt)
{
    HWND root = GetAncestor(window, GA_ROOT);
    if (!BringToFront(root)) return false;
    // IsChild accepts any descendant, so focus on a nested control counts.
    bool focused = WaitUntil(5000, [&] {
        HWND focus = FocusOf(root);
        return GetForegroundWindow() == root && (focus == root || IsChild(root, focus));
    });
    if (!focused) return false;
    // The window's thread reads the X server's events as it takes its messages: those of
    // its activation, among them the keyboard's state (which knows nothing of modifiers
    // pressed through wine and would take them back), are read before the key, not in
    // the middle of it.
    DWORD_PTR ignored = 0;
    // Each sent message returns only after the window's thread has taken it, so the events queued
    // before it have been read.
    for (int i = 0; i < 2; ++i) SendMessageTimeoutW(root, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
    PressKey(virtualKey, ctrl, shift, alt);
    return true;
}

bool SendRawCopyData(HWND window, ULONG_PTR kind, const void* data, DWORD bytes)
{
    COPYDATASTRUCT cds;
    cds.dwData = kind;
    cds.cbData = bytes;
    cds.lpData = const_cast<void*>(data);
    DWORD_PTR result = 0;
    // SMTO_ABORTIFHUNG returns at once for a hung window. The result is true only when the send
    // completed within 5 s and the receiver answered nonzero.
    return SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG, 5000,
                               &result) != 0 &&
           result != 0;
}

bool WaitPastStartJoin(HWND window)
{
    // The property is set as the start ends, after the clock the join is timed from.
    return WaitUntil(30000, [&] {
        DWORD ended = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(GetPropW(window, kHandoffStartEndedProperty)));
        // The property holds a tick count, and 0 means it is not set yet. The unsigned subtraction
        // stays correct across a wrap of GetTickCount.
        return ended != 0 && GetTickCount() - ended > 2 * kHandoffJoinMs;
    });
}

bool SendHandoff(HWND window, ULONG_PTR kind, const WString& path)
{
    // The byte count includes the terminating NUL: a path of 10 characters sends 22 bytes.
    return SendRawCopyData(window, kind, path.c_str(), static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR)));
}

// Posted, so it returns before the window has handled the message.
void Close(HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); }

static BOOL CALLBACK AppendChildText(HWND child, LPARAM lParam)
{
    auto* text = reinterpret_cast<std::string*>(lParam);
    WCHAR cls[32];
    GetClassNameW(child, cls, 32);
    // Only Static controls, such as a message box's text, are collected; the class is matched
    // without regard to case. EnumChildWindows also visits nested children. Each text is cut at
    // 2047 characters, and empty texts are skipped.
    if (lstrcmpiW(cls, u"Static") != 0) return TRUE;
    WCHAR buf[2048];
    int n = GetWindowTextW(child, buf, 2048);
    if (n > 0) {
        if (!text->empty()) *text += "\n";
        *text += U8(WString(buf, static_cast<size_t>(n)));
    }
    return TRUE;
}

namespace {

std::vector<std::string> DismissVisibleDialogs(DWORD pid, int buttonId, std::vector<HWND>& dismissed)
{
    std::vector<std::string> texts;
    for (HWND dialog : TopLevelWindows(pid, u"#32770")) {
        if (!IsWindowVisible(dialog)) continue;
        WCHAR caption[256];
        int n = GetWindowTextW(dialog, caption, 256);
        // Each entry reads "caption|body", with the body's texts joined by line breaks.
        std::string text = U8(WString(caption, static_cast<size_t>(n > 0 ? n : 0))) + "|";
        std::string body;
        EnumChildWindows(dialog, AppendChildText, reinterpret_cast<LPARAM>(&body));
        texts.push_back(text + body);
        HWND button = GetDlgItem(dialog, buttonId);
        // The click is posted as BN_CLICKED from that control. A dialog without the control gets
        // WM_CLOSE instead. Either way this returns before the dialog is gone.
        if (button) PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        else PostMessageW(dialog, WM_CLOSE, 0, 0);
        dismissed.push_back(dialog);
    }
    return texts;
}

}  // namespace

std::vector<std::string> DismissDialogs(DWORD pid, int buttonId)
{
    std::vector<HWND> dismissed;
    // A single pass with no wait: the result is empty when no dialog is visible.
    return DismissVisibleDialogs(pid, buttonId, dismissed);
}

std::vector<std::string> WaitAndDismissDialog(DWORD pid, DWORD timeoutMs, int buttonId)
{
    std::vector<std::string> texts;
    std::vector<HWND> dismissed;
    // Polls until one pass finds at least one visible dialog; the result is empty after the
    // time-out.
    WaitUntil(timeoutMs, [&] {
        texts = DismissVisibleDialogs(pid, buttonId, dismissed);
        return !texts.empty();
    });
    // The box closes on the program's own thread: wait until it has, so that the next
    // wait cannot read the same box again.
    WaitUntil(5000, [&] {
        for (HWND dialog : dismissed)
            if (IsWindow(dialog) && IsWindowVisible(dialog)) return false;
        return true;
    });
    return texts;
}

// A thin wrapper around ReadWholeFile.
std::string ReadFileBytes(const WString& path) { return ReadWholeFile(path); }

std::vector<std::string> ReadLines(const WString& path)
{
    std::vector<std::string> lines = SplitLines(ReadWholeFile(path));
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();
    return lines;
}

WString LogPath()
{
    WCHAR base[MAX_PATH] = {0};
    SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, base);
    // Lies under the user's local application data folder, outside the portable copy, so every
    // copy writes to the same log.
    return WString(base) + u"\\Quorvelline\\quorvelline.log";
}

void DeleteLog()
{
    DeleteFileW(LogPath().c_str());
    // Also deletes the ".old" file beside the log.
    DeleteFileW((LogPath() + u".old").c_str());
}

const char kSpeechLogVariable[] = "QUORVELLINE_SPEECH_LOG";

void SpeechEnv(StartOptions& options, const WString& transcriptPath)
{
    // Stored as UTF-8; EnvironmentWith turns it back into UTF-16 when the program starts.
    options.env[kSpeechLogVariable] = U8(transcriptPath);
}

std::vector<std::string> ReadSpeech(const WString& transcriptPath)
{
    std::vector<std::string> lines = ReadLines(transcriptPath);
    // Keeps the order of the lines. compare with a count of 5 is safe on shorter lines, and a
    // "READ" without its tab is kept.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& line) { return line.compare(0, 5, "READ\t") == 0; }),
                lines.end());
    return lines;
}

std::vector<std::string> ReadTexts(const WString& transcriptPath, size_t fromRead)
{
    std::vector<std::string> texts;
    size_t seen = 0;
    for (const std::string& line : ReadLines(transcriptPath))
        if (line.compare(0, 5, "READ\t") == 0 && seen++ >= fromRead) texts.push_back(line.substr(5));
    return texts;
}

std::vector<std::string> SpokenTexts(const WString& transcriptPath, size_t fromLine)
{
    std::vector<std::string> texts;
    std::vector<std::string> lines = ReadSpeech(transcriptPath);
    // `fromLine` indexes ReadSpeech's list, SPEAK and STOP lines only, so READ lines never shift
    // it.
    for (size_t i = fromLine; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // The 8 characters skipped are "SPEAK", a tab, the interrupt flag and a second tab:
        // "SPEAK\t0\tPaused" gives "Paused".
        if (line.compare(0, 6, "SPEAK\t") == 0 && line.size() >= 8) texts.push_back(line.substr(8));
    }
    return texts;
}

bool WaitForSpeech(const WString& transcriptPath, const std::string& text, DWORD timeoutMs, size_t fromLine)
{
    // Rereads the whole transcript on each poll. A match must equal one whole delivery, so a text
    // joined with others by ", " does not match alone.
    return WaitUntil(timeoutMs, [&] {
        for (const std::string& spoken : SpokenTexts(transcriptPath, fromLine))
            if (spoken == text) return true;
        return false;
    });
}

bool WaitUntil(DWORD timeoutMs, const std::function<bool()>& condition)
{
    DWORD start = GetTickCount();
    for (;;) {
        // The condition is tried before any time check, so it always runs at least once, even with
        // a time-out of 0.
        if (condition()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
        ::Sleep(20);
    }
}


FakeInstance::FakeInstance(DWORD busyMs, bool refuse) : busyMs_(busyMs), refuse_(refuse)
{
    InitializeCriticalSection(&lock_);
    // The mutex is owned by the constructing thread, which is why End must run on that thread. If
    // the name already exists, the handle refers to the existing mutex, and ownership is not
    // granted.
    mutex_ = CreateMutexW(nullptr, TRUE, u"QuorvellineSingleInstance");
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, Thread, this, 0, &threadId_);
    // Returns once the thread has made its window, or after 5 s.
    WaitForSingleObject(ready_, 5000);
}

void FakeInstance::End()
{
    if (!thread_) return;
    // WM_CLOSE reaches DefWindowProcW, which destroys the window; WM_DESTROY then ends the
    // thread's loop. A busy thread handles it only after its sleep. A second call returns early
    // because `thread_` is null.
    if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
    WaitForSingleObject(thread_, 5000);
    CloseHandle(thread_);
    thread_ = nullptr;
    window_ = nullptr;
    if (mutex_) {
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
        mutex_ = nullptr;
    }
}

FakeInstance::~FakeInstance()
{
    // End runs first so the thread no longer touches `lock_` or `records_` when they are freed.
    End();
    CloseHandle(ready_);
    DeleteCriticalSection(&lock_);
}

std::vector<FakeInstance::Record> FakeInstance::Records()
{
    // Proc appends on the fake's own thread, so the records are copied under the lock.
    EnterCriticalSection(&lock_);
    std::vector<Record> copy = records_;
    LeaveCriticalSection(&lock_);
    return copy;
}

LRESULT CALLBACK FakeInstance::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until the thread stores the pointer after CreateWindowExW, so messages during creation
    // go to DefWindowProcW.
    auto* self = reinterpret_cast<FakeInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_COPYDATA && self) {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        Record r{cds->dwData, cds->cbData, WString()};
        const WCHAR* text = static_cast<const WCHAR*>(cds->lpData);
        // Reads at most cbData/2 characters and stops at the first NUL. A trailing odd byte is
        // ignored, and null data gives empty text.
        for (DWORD i = 0; text && i < cds->cbData / 2 && text[i]; ++i) r.text.push_back(text[i]);
        EnterCriticalSection(&self->lock_);
        self->records_.push_back(r);
        LeaveCriticalSection(&self->lock_);
        // This answer is the result SendRawCopyData sees.
        return self->refuse_ ? FALSE : TRUE;
    }
    if (message == WM_APP_HANDOFF_CHECK && self && !self->refuse_) {
        // Read on past the files, as a player that keeps them does.
        HANDLE seen = OpenEventW(EVENT_MODIFY_STATE, FALSE, HandoffSeenEventName(static_cast<DWORD>(wParam)).c_str());
        if (seen) {
            SetEvent(seen);
            CloseHandle(seen);
        }
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WINAPI FakeInstance::Thread(void* param)
{
    auto* self = static_cast<FakeInstance*>(param);
    WNDCLASSW wc = {};
    // Registering the program's class name lets MainWindows and WaitForWindow find the fake like a
    // real instance.
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"QuorvellineWindow";
    RegisterClassW(&wc);
    self->window_ = CreateWindowExW(0, u"QuorvellineWindow", u"fake", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                    wc.hInstance, nullptr);
    SetWindowLongPtrW(self->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    // Signalled only after `window_` and the user data are set, so the constructor sees the
    // window. The sleep below comes after the signal, so messages sent during it wait.
    SetEvent(self->ready_);
    if (self->busyMs_) Sleep(self->busyMs_);
    // Its start is over, as a player says on its window.
    MarkHandoffStartEnded(self->window_);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    // Unregistering lets a later FakeInstance register the class again.
    UnregisterClassW(u"QuorvellineWindow", wc.hInstance);
    return 0;
}

}  // namespace e2e

namespace e2e {
// True for a file or a folder.
bool PathExists(const WString& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string UnixPath(const WString& path)
{
    // An empty path is never passed on. A null result gives an empty string.
    char* unixPath = path.empty() ? nullptr : wine_get_unix_file_name(path.c_str());
    if (!unixPath) return std::string();
    std::string out(unixPath);
    HeapFree(GetProcessHeap(), 0, unixPath);
    return out;
}
}  // namespace e2e
