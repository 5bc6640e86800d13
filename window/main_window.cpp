// MainWndProc: creation and destruction order, timers, the hand-off batch and
// the messages posted by worker threads.
#include "window/main_window.h"
#include "window/commands.h"
#include "window/focus_return.h"
#include "window/handoff_record.h"
#include "window/hotkeys.h"
#include "base/l10n.h"
#include "base/log.h"
#include "base/messages.h"
#include "base/paths.h"
#include "playback/playback_state.h"
#include "base/settings.h"
#include "base/speech_queue.h"
#include "window/status_bar.h"
#include "window/tray.h"
#include "base/user_window.h"
#include "base/seams.h"
#include "online/downloads.h"
#include "online/youtube/youtube.h"
#include "playback/audio_engine.h"
#include "playback/effects/effects.h"
#include "playback/playlist/media_gathering.h"
#include "playback/player.h"
#include "playback/playlist/playlist_files.h"
#include "playback/recording.h"
#include "playback/scheduler/scheduler.h"
#include "playback/effects/spatial.h"
#include "playback/transport.h"
#include "playback/url_connect.h"
#include "playback/video/video.h"
#include "resources/resource.h"
#include "storage/database.h"
#include "updates/release_check.h"
#include "updates/update_install.h"
#include "updates/ytdlp_updater.h"
#include <commctrl.h>
#include <memory>
#include <vector>

const WCHAR kMainWindowClass[] = TEXT("QuorvellineWindow");

// The start-up window's clock: files handed over within 300 ms of it join the playlist
// the program started with. Set when creation has started that playlist, and by each
// file that joined, so that the files of one multi-file open, which arrive together,
// all join; so do the files sent while the player was still starting, however long
// its start took. A playlist restored from the last run is never joined: a file
// handed over while it is being restored plays.
static DWORD g_startupHandoffTick;
static bool g_startedWithFiles;  // the command line gave the playlist creation plays
static bool g_windowMade;       // WM_CREATE went through to the end
static bool g_takingHandoffs;   // the message loop runs
static bool g_closing;          // WM_DESTROY has begun: no file handed over now would play
static std::vector<WString> g_handoffBatch;
static bool g_lastHandoffJoined = true;   // the first playlist counts as the last file joined
static std::vector<DWORD> g_pendingChecks;   // starts whose check waits for the keys before it
// The status refresh rests while the bar can change only through an action (nothing
// plays, records or loads): its four wake-ups a second were most of what an idle player
// cost. Every action reaches this window as a message (a key or command, a hotkey, a
// title or announcement of what began, a worker's message, a modal dialog's idle
// message to its owner), and any message but the refresh itself wakes it again.
static bool g_refreshResting;
static int g_quietRefreshes;   // refreshes in a row that found the bar at rest

void SetStartedWithFiles(bool given) { g_startedWithFiles = given; }

