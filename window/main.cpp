// Entry point: DLL search limits, the log, the single-instance rule with the
// hand-off of files to a running instance, window creation and the message loop.
#include "base/file_types.h"
#include "window/handoff_record.h"
#include "window/hotkeys.h"
#include "base/l10n.h"
#include "base/log.h"
#include "window/main_window.h"
#include "base/paths.h"
#include "playback/playback_state.h"
#include "base/settings.h"
#include "base/seams.h"
#include "playback/audio_startup.h"
#include "online/youtube/youtube.h"
#include "playback/playlist/media_gathering.h"
#include "playback/player.h"
#include "playback/playlist/playlist_files.h"
#include "resources/resource.h"
#include <shellapi.h>
#include <vector>

namespace {

// How long one file waits to be taken. A player still starting among many others (a
// multi-file open starts one process per file) can be busy for seconds; only one
// that takes nothing for this long is given up, and this start plays the files itself.
const DWORD kHandoffSendMs = 30000;
const DWORD kWindowWaitMs = 15000;
const DWORD kWindowPollMs = 50;
const DWORD kCheckPollMs = 500;

std::vector<WString> CommandLineArguments()
{
    std::vector<WString> args;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return args;
    for (int i = 1; i < count; ++i) args.emplace_back(argv[i]);
    LocalFree(argv);
    return args;
}

// After its files were taken: true once the player has read the check posted behind
// them, false when its window goes first. A close the user asked for just before was
// already in the player's queue, ahead of the check, and the player took the files
// only to close without playing them. A player that reads nothing for kHandoffSendMs
// keeps the files, as one that took them always did.
bool PlayerReadsOnPastFiles(HWND target, HANDLE running)
{
    HANDLE seen = CreateEventW(nullptr, TRUE, FALSE, HandoffSeenEventName(GetCurrentProcessId()).c_str());
    if (!seen) return true;
    ResetEvent(seen);   // left set by an earlier player of this start
    bool read = true;
    if (PostMessageW(target, WM_APP_HANDOFF_CHECK, GetCurrentProcessId(), 0)) {
        // The answer and the player's end are waited for as such; the window is looked
        // at only now and then (for one gone while its process saves), since a burst of
        // starts all waiting here must not keep the wine server from the player's start.
        HANDLE handles[2] = {seen, running};
        DWORD start = GetTickCount();
        while (GetTickCount() - start < kHandoffSendMs) {
            DWORD waited = WaitForMultipleObjects(running ? 2 : 1, handles, FALSE, kCheckPollMs);
            if (waited == WAIT_OBJECT_0) break;
            if (waited == WAIT_FAILED) Sleep(kCheckPollMs);
            if (waited == WAIT_OBJECT_0 + 1 || !IsWindow(target)) {
                read = WaitForSingleObject(seen, 0) == WAIT_OBJECT_0;
                break;
            }
        }
    } else {
        read = IsWindow(target) != FALSE;
    }
    CloseHandle(seen);
    return read;
}

ULONGLONG FileTimeValue(const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// True when this start was made before the player's start ended, or the player is still
// starting: it is one of the starts of the open that made the player.
bool MadeWhileThePlayerStarted(HWND target)
{
    HANDLE ended = GetPropW(target, kHandoffStartEndedProperty);
    if (!ended) return true;
    FILETIME made, gone, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &made, &gone, &kernel, &user)) return false;
    GetSystemTimeAsFileTime(&now);
    ULONGLONG ageMs = (FileTimeValue(now) - FileTimeValue(made)) / 10000;
    DWORD sinceEndedMs = GetTickCount() - static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(ended));
    return ageMs > sinceEndedMs;
}

// Sends each existing argument to the running instance; a relative path is sent
// in full, since the receiver resolves it against its own folder. A start made while
// the player started sends only further files: they join the player's first playlist.
// False when a file was not taken, or was taken by a player that then closed without
// reading on: the window went away, or its player has begun closing (it answers 0).
bool HandFilesOver(HWND target, HANDLE running, const std::vector<WString>& args)
{
    ULONG_PTR kind = MadeWhileThePlayerStarted(target) ? HANDOFF_MORE_FILE : HANDOFF_FIRST_FILE;
    bool check = false;   // a file was taken by a player whose message loop runs
    for (const WString& arg : args) {
        if (!PathExists(arg)) continue;
        WString full = GetFullPath(arg);
        COPYDATASTRUCT record;
        record.dwData = kind;
        record.cbData = static_cast<DWORD>((full.size() + 1) * sizeof(WCHAR));
        record.lpData = const_cast<WCHAR*>(full.c_str());
        // Not SMTO_ABORTIFHUNG: a thread busy for five seconds counts as hung, and
        // under load a starting player is, so its files were dropped unsent.
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record), SMTO_NORMAL,
                                 kHandoffSendMs, &result) ||
            result == 0)
            return false;
        check = check || result != static_cast<DWORD_PTR>(kHandoffTakenWhileStarting);
        kind = HANDOFF_MORE_FILE;
    }
    return !check || PlayerReadsOnPastFiles(target, running);
}

