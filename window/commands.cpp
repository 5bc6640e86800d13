// The command table: every command id (and range of ids made at run time) with
// its action, plus the few actions that are carried out right here.
#include "base/file_dialogs.h"
#include "window/commands.h"
#include "base/l10n.h"
#include "window/layout_audit.h"
#include "base/paths.h"
#include "base/whole_file.h"
#include "window/options/options_dialog.h"
#include "playback/playback_state.h"
#include "base/settings.h"
#include "window/small_dialogs.h"
#include "window/song_history_dialog.h"
#include "base/speech_queue.h"
#include "base/text_viewer.h"
#include "window/tray.h"
#include "base/seams.h"
#include "online/podcasts/podcasts_dialog.h"
#include "online/radio/radio_dialog.h"
#include "online/youtube/youtube.h"
#include "playback/audio_engine.h"
#include "playback/playlist/bookmarks.h"
#include "playback/tags/chapters.h"
#include "playback/effects/effect_commands.h"
#include "playback/effects/effect_presets.h"
#include "playback/effects/effects.h"
#include "playback/playlist/media_gathering.h"
#include "playback/player.h"
#include "playback/playlist/playlist_manager.h"
#include "playback/recording.h"
#include "playback/scheduler/scheduler.h"
#include "playback/tags/tags.h"
#include "playback/tags/track_info.h"
#include "playback/transport.h"
#include "playback/video/video_commands.h"
#include "resources/resource.h"
#include "storage/database.h"
#include "updates/release_check.h"
#include <commdlg.h>
#include <shellapi.h>
#include <cstdio>
#include <vector>

