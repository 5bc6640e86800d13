// The last run's playlist, current item and position in [State] and [Playlist];
// remembered positions and the recent-files list.
#include "app/playback_state.h"
#include "app/l10n.h"
#include "app/settings.h"
#include "app/speech_queue.h"
#include "playback/player.h"
#include "playback/transport.h"
#include <cstdlib>

namespace {
// The two settings-file sections this file writes: State holds the counters and the last file, and
// Playlist holds one key per item.
const WCHAR kState[] = TEXT("State");
const WCHAR kPlaylist[] = TEXT("Playlist");
// A damaged file must not make start-up read keys for minutes.
const int kMaxSavedTracks = 100000;
}

void SavePlaybackState()
{
    // The old Track keys are removed first, so a shorter playlist leaves none of a longer one's
    // entries behind.
    IniClearSection(kPlaylist);
    // With remembering off, the playlist section stays empty and the state keys are reset. A later
    // start with remembering on then restores nothing.
    if (!g_settings.rememberState) {
        IniWriteString(kState, TEXT("LastFile"), WString());
        IniWriteString(kState, TEXT("LastPosition"), TEXT("0"));
        IniWriteString(kState, TEXT("TrackCount"), TEXT("0"));
        IniWriteString(kState, TEXT("CurrentTrack"), TEXT("0"));
        return;
    }
    const std::vector<WString>& list = g_player.playlist;
    // TrackCount tells RestorePlaybackState how many Track keys to read.
    IniWriteInt(kState, TEXT("TrackCount"), static_cast<int>(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        IniWriteString(kPlaylist, WStrPrintf("Track%zu", i).c_str(), list[i]);
    int current = g_player.currentIndex;
    IniWriteInt(kState, TEXT("CurrentTrack"), current);
    // LastFile and LastPosition are kept only for an index inside the list. An index of -1, or one
    // past the end, stores an empty file and position 0.
    if (current >= 0 && current < static_cast<int>(list.size())) {
        IniWriteString(kState, TEXT("LastFile"), list[static_cast<size_t>(current)]);
        // The position in seconds with two decimals, such as 83.50, read back with strtod.
        IniWriteString(kState, TEXT("LastPosition"), WStrPrintf("%.2f", GetPlaybackPosition()));
    } else {
        IniWriteString(kState, TEXT("LastFile"), WString());
        IniWriteString(kState, TEXT("LastPosition"), TEXT("0"));
    }
}

void RestorePlaybackState()
{
    // With remembering off, nothing is read and the playlist is left as it is.
    if (!g_settings.rememberState) return;
    int count = IniReadInt(kState, TEXT("TrackCount"), 0);
    int current = IniReadInt(kState, TEXT("CurrentTrack"), 0);
    // A negative count makes the loop below read nothing. A count above the limit is cut to 100000
    // keys.
    if (count > kMaxSavedTracks) count = kMaxSavedTracks;
    std::vector<WString>& list = g_player.playlist;
    list.clear();
    for (int i = 0; i < count; ++i) {
        WString item = IniReadString(kPlaylist, WStrPrintf("Track%d", i).c_str(), TEXT(""), 2048);
        // Empty entries are skipped, so the items after a gap move down. CurrentTrack is still
        // taken as an index into the shortened list.
        if (!item.empty()) list.push_back(item);
    }
    if (!list.empty()) {
        // An out-of-range CurrentTrack falls back to the first item. With three items and a stored
        // 7, item 0 plays.
        if (current < 0 || current >= static_cast<int>(list.size())) current = 0;
        g_player.currentIndex = current;
    } else {
        // With no playlist saved, LastFile alone becomes a one-item playlist. If it is empty as
        // well, nothing is opened.
        WString last = IniReadString(kState, TEXT("LastFile"), TEXT(""), 2048);
        if (last.empty()) return;
        list.assign(1, last);
        g_player.currentIndex = 0;
    }
    // The saved position is applied only when the file opened and is not live.
    if (!OpenAndPlayFile(list[static_cast<size_t>(g_player.currentIndex)]) || g_player.isLive) return;
    std::string position = WideToUtf8(IniReadString(kState, TEXT("LastPosition"), TEXT("0"), 32));
    double seconds = strtod(position.c_str(), nullptr);
    // A stored 0, or text strtod cannot read, gives 0 and no seek.
    if (seconds > 0) SeekTo(seconds);
}

void SaveRememberedPosition(const WString&) {}
double GetRememberedPosition(const WString&) { return 0.0; }   // positions come with the database
static std::vector<WString> g_recentFiles;
std::vector<WString>& RecentFiles() { return g_recentFiles; }
void AddRecentFile(const WString&) {}
void RebuildRecentFilesMenu(HMENU) {}

// Rows 0 to 8 move by seconds and rows 9 to 11 by tracks (isTrack). Each row's label is the text
// spoken when the row is chosen.
const SeekStep g_seekSteps[kSeekStepCount] = {
    {1, "1 second", 510, false},     {5, "5 seconds", 511, false},   {10, "10 seconds", 512, false},
    {30, "30 seconds", 513, false},  {60, "1 minute", 514, false},   {300, "5 minutes", 515, false},
    {600, "10 minutes", 516, false}, {1800, "30 minutes", 545, false}, {3600, "1 hour", 546, false},
    {1, "1 track", 517, true},       {5, "5 tracks", 518, true},     {10, "10 tracks", 519, true},
};

// For a row outside the table, the amount is 5. For a track row, the amount is a count of items:
// row 10 gives 5.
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
    // Track rows also need the row to be enabled. With a single item, rows 9 to 11 are skipped.
    return !g_seekSteps[step].isTrack || g_player.playlist.size() >= 2;
}

void SpeakSeekStepLabel(int step)
{
    if (step == kChapterSeekStep) Speak(TranslateUtf8("1 chapter"), true);
    else if (step >= 0 && step < kSeekStepCount) Speak(TranslateUtf8(g_seekSteps[step].label), true);
}

}  // namespace

// First counts the available rows and notes the lowest one. When none is available, row 1 is
// chosen and "5 seconds" is spoken.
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
    // A current row that is no longer available moves to the lowest available row before stepping.
    if (!SeekStepAvailable(current)) current = first;
    if (available > 1) {
        // Walks one row at a time in the sign of `direction` (0 counts as forward) and stops at
        // the first available row. Past either end it stops, and the current row stays. Example:
        // rows 1 and 3 available, current 3, direction -1: row 2 is skipped and row 1 is chosen.
        for (int step = current, moves = 0; moves < kChapterSeekStep + 1; ++moves) {
            step += direction < 0 ? -1 : 1;
            if (step < 0 || step > kChapterSeekStep) break;   // no wrap-around
            if (SeekStepAvailable(step)) {
                current = step;
                break;
            }
        }
    }
    // The label is spoken even when nothing moved, so a press at either end repeats the current
    // step.
    SpeakSeekStepLabel(current);
}

void SpeakSeekStep() { SpeakSeekStepLabel(g_settings.currentSeek); }
