// The last run's playlist, current item and position in [State] and [Playlist];
// remembered positions and the recent-files list.
#include "playback/playback_state.h"
#include "base/ini_text.h"
#include "base/paths.h"
#include "base/portable.h"
#include "base/l10n.h"
#include "base/settings.h"
#include "base/speech_queue.h"
#include "playback/player.h"
#include "playback/tempo/tempo_processor.h"
#include "playback/transport.h"
#include "resources/resource.h"
#include "storage/database.h"
#include <utility>

namespace {
const WCHAR kState[] = TEXT("State");
const WCHAR kPlaylist[] = TEXT("Playlist");
// A damaged file must not make start-up read keys for minutes.
const int kMaxSavedTracks = 100000;
const size_t kItemChars = 2048;
const size_t kMaxRecentFiles = 10;
}

// The file is read once and written once: [Playlist] as one section, however long.
void SavePlaybackState()
{
    IniFileLock locked;
    IniText ini;
    if (ini.Read(g_settings.iniPath) == IniFileState::Unreadable) return;
    ini.ReplaceSection(kPlaylist, {});
    if (!g_settings.rememberState) {
        ini.Set(kState, TEXT("LastFile"), WString());
        ini.Set(kState, TEXT("LastPosition"), TEXT("0"));
        ini.Set(kState, TEXT("TrackCount"), TEXT("0"));
        ini.Set(kState, TEXT("CurrentTrack"), TEXT("0"));
        WriteSettingsFile(ini);
        return;
    }
    const std::vector<WString>& list = g_player.playlist;
    ini.Set(kState, TEXT("TrackCount"), WStrPrintf("%d", static_cast<int>(list.size())));
    std::vector<std::pair<WString, WString>> tracks;
    tracks.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) tracks.emplace_back(NumberedKey(TEXT("Track"), i), list[i]);
    ini.ReplaceSection(kPlaylist, std::move(tracks));
    int current = g_player.currentIndex;
    ini.Set(kState, TEXT("CurrentTrack"), WStrPrintf("%d", current));
    if (current >= 0 && current < static_cast<int>(list.size())) {
        ini.Set(kState, TEXT("LastFile"), list[static_cast<size_t>(current)]);
        // While something outside the playlist plays, the position is not the entry's.
        ini.Set(kState, TEXT("LastPosition"),
                g_player.directItem.empty() ? WStrPrintf("%.2f", GetPlaybackPosition()) : WString(TEXT("0")));
    } else {
        ini.Set(kState, TEXT("LastFile"), WString());
        ini.Set(kState, TEXT("LastPosition"), TEXT("0"));
    }
    WriteSettingsFile(ini);
}

bool LoadSavedPlaylist(double& position)
{
    position = 0;
    IniText ini;
    ini.Read(g_settings.iniPath);
    int count = ini.Int(kState, TEXT("TrackCount"), 0);
    int current = ini.Int(kState, TEXT("CurrentTrack"), 0);
    if (count > kMaxSavedTracks) count = kMaxSavedTracks;
    std::vector<WString>& list = g_player.playlist;
    list.clear();
    for (WString& item : ini.Numbered(kPlaylist, TEXT("Track"), count, kItemChars))
        if (!item.empty()) list.push_back(std::move(item));
    if (!list.empty()) {
        if (current < 0 || current >= static_cast<int>(list.size())) current = 0;
        g_player.currentIndex = current;
    } else {
        WString last = ini.String(kState, TEXT("LastFile"), TEXT(""), kItemChars);
        if (last.empty()) return false;
        list.assign(1, last);
        g_player.currentIndex = 0;
    }
    std::string seconds = WideToUtf8(ini.String(kState, TEXT("LastPosition"), TEXT("0"), 32));
    position = StrtodC(seconds.c_str(), nullptr);
    return true;
}

void RestorePlaybackState()
{
    if (!g_settings.rememberState) return;
    double position = 0;
    if (!LoadSavedPlaylist(position)) return;
    const std::vector<WString> restored = g_player.playlist;
    const int index = g_player.currentIndex;
    if (OpenAndPlayFile(restored[static_cast<size_t>(index)])) {
        if (!g_player.isLive && position > 0) SeekTo(position);
        return;
    }
    // A stream given up while it connected stays given up.
    if (LastOpenGivenUp() && IsNetworkUrl(restored[static_cast<size_t>(index)].c_str())) return;
    // A file handed over while a failure box was open may have replaced the list.
    if (g_player.playlist != restored || g_player.currentIndex != index || g_player.outputStream) return;
    // The item is gone or broken: say why (a box did, unless the list has more items),
    // and go on with the items after it as a failed item of a playlist does.
    if (!UnsaidOpenFailure().empty()) SpeakWide(UnsaidOpenFailure(), true);
    if (index + 1 < static_cast<int>(restored.size())) PlayPlaylistItem(index + 1, true);
}

namespace {

// The active processor of a loaded output stream whose item is long enough to be
// remembered ([Playback] RememberPosMinutes), with its length; null otherwise.
TempoProcessor* RememberingProcessor(double& length)
{
    length = 0;
    if (g_settings.rememberPosMinutes == 0 || !g_player.outputStream) return nullptr;
    TempoProcessor* processor = GetTempoProcessor();
    if (!processor || !processor->IsActive()) return nullptr;
    length = processor->GetLength();
    if (g_settings.rememberPosMinutes * 60.0 > length) return nullptr;
    return processor;
}

}  // namespace