namespace {

// `offset` is the id's distance from the first id of its entry (0 for single ids).
using CommandAction = void (*)(HWND window, int offset, LPARAM lParam);

// One table row: ids first through last, both included, run action, and a single id has first
// equal to last. Rows are searched in order, so where ranges overlap the earlier row takes the id.
struct CommandEntry {
    int first;
    int last;
    CommandAction action;
};

// Checked by the video rows, so their keys do nothing during audio playback.
bool InVideoMode() { return g_player.mode == PlaybackMode::Video; }

// Both the File menu and the tray Exit rows use this; destroying the main window is the whole
// action here.
void Exit(HWND window, int, LPARAM) { DestroyWindow(window); }

// The user guide beside the program, opened by the shell; where the shell cannot open
// a text file (no program is associated with it), the guide is shown in the viewer.
void OpenReadme(HWND window, int, LPARAM)
{
    // The guide is looked for in a docs folder beside the executable: for C:\App\Quorvelline.exe
    // the path becomes C:\App\docs\readme.txt, and with no backslash in the module path it is the
    // bare relative docs\readme.txt.
    WCHAR exe[MAX_PATH] = {0};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    WString path = exe;
    size_t cut = path.find_last_of('\\');
    path = (cut == WString::npos ? WString() : path.substr(0, cut + 1)) + TEXT("docs\\readme.txt");
    HINSTANCE result = ShellExecuteW(window, TEXT("open"), path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW reports success as a value above 32; anything at or below is an error code, so
    // the viewer is tried next.
    if (reinterpret_cast<INT_PTR>(result) > 32) return;
    std::string bytes;
    // A directory named readme.txt is not read, and the file's bytes are decoded as text before
    // the viewer shows them.
    if (!IsDirectoryPath(path) && ReadWholeFileBytes(path, bytes)) {
        ShowTextViewer(Translate("Readme"), DecodeTextFileBytes(bytes));
        return;
    }
    // Reached only when both the shell and the read failed.
    ShowMessageBox(window,
                Translate("Could not open readme.txt. Make sure the docs folder is present alongside Quorvelline.exe."),
                Translate("Readme"), MB_OK | MB_ICONWARNING);
}

void ClearYouTubeCacheCommand(HWND window, int, LPARAM)
{
    // The size is shown in binary megabytes with one decimal: 5,242,880 bytes gives 5.0 MB.
    double megabytes = static_cast<double>(GetYouTubeCacheSize()) / 1048576.0;
    WString question = Utf8ToWide(StrPrintf("%s\n\n%.1f MB", TranslateUtf8("Clear all cached YouTube audio?"), megabytes));
    const WCHAR* caption = Translate("Clear YouTube cache");
    // Any answer but Yes, including closing the box, leaves the cache alone.
    if (ShowMessageBox(window, question.c_str(), caption, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    int removed = ClearYouTubeCache();
    WString done = Utf8ToWide(StrPrintf(TranslateUtf8("Removed %d cached files."), removed));
    ShowMessageBox(window, done.c_str(), Translate("Clear YouTube cache"), MB_OK | MB_ICONINFORMATION);
}

// Left and Right: by chapter, by tracks, or by time, as the current step says.
void SeekByStep(int sign)
{
    // The step is an index into g_seekSteps or the marker kChapterSeekStep; sign is -1 for back
    // and +1 for forward.
    int step = g_settings.currentSeek;
    if (step == kChapterSeekStep) {
        // With no chapters the key does nothing; it does not fall back to a time seek.
        if (g_player.chapters.empty()) return;
        if (sign < 0) GoToPreviousChapter();
        else GoToNextChapter();
        return;
    }
    if (step >= 0 && step < kSeekStepCount && g_seekSteps[step].isTrack) {
        // A track step moves by its amount through the playlist, e.g. amount 5 with sign -1 goes
        // back five tracks. It needs at least two entries.
        if (g_player.playlist.size() >= 2) {
            MoveByTracks(sign * static_cast<int>(g_seekSteps[step].amount));
            return;
        }
        // With fewer than two entries, the first enabled time step in row order seeks instead;
        // when no time step is enabled, the key does nothing.
        for (int row = 0; row < kSeekStepCount; ++row) {
            if (g_settings.seekStepEnabled[row] && !g_seekSteps[row].isTrack) {
                SeekBy(sign * g_seekSteps[row].amount);
                return;
            }
        }
        return;
    }
    // Any other step, including an index outside the table, seeks by what GetSeekStepAmount gives.
    SeekBy(sign * GetSeekStepAmount());
}

void ToggleShuffle(HWND window, int, LPARAM)
{
    // The flag is flipped, spoken, mirrored in the menu's check mark and saved at once, so the
    // menu and the stored setting follow it.
    g_settings.shuffle = !g_settings.shuffle;
    Speak(TranslateUtf8(g_settings.shuffle ? "Shuffle on" : "Shuffle off"), true);
    CheckMenuItem(GetMenu(window), IDM_SHUFFLE, MF_BYCOMMAND | (g_settings.shuffle ? MF_CHECKED : MF_UNCHECKED));
    SaveSettings();
}

void ShowTagInViewer(HWND, int offset, LPARAM)
{
    struct TagView {
        const WCHAR* title;
        WString (*text)();
    };
    // The offset from IDM_SHOW_TITLE picks the row, so this order has to match the order of those
    // ids. Only the chosen row's text function is called.
    static const TagView kViews[] = {
        {TEXT("Title"), GetTitleText},     {TEXT("Artist"), GetArtistText},  {TEXT("Album"), GetAlbumText},
        {TEXT("Year"), GetYearText},       {TEXT("Track"), GetTrackText},    {TEXT("Genre"), GetGenreText},
        {TEXT("Comment"), GetCommentText}, {TEXT("Bitrate"), GetStreamInfoText}, {TEXT("Duration"), GetDurationText},
        {TEXT("Filename"), GetFileNameText},
    };
    // Ten rows: an offset of 10 or more, or a negative one, shows nothing.
    if (offset < 0 || offset >= static_cast<int>(sizeof kViews / sizeof kViews[0])) return;
    ShowTextViewer(kViews[offset].title, kViews[offset].text());
}

void AddBookmarkHere(HWND, int, LPARAM)
{
    WString item = PlayingItem();
    if (item.empty()) return;
    // The watch is made before AddBookmark so that it covers that call; a negative result hands
    // the report to it.
    DatabaseActionWatch watch;
    if (AddBookmark(item, GetPlaybackPosition()) >= 0)
        Speak(TranslateUtf8("Bookmark added"), true);
    else
        watch.SayIfFailed();
}

void LoadSubtitleFromDialog(HWND window, int, LPARAM)
{
    if (!InVideoMode()) return;
    // The filter is pairs of a label and a pattern, each ended by a NUL. The string literal's own
    // closing NUL ends the list.
    static const WCHAR kFilter[] = TEXT("Subtitle Files\0*.srt;*.ass;*.ssa;*.sub;*.vtt\0All Files\0*.*\0");
    FileDialogRequest request;
    request.owner = window;
    request.filter = kFilter;
    request.flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    WString file = AskForOpenPath(request);
    if (!file.empty()) LoadSubtitleFile(file);
}

void PlayRecentFile(HWND, int offset, LPARAM)
{
    // The offset from IDM_RECENT_FIRST is the index in the recent list, and an id past the list's
    // current end is ignored.
    std::vector<WString>& recent = RecentFiles();
    if (offset < 0 || offset >= static_cast<int>(recent.size())) return;
    ReplacePlaylistAndPlay({recent[static_cast<size_t>(offset)]});
}

void LoadPresetAt(HWND, int offset, LPARAM)
{
    // The names are loaded again on each command, and the offset is looked up in that fresh list.
    // If presets were removed since the menu was made, an offset past the end does nothing.
    std::vector<WString> names = LoadPresetNames();
    if (offset < 0 || offset >= static_cast<int>(names.size())) return;
    const WString& name = names[static_cast<size_t>(offset)];
    // Only a successful load is spoken; a failure passes silently here.
    if (LoadEffectPreset(name)) Speak("Loaded preset " + WideToUtf8(name), true);
}

void DeletePresetAt(HWND, int offset, LPARAM)
{
    std::vector<WString> names = LoadPresetNames();
    if (offset < 0 || offset >= static_cast<int>(names.size())) return;
    const WString& name = names[static_cast<size_t>(offset)];
    if (DeleteEffectPreset(name)) Speak("Deleted preset " + WideToUtf8(name), true);
}

// Each macro wraps its body in a lambda with no captures, which converts to a CommandAction
// pointer. The body sees window, offset and lParam by name, and ONE makes a one-id row.
#define ONE(id, body) {id, id, [](HWND window, int offset, LPARAM lParam) { body; }}
#define RANGE(first, last, body) {first, last, [](HWND window, int offset, LPARAM lParam) { body; }}

// PlayNextTrack gets true when lParam is 0, as WM_COMMAND gives it for menus and accelerators. The
// effect ranges add the offset to their first group, so IDM_TOGGLE_REVERB+2 toggles
// EFFECT_GROUP_REVERB+2.
const CommandEntry kCommands[] = {
    // File
    ONE(IDM_OPEN_FILES, OpenFilesDialog()),
    {IDM_EXIT, IDM_EXIT, Exit},
    ONE(IDM_OPTIONS, ShowOptionsDialog()),
    ONE(IDM_OPEN_URL, ShowOpenUrlDialog()),
    ONE(IDM_YOUTUBE, ShowYouTubeDialog(window)),
    ONE(IDM_HIDE_TO_TRAY, HideToTray(window)),
    ONE(IDM_RADIO, ShowRadioDialog()),
    ONE(IDM_SCHEDULE, ShowSchedulerDialog()),
    ONE(IDM_LOADED_PLUGINS, ShowLoadedPlugins(window)),
    ONE(IDM_ADD_FOLDER, OpenFolderAsPlaylist()),
    ONE(IDM_PLAYLIST, ShowPlaylistManager()),
    ONE(IDM_CHECK_UPDATES, StartUpdateCheck(window, false)),
    ONE(IDM_ADD_FAVORITE, AddCurrentStreamToFavorites()),
    {IDM_README, IDM_README, OpenReadme},
    ONE(IDM_TEST_YOUTUBE, TestYouTubePlayback()),
    {IDM_CLEAR_YT_CACHE, IDM_CLEAR_YT_CACHE, ClearYouTubeCacheCommand},
    ONE(IDM_LAYOUT_AUDIT, RunDialogLayoutAudit()),
    ONE(IDM_PODCASTS, ShowPodcastsDialog()),
    ONE(IDM_SONG_HISTORY, ShowSongHistoryDialog()),
    // Playback
    ONE(IDM_PLAY_PAUSE, TogglePlayPause()),
    ONE(IDM_STOP, StopPlayback()),
    ONE(IDM_PREV_TRACK, PlayPreviousTrack()),
    ONE(IDM_NEXT_TRACK, PlayNextTrack(lParam == 0)),
    ONE(IDM_SEEK_BACK, SeekByStep(-1)),
    ONE(IDM_SEEK_FORWARD, SeekByStep(+1)),
    ONE(IDM_VOLUME_UP, SetVolume(g_settings.volume + g_settings.volumeStep)),
    ONE(IDM_VOLUME_DOWN, SetVolume(g_settings.volume - g_settings.volumeStep)),
    ONE(IDM_SPEAK_ELAPSED, SpeakElapsedTime()),
    ONE(IDM_SPEAK_REMAINING, SpeakRemainingTime()),
    ONE(IDM_SPEAK_TOTAL, SpeakTotalTime()),
    ONE(IDM_PLAY, StartPlayback()),
    ONE(IDM_PAUSE, PausePlayback()),
    ONE(IDM_SPEAK_NOW_PLAYING, SpeakNowPlaying()),
    {IDM_SHUFFLE, IDM_SHUFFLE, ToggleShuffle},
    ONE(IDM_BEGINNING, SeekTo(0)),
    ONE(IDM_JUMP_TO_TIME, ShowJumpToTimeDialog()),
    ONE(IDM_MUTE, ToggleMute()),
    ONE(IDM_REPEAT, CycleRepeatMode()),
    ONE(IDM_SEEK_STEP_DOWN, CycleSeekStep(-1)),
    ONE(IDM_SEEK_STEP_UP, CycleSeekStep(+1)),
    // Effects
    ONE(IDM_EFFECT_PREV, SelectEffectParam(-1)),
    ONE(IDM_EFFECT_NEXT, SelectEffectParam(+1)),
    ONE(IDM_EFFECT_UP, AdjustCurrentEffectParam(+1)),
    ONE(IDM_EFFECT_DOWN, AdjustCurrentEffectParam(-1)),
    ONE(IDM_EFFECT_RESET, ResetCurrentEffectParam()),
    ONE(IDM_EFFECT_MIN, SetCurrentEffectParamToMin()),
    ONE(IDM_EFFECT_MAX, SetCurrentEffectParamToMax()),
    ONE(IDM_DEVICE_MENU, ShowOutputDeviceMenu(window)),
    ONE(IDM_PRESET_MENU, ShowEffectPresetMenu(window)),
    RANGE(IDM_TOGGLE_VOLUME, IDM_TOGGLE_RATE, ToggleStreamEffect(offset)),
    RANGE(IDM_TOGGLE_REVERB, IDM_TOGGLE_CENTER_CANCEL, ToggleEffectGroup(EFFECT_GROUP_REVERB + offset)),
    ONE(IDM_SPEAK_SEEK_STEP, SpeakSeekStep()),
    ONE(IDM_TOGGLE_SPATIAL, ToggleEffectGroup(EFFECT_GROUP_SPATIAL)),
    ONE(IDM_TOGGLE_CONVOLUTION, ToggleEffectGroup(EFFECT_GROUP_CONVOLUTION)),
    // Track information
    ONE(IDM_SPEAK_FILENAME, SpeakFileName()),
    ONE(IDM_SPEAK_TITLE, SpeakNowPlaying()),
    ONE(IDM_SPEAK_ARTIST, SpeakArtist()),
    ONE(IDM_SPEAK_ALBUM, SpeakAlbum()),
    ONE(IDM_SPEAK_YEAR, SpeakYear()),
    ONE(IDM_SPEAK_TRACK, SpeakTrackNumber()),
    ONE(IDM_SPEAK_GENRE, SpeakGenre()),
    ONE(IDM_SPEAK_COMMENT, SpeakComment()),
    ONE(IDM_SPEAK_STREAM_INFO, SpeakStreamInfo()),
    ONE(IDM_SPEAK_DURATION, SpeakDuration()),
    {IDM_SHOW_TITLE, IDM_SHOW_FILENAME, ShowTagInViewer},
    // Tray and window
    ONE(IDM_TRAY_RESTORE, RestoreFromTray(window)),
    {IDM_TRAY_EXIT, IDM_TRAY_EXIT, Exit},
    ONE(IDM_TOGGLE_WINDOW, ToggleTray(window)),
    // Bookmarks and recording
    {IDM_ADD_BOOKMARK, IDM_ADD_BOOKMARK, AddBookmarkHere},
    ONE(IDM_BOOKMARKS, ShowBookmarksDialog()),
    ONE(IDM_RECORD, ToggleRecording()),
    // Video
    ONE(IDM_FULLSCREEN, if (g_player.videoVisible) ToggleFullscreen(window)),
    ONE(IDM_CYCLE_SUBTITLES, if (InVideoMode()) CycleSubtitles()),
    {IDM_LOAD_SUBTITLE, IDM_LOAD_SUBTITLE, LoadSubtitleFromDialog},
    ONE(IDM_SUBTITLES_OFF, if (InVideoMode()) SelectSubtitleTrack(0)),
    ONE(IDM_CYCLE_AUDIO, if (InVideoMode()) CycleAudioTrack()),
    ONE(IDM_CYCLE_ASPECT, if (InVideoMode()) CycleAspectRatio()),
    ONE(IDM_SCREENSHOT, if (InVideoMode()) TakeScreenshot()),
    // Ids made at run time
    RANGE(IDM_DEVICE_FIRST, IDM_DEVICE_LAST, SwitchOutputDevice(offset)),
    {IDM_RECENT_FIRST, IDM_RECENT_LAST, PlayRecentFile},
    {IDM_PRESET_LOAD_FIRST, IDM_PRESET_LOAD_LAST, LoadPresetAt},
    {IDM_PRESET_DELETE_FIRST, IDM_PRESET_DELETE_LAST, DeletePresetAt},
    ONE(IDM_PRESET_SAVE, SaveEffectPresetCommand()),
};

#undef ONE
#undef RANGE

const CommandEntry* FindCommand(int id)
{
    // A linear scan: the first row whose range holds the id wins, and an id in no row gives null.
    for (const CommandEntry& entry : kCommands)
        if (id >= entry.first && id <= entry.last) return &entry;
    return nullptr;
}

// Test builds name a file in QUORVELLINE_COMMAND_TRACE; each command that reaches
// its table entry appends its id there, so a test can see which key ran what.
void TraceCommand(int id)
{
    // The variable is read once, on the first command that reaches a row. When it is unset or does
    // not fit MAX_PATH (the call then returns the size it needs), the path stays empty and tracing
    // is off for the whole run.
    static const WString tracePath = [] {
        WCHAR buf[MAX_PATH] = {0};
        DWORD n = GetEnvironmentVariableW(TEXT("QUORVELLINE_COMMAND_TRACE"), buf, MAX_PATH);
        return n > 0 && n < MAX_PATH ? WString(buf, n) : WString();
    }();
    if (tracePath.empty()) return;
    // The file is opened anew for each command, with append access and OPEN_ALWAYS, so it is
    // created when missing and each id lands at its end. The sharing flags let a test read it
    // while the program runs.
    HANDLE f = CreateFileW(tracePath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    std::string line = StrPrintf("%d\r\n", id);
    DWORD written = 0;
    WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(f);
}

}  // namespace

LRESULT HandleCommand(HWND window, int id, LPARAM lParam)
{
    // An id with no row does nothing and still returns 0. The trace is written before the action,
    // so a command that destroys the window or blocks in a dialog is still recorded.
    if (const CommandEntry* entry = FindCommand(id)) {
        TraceCommand(id);
        // The action gets the id's distance from its row's first id: IDM_DEVICE_FIRST+3 passes 3
        // to SwitchOutputDevice.
        entry->action(window, id - entry->first, lParam);
    }
    return 0;
}