// A player that did not take the files is closing: its window goes once it has saved
// what it keeps, and this start looks again only then, so that it neither hands the
// files to the same window nor reads the settings before they are saved. False when
// the window stays (a player that neither takes files nor ends).
bool WaitUntilGone(HWND target, HANDLE running)
{
    DWORD start = GetTickCount();
    while (IsWindow(target)) {
        if (GetTickCount() - start >= kWindowWaitMs) return false;
        if (running) WaitForSingleObject(running, kWindowPollMs);
        else Sleep(kWindowPollMs);
    }
    return true;
}

HANDLE OpenWindowProcess(HWND window)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid ? OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, pid) : nullptr;
}

// The running instance's window. One that started a moment before this one owns the
// mutex but may not have created its window yet (several starts at once from one
// multi-file open, each slow on a busy machine): it is waited for, so that the files
// join it instead of a second player. An owner that ends without a window leaves the
// mutex to this start at once; one that lives on without a window is given up after
// kWindowWaitMs, when this start becomes the player.
HWND WaitForRunningWindow(HANDLE mutex)
{
    DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindWindowW(kMainWindowClass, nullptr);
        if (window || GetTickCount() - start >= kWindowWaitMs) return window;
        DWORD waited = WaitForSingleObject(mutex, kWindowPollMs);   // the poll's pause
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return FindWindowW(kMainWindowClass, nullptr);
    }
}

void AddFilesToPlaylist(const std::vector<WString>& args)
{
    for (const WString& arg : args) {
        if (!PathExists(arg)) continue;
        // Kept whole, as a hand-off sends it: a name relative to this start's working
        // folder would name another file once the folder changes.
        AppendOpenedPath(GetFullPath(arg), g_player.playlist);
    }
}

bool RegisterMainWindowClass(HINSTANCE instance)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP_ICON));
    wc.hIconSm = wc.hIcon;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszMenuName = MAKEINTRESOURCEW(IDR_MAIN_MENU);
    wc.lpszClassName = kMainWindowClass;
    return RegisterClassExW(&wc) != 0;
}

int RunMessageLoop(HACCEL accelerators, HWND window)
{
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        HWND youtube = GetYouTubeDialog();
        if (youtube) {
            if (IsDialogMessageW(youtube, &msg)) continue;
            HWND focus = GetFocus();
            if (GetForegroundWindow() == youtube || (focus && IsChild(youtube, focus))) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
                continue;
            }
        }
        if (accelerators && TranslateAcceleratorW(window, accelerators, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand)
{
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_USER_DIRS |
                             LOAD_LIBRARY_SEARCH_SYSTEM32);
    // A start that finds a player hands its files over and ends. One that will be the
    // player gets its audio output ready beside everything else from the first moment:
    // the system's audio layers take longer to load than the rest of start-up.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, TEXT("QuorvellineSingleInstance"));
    bool playerFound = GetLastError() == ERROR_ALREADY_EXISTS;
    if (!playerFound) StartAudioOutputEarly();
    InitLog();
    SetDllDirectoryW(JoinPath(GetExeDirectory(), TEXT("lib")).c_str());
    ResolveIniPath();
    bool allowMultiple = IniReadInt(TEXT("Playback"), TEXT("AllowMultipleInstances"), 0) != 0;

    std::vector<WString> args = CommandLineArguments();
    bool anyExists = false;
    for (const WString& arg : args) anyExists = anyExists || PathExists(arg);

    if (playerFound && (!allowMultiple || anyExists)) {
        // Each pass hands the files to the player found; one that refuses them is
        // closing, and once it has gone the next pass finds the player that follows
        // it (another start may have become it), or none: this start becomes it.
        for (HWND running; (running = WaitForRunningWindow(mutex)) != nullptr;) {
            HANDLE process = OpenWindowProcess(running);
            bool taken = HandFilesOver(running, process, args);
            bool gone = taken || WaitUntilGone(running, process);
            if (process) CloseHandle(process);
            if (taken) {
                if (mutex) CloseHandle(mutex);
                return 0;
            }
            if (!gone) break;
        }
    }
    StartAudioOutputEarly();   // this start is the player (at once if none was found)

    RegisterTranslations();
    LoadSettings();
    RequestEarlyAudioStart(g_settings.deviceName, (DWORD)g_settings.bufferSizeMs, (DWORD)g_settings.updatePeriodMs);
    if (g_settings.registerFileTypes) RegisterAllFileTypes();
    LoadHotkeys();
    ResetYouTubeState();
    AddFilesToPlaylist(args);
    SetStartedWithFiles(!g_player.playlist.empty());

    if (!RegisterMainWindowClass(instance)) {
        FinishEarlyAudioStart();
        ShowMessageBox(nullptr, Translate("Failed to register window class."), TEXT("Quorvelline"), MB_ICONERROR);
        return 1;
    }
    HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_ACCELERATORS));
    HWND window = CreateWindowExW(0, kMainWindowClass, TEXT("Quorvelline"), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 500, 150, nullptr, nullptr, instance, nullptr);
    if (!window) {
        FinishEarlyAudioStart();
        ShowMessageBox(nullptr, Translate("Failed to create window."), TEXT("Quorvelline"), MB_ICONERROR);
        return 1;
    }
    // The pass after creation finds the menu translated already; redrawing an unchanged
    // bar would only hold up the window's showing.
    if (LocalizeMenu(GetMenu(window))) DrawMenuBar(window);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    StartBackgroundChecks();
    if (g_player.playlist.empty()) RestorePlaybackState();
    StartTakingHandoffs();
    return RunMessageLoop(accelerators, window);
}