void SaveRememberedPosition(const WString& path)
{
    double length = 0;
    if (TempoProcessor* processor = RememberingProcessor(length)) SaveFilePosition(path, processor->GetPosition());
}

double GetRememberedPosition(const WString& path)
{
    double length = 0;
    if (!RememberingProcessor(length)) return 0.0;
    double stored = LoadFilePosition(path);
    return stored > 0 && stored < length ? stored : 0.0;
}

void SaveCurrentItemPosition()
{
    WString item = PlayingItem();
    if (g_player.outputStream && !item.empty()) SaveRememberedPosition(item);
}

static std::vector<WString> g_recentFiles;
std::vector<WString>& RecentFiles() { return g_recentFiles; }

void AddRecentFile(const WString& path)
{
    if (path.empty() || path.find(TEXT("://")) != WString::npos) return;   // streams are not recent files
    for (auto it = g_recentFiles.begin(); it != g_recentFiles.end(); ++it) {
        if (SamePath(*it, path)) {
            g_recentFiles.erase(it);
            break;
        }
    }
    g_recentFiles.insert(g_recentFiles.begin(), path);
    if (g_recentFiles.size() > kMaxRecentFiles) g_recentFiles.resize(kMaxRecentFiles);
}

// The File menu is the bar's first submenu, and Recent Files its only submenu,
// whatever language their captions are in.
static HMENU FindRecentFilesMenu(HMENU menuBar)
{
    HMENU file = nullptr;
    int count = menuBar ? GetMenuItemCount(menuBar) : -1;
    for (int i = 0; i < count && !file; ++i) file = GetSubMenu(menuBar, i);
    if (!file) return nullptr;
    count = GetMenuItemCount(file);
    for (int i = 0; i < count; ++i)
        if (HMENU sub = GetSubMenu(file, i)) return sub;
    return nullptr;
}

void RebuildRecentFilesMenu(HMENU menuBar)
{
    HMENU recent = FindRecentFilesMenu(menuBar);
    if (!recent) return;
    while (GetMenuItemCount(recent) > 0) DeleteMenu(recent, 0, MF_BYPOSITION);
    if (g_recentFiles.empty()) {
        AppendMenuW(recent, MF_STRING | MF_GRAYED, 0, TEXT("(Empty)"));
        return;
    }
    for (size_t i = 0; i < g_recentFiles.size() && i < kMaxRecentFiles; ++i) {
        WString label = WStrPrintf("&%d ", static_cast<int>((i + 1) % 10)) +
                        MenuItemText(FileNameFromPath(g_recentFiles[i]));
        const size_t kLabelChars = 269;   // a 270-character buffer with its terminator
        if (label.size() > kLabelChars) label.resize(kLabelChars);
        AppendMenuW(recent, MF_STRING, IDM_RECENT_FIRST + static_cast<UINT>(i), label.c_str());
    }
}

const SeekStep g_seekSteps[kSeekStepCount] = {
    {1, "1 second", 510, false},     {5, "5 seconds", 511, false},   {10, "10 seconds", 512, false},
    {30, "30 seconds", 513, false},  {60, "1 minute", 514, false},   {300, "5 minutes", 515, false},
    {600, "10 minutes", 516, false}, {1800, "30 minutes", 545, false}, {3600, "1 hour", 546, false},
    {1, "1 track", 517, true},       {5, "5 tracks", 518, true},     {10, "10 tracks", 519, true},
};

double GetSeekStepAmount()
{
    int current = g_settings.currentSeek;
    return current >= 0 && current < kSeekStepCount ? g_seekSteps[current].amount : 5.0;
}

namespace {

// Rows 0 .. 11 when enabled (track rows only with two items or more); the chapter
// step when it is on and the current item has chapters.
bool SeekStepAvailable(int step)
{
    if (step == kChapterSeekStep) return g_settings.chapterSeek && !g_player.chapters.empty();
    if (step < 0 || step >= kSeekStepCount || !g_settings.seekStepEnabled[step]) return false;
    return !g_seekSteps[step].isTrack || g_player.playlist.size() >= 2;
}

void SpeakSeekStepLabel(int step)
{
    if (step == kChapterSeekStep) Speak(TranslateUtf8("1 chapter"), true);
    else if (step >= 0 && step < kSeekStepCount) Speak(TranslateUtf8(g_seekSteps[step].label), true);
}

}  // namespace

void CycleSeekStep(int direction)
{
    int& current = g_settings.currentSeek;
    int available = 0, first = -1;
    for (int step = 0; step <= kChapterSeekStep; ++step) {
        if (!SeekStepAvailable(step)) continue;
        if (first < 0) first = step;
        ++available;
    }
    if (available == 0) {
        current = 1;
        Speak(TranslateUtf8("5 seconds"), true);
        return;
    }
    if (!SeekStepAvailable(current)) current = first;
    if (available > 1) {
        for (int step = current, moves = 0; moves < kChapterSeekStep + 1; ++moves) {
            step += direction < 0 ? -1 : 1;
            if (step < 0 || step > kChapterSeekStep) break;   // no wrap-around
            if (SeekStepAvailable(step)) {
                current = step;
                break;
            }
        }
    }
    SpeakSeekStepLabel(current);
}

void SpeakSeekStep() { SpeakSeekStepLabel(g_settings.currentSeek); }