void StartTakingHandoffs()
{
    // The starts of a multi-file open send their files as soon as they find the window;
    // those already waiting are read now, as files that came while the player started.
    MarkHandoffStartEnded(GetMainWindow());
    MSG sent;
    PeekMessageW(&sent, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    g_takingHandoffs = true;
}

// TRUE when the record was taken or ignored (kHandoffTakenWhileStarting before the
// message loop runs); FALSE once the window has begun closing, which tells the start
// that sent it to become the player itself.
static LRESULT OnCopyData(HWND window, const COPYDATASTRUCT* record)
{
    if (g_closing) return FALSE;
    const LRESULT taken = g_takingHandoffs ? TRUE : kHandoffTakenWhileStarting;
    WString path = ReadHandoffRecord(record);
    if (path.empty() || !PathExists(path)) return taken;
    // The window can be found, and a file sent to it, before its creation is through,
    // and before its message loop runs: wine delivers sent messages while creating and
    // showing the window wait on other processes.
    HandoffMoment moment{!g_takingHandoffs, !g_startedWithFiles || g_player.playlist.empty(),
                         g_settings.disableBatchDelay, GetTickCount() - g_startupHandoffTick,
                         record->dwData == HANDOFF_MORE_FILE && g_lastHandoffJoined};
    g_lastHandoffJoined = HandoffJoinsStart(moment);
    if (g_lastHandoffJoined) {
        AppendOpenedPath(path, g_player.playlist);
        g_startupHandoffTick = GetTickCount();
        return taken;
    }
    AppendOpenedPath(path, g_handoffBatch);
    SetTimer(window, TIMER_HANDOFF_BATCH, g_settings.disableBatchDelay ? 0 : 300, nullptr);
    return taken;
}

static void TellStartFilesWillPlay(DWORD startProcessId)
{
    HANDLE seen = OpenEventW(EVENT_MODIFY_STATE, FALSE, HandoffSeenEventName(startProcessId).c_str());
    if (!seen) return;
    SetEvent(seen);
    CloseHandle(seen);
}

static bool InputWaiting() { return HIWORD(GetQueueStatus(QS_INPUT)) != 0; }

// A start's check behind the files it handed over: read before this window began
// closing, the files will play, and the start may end. A posted message is read before
// the keys already waiting, and one of them may be the close the user pressed (Alt+F4
// becomes a close only once read): while keys wait, the answer waits for a timer, which
// comes only once no key (and nothing a key posted) is left before it.
static void OnHandoffCheck(HWND window, DWORD startProcessId)
{
    if (g_closing) return;
    if (g_pendingChecks.empty() && !InputWaiting()) {
        TellStartFilesWillPlay(startProcessId);
        return;
    }
    g_pendingChecks.push_back(startProcessId);
    SetTimer(window, TIMER_HANDOFF_CHECK, USER_TIMER_MINIMUM, nullptr);
}

static void AnswerPendingChecks(HWND window)
{
    if (g_closing || InputWaiting()) return;   // the timer comes again after those keys
    KillTimer(window, TIMER_HANDOFF_CHECK);
    for (DWORD startProcessId : g_pendingChecks) TellStartFilesWillPlay(startProcessId);
    g_pendingChecks.clear();
}

static void PlayHandoffBatch(HWND window)
{
    KillTimer(window, TIMER_HANDOFF_BATCH);
    if (g_handoffBatch.empty()) return;
    // A switch under way (its failure box open, whose loop runs this timer) would
    // refuse the batch's first item and go on in the new list: the batch waits for it.
    // A stream still connecting is given up for the files handed over.
    if (g_player.isSwitchingItem) {
        GiveUpUrlConnection();
        SetTimer(window, TIMER_HANDOFF_BATCH, 100, nullptr);
        return;
    }
    std::vector<WString> items;
    int start = 0;
    if (g_settings.loadFolder && g_handoffBatch.size() == 1)
        start = LoadSiblingFiles(g_handoffBatch.front(), items);
    else
        items.swap(g_handoffBatch);
    g_handoffBatch.clear();
    ReplacePlaylistAndPlay(std::move(items), start);
    AnnounceGatherLimit();
    if (g_settings.bringToFront) {
        if (!IsWindowVisible(window)) {
            RestoreFromTray(window);
        } else {
            // The window the user is in comes forward: under a modal dialog the main
            // window takes no keys, and in front of the dialog it would strand them.
            if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
            SetForegroundWindow(WindowUserIsIn());
        }
    }
}

static LRESULT OnCreate(HWND window)
{
    SetMainWindow(window);
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    CreateStatusBar(window);
    g_player.videoHost = CreateWindowExW(0, TEXT("STATIC"), nullptr, WS_CHILD | WS_CLIPSIBLINGS | SS_BLACKRECT, 0, 0,
                                         100, 100, window, nullptr, GetModuleHandleW(nullptr), nullptr);
    // A start that cannot play leaves nothing behind: the database comes after the audio.
    if (!InitAudio(window)) return -1;
    SetDatabaseProblemTeller(SpeakWide);
    OpenDatabase();
    InitEffectDefaults();
    LoadDspEffectsAndRecentFiles();
    InitSpeechQueue();
    AnnounceDatabaseProblem();   // found while the announcements were not taken yet
    RegisterAllHotkeys();
    StartFocusReturn();
    HMENU menu = GetMenu(window);
    CheckMenuItem(menu, IDM_SHUFFLE, MF_BYCOMMAND | (g_settings.shuffle ? MF_CHECKED : MF_UNCHECKED));
    LocalizeMenu(menu);
    DrawMenuBar(window);
    TaskbarCreatedMessage();   // registered before the shell can announce a restart
    SetTimer(window, TIMER_STATUS_REFRESH, 250, nullptr);
    SetTimer(window, TIMER_SCHEDULER, 60000, nullptr);
    g_startupHandoffTick = GetTickCount();
    if (g_startedWithFiles) {
        int start = 0;
        if (g_settings.loadFolder && g_player.playlist.size() == 1)
            start = LoadSiblingFiles(WString(g_player.playlist.front()), g_player.playlist);
        PlayPlaylistItem(start, true);
        AnnounceGatherLimit();
        // The window is timed from here: files sent while the first item opened joined
        // already, and the rest of a multi-file open is on its way.
        g_startupHandoffTick = GetTickCount();
    }
    UpdateStatusBar();
    PostMessageW(window, WM_APP_UPDATE_NOT_APPLIED, 0, 0);
    g_windowMade = true;
    return 0;
}

void StartBackgroundChecks()
{
    if (!g_windowMade) return;
    StartStartupUpdateCheck();
    StartYtdlpUpdater();
}

static void OnDestroy(HWND window)
{
    // The steps below wait on other windows and threads, and a start that finds this
    // window meanwhile may hand it files: they are refused from here on.
    g_closing = true;
    RemovePropW(window, kHandoffStartEndedProperty);
    // A window whose creation failed (Windows destroys it after WM_CREATE returns -1)
    // has loaded only part of the settings and state: saving them would overwrite
    // what the user kept with defaults.
    if (!g_windowMade) return;
    KillTimer(window, TIMER_STATUS_REFRESH);
    KillTimer(window, TIMER_SCHEDULER);
    KillTimer(window, TIMER_SCHEDULE_END);
    RemoveTrayIcon();
    UnregisterAllHotkeys();
    StopFocusReturn();
    StopRecording();
    CancelAllDownloads();
    SaveCurrentItemPosition();
    SavePlaybackState();
    SaveSettings();
    ResetYouTubeState();
    CloseDatabase();
    ShutdownMpv();
    ShutdownLog();
    ShutdownAudio();
    ShutdownSpeechQueue();
    PostQuitMessage(0);
}

static void OnSize(HWND window, WPARAM kind)
{
    HWND status = GetStatusBar();
    if (status) SendMessageW(status, WM_SIZE, 0, 0);
    if (kind == SIZE_MINIMIZED && g_settings.minimizeToTray) {
        HideToTray(window);
        return;
    }
    if (!g_player.videoHost) return;
    RECT client;
    GetClientRect(window, &client);
    int statusHeight = 0;
    if (status && IsWindowVisible(status)) {
        RECT r;
        GetWindowRect(status, &r);
        statusHeight = r.bottom - r.top;
    }
    MoveWindow(g_player.videoHost, 0, 0, client.right, client.bottom - statusHeight, TRUE);
}

static void ShowCursorUntil(bool show)
{
    if (show) {
        while (ShowCursor(TRUE) < 0) {}
    } else {
        while (ShowCursor(FALSE) >= 0) {}
    }
}

static void RefreshStatus(HWND window)
{
    UpdateStatusBar();
    SettleSpatialAudioFault();   // a 3D engine fault caught on the audio thread
    // Two quiet refreshes in a row: what the last played channel left is shown and settled.
    g_quietRefreshes = StatusBarAtRest() ? g_quietRefreshes + 1 : 0;
    if (g_quietRefreshes < 2) return;
    KillTimer(window, TIMER_STATUS_REFRESH);
    g_refreshResting = true;
}

static void WakeStatusRefresh(HWND window)
{
    if (!g_refreshResting || g_closing) return;
    g_refreshResting = false;
    g_quietRefreshes = 0;
    SetTimer(window, TIMER_STATUS_REFRESH, 250, nullptr);
}

static void OnTimer(HWND window, UINT_PTR id)
{
    switch (id) {
    case TIMER_STATUS_REFRESH: RefreshStatus(window); break;
    case TIMER_HANDOFF_BATCH: PlayHandoffBatch(window); break;
    case TIMER_HANDOFF_CHECK: AnswerPendingChecks(window); break;
    case TIMER_SCHEDULER: RunDueScheduledEvents(); break;
    case TIMER_SCHEDULE_END:
        KillTimer(window, TIMER_SCHEDULE_END);
        EndScheduledEvent();
        break;
    case TIMER_HIDE_CURSOR: {
        KillTimer(window, TIMER_HIDE_CURSOR);
        POINT p;
        RECT r;
        if (IsFullscreen() && GetCursorPos(&p) && GetWindowRect(window, &r) && PtInRect(&r, p)) ShowCursorUntil(false);
        break;
    }
    default: break;
    }
}

static void ShowVideoContextMenu(HWND window)
{
    HMENU popup = CreatePopupMenu();
    AppendMenuW(popup, MF_STRING, IDM_FULLSCREEN, TEXT("Fullscreen\tF11"));
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(popup, MF_STRING, IDM_CYCLE_SUBTITLES, TEXT("Cycle Subtitles"));
    AppendMenuW(popup, MF_STRING, IDM_LOAD_SUBTITLE, TEXT("Load Subtitle File..."));
    AppendMenuW(popup, MF_STRING, IDM_CYCLE_AUDIO, TEXT("Cycle Audio Track"));
    AppendMenuW(popup, MF_STRING, IDM_CYCLE_ASPECT, TEXT("Cycle Aspect Ratio"));
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(popup, MF_STRING, IDM_SCREENSHOT, TEXT("Take Screenshot"));
    POINT p;
    GetCursorPos(&p);
    TrackPopupMenuChoice(popup, TPM_LEFTBUTTON, p.x, p.y, window);
    DestroyMenu(popup);
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_TIMER || wParam != TIMER_STATUS_REFRESH) WakeStatusRefresh(window);
    switch (message) {
    case WM_CREATE: return OnCreate(window);
    case WM_DESTROY: OnDestroy(window); return 0;
    case WM_SIZE: OnSize(window, wParam); return 0;
    case WM_COPYDATA: return OnCopyData(window, reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_APP_HANDOFF_CHECK: OnHandoffCheck(window, static_cast<DWORD>(wParam)); return 0;
    case WM_TIMER: OnTimer(window, wParam); return 0;
    case WM_COMMAND: return HandleCommand(window, LOWORD(wParam), lParam);
    case WM_KEYDOWN:
        if ((wParam == VK_F11 && g_player.videoVisible) || (wParam == VK_ESCAPE && IsFullscreen())) {
            PostMessageW(window, WM_COMMAND, IDM_FULLSCREEN, 0);
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        if (IsFullscreen()) {
            ShowCursorUntil(true);
            SetTimer(window, TIMER_HIDE_CURSOR, 3000, nullptr);
        }
        break;
    case WM_LBUTTONDBLCLK:
        if (g_player.videoVisible) {
            PostMessageW(window, WM_COMMAND, IDM_FULLSCREEN, 0);
            return 0;
        }
        break;
    case WM_RBUTTONUP:
        if (g_player.videoVisible) {
            ShowVideoContextMenu(window);
            return 0;
        }
        break;
    case WM_HOTKEY: {
        int command = CommandForHotkey(static_cast<int>(wParam));
        if (command) PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(command), 0);
        return 0;
    }
    case WM_INITMENUPOPUP:
        if (HIWORD(lParam) == 0) RebuildRecentFilesMenu(GetMenu(window));
        break;
    case WM_APP_SPEECH_QUEUED: FlushSpeechQueue(); return 0;
    case WM_APP_STREAM_META:
        OnStreamTitleChanged();
        UpdateWindowTitle();
        return 0;
    case WM_APP_STREAM_DOWNLOADED: OnStreamDownloaded(static_cast<DWORD>(wParam)); return 0;
    case WM_APP_STREAM_ENDED: OnStreamEnded(static_cast<DWORD>(wParam)); return 0;
    case WM_APP_RECORDING_FAILED: OnRecordingFailed(static_cast<DWORD>(wParam)); return 0;
    case WM_APP_VIDEO_FAILED: OnVideoFailed(static_cast<unsigned>(wParam)); return 0;
    case WM_APP_VIDEO_LOADED:
        if (g_player.mode == PlaybackMode::Video) UpdateWindowTitle();
        return 0;
    case WM_APP_YOUTUBE_CACHE_READY:
        if (lParam) {
            std::unique_ptr<WString> videoId(reinterpret_cast<WString*>(lParam));
            OnYouTubeCacheReady(*videoId);
        }
        return 0;
    case WM_APP_TRAY_NOTIFY:
        if (lParam == WM_LBUTTONDBLCLK) RestoreFromTray(window);
        else if (lParam == WM_RBUTTONUP) ShowTrayMenu(window);
        return 0;
    case WM_APP_DOWNLOAD_FINISHED: OnDownloadFinished(static_cast<int>(wParam), lParam != 0); return 0;
    case WM_APP_UPDATE_CHECK_RESULT:
        // Its boxes and prompt wait for an open modal dialog, whose keys they would take.
        if (lParam) {
            std::shared_ptr<UpdateCheckResult> result(reinterpret_cast<UpdateCheckResult*>(lParam));
            WhenNoModalOpen([window, result] { OnUpdateCheckResult(window, *result, result->silent); });
        }
        return 0;
    case WM_APP_UPDATE_READY: WhenNoModalOpen(ApplyUpdate); return 0;
    case WM_APP_UPDATE_NOT_APPLIED: WhenNoModalOpen(ReportUnappliedUpdate); return 0;
    case WM_APP_SHOW_BOX: OnBoxPosted(lParam); return 0;
    case WM_ACTIVATEAPP: OnProgramActivation(window, wParam != FALSE); return 0;
    case WM_APP_FOCUS_RETURN: ReturnLostFocus(); return 0;
    default:
        if (message == TaskbarCreatedMessage() && message != 0) {
            OnTaskbarCreated();
            return 0;
        }
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
