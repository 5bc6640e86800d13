// Moving through the playlist and driving the current item. Everything runs on
// the window's thread; the video engine takes the requests in video mode.
#include "playback/transport.h"
#include "base/l10n.h"
#include "base/window_link.h"
#include "playback/playback_state.h"
#include "base/settings.h"
#include "base/speech_queue.h"
#include "platform/audio/core/bass.h"
#include "playback/effects/effects.h"
#include "playback/player.h"
#include "playback/playlist/playlist_manager.h"
#include "playback/tags/tags.h"
#include "playback/tempo/tempo_processor.h"
#include "playback/video/video.h"
#include "playback/video/video_commands.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {

const int kMaxOpenTries = 10;
const double kPreviousRestartSeconds = 3.0;

std::minstd_rand& ShuffleRandom()
{
    static std::minstd_rand random(GetTickCount());
    return random;
}

bool InVideoMode() { return g_player.mode == PlaybackMode::Video; }
int PlaylistCount() { return static_cast<int>(g_player.playlist.size()); }
bool ValidIndex(int index) { return index >= 0 && index < PlaylistCount(); }

// The tempo processor when it exists and has a working output; null otherwise.
TempoProcessor* ActiveProcessor()
{
    TempoProcessor* processor = GetTempoProcessor();
    return processor && processor->IsActive() ? processor : nullptr;
}

void SpeakTranslated(const char* english) { Speak(TranslateUtf8(english), true); }

bool IsOutputPlaying()
{
    return g_player.outputStream && BASS_ChannelIsActive(g_player.outputStream) == BASS_ACTIVE_PLAYING;
}

// The file name the track announcement speaks: the text after the item's last
// '\', else after its last '/', else the whole item, as UTF-8 of at most 511
// bytes (a longer name is cut at the last whole character that fits).
std::string AnnouncedFileName(const WString& item)
{
    size_t cut = item.rfind('\\');
    if (cut == WString::npos) cut = item.rfind('/');
    std::string name = WideToUtf8(cut == WString::npos ? item : item.substr(cut + 1));
    const size_t kMaxBytes = 511;
    if (name.size() > kMaxBytes) {
        size_t end = kMaxBytes;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
        name.resize(end);
    }
    return name;
}

// The name the user knows the station playing from this address by (a favourite's).
struct NamedStation {
    WString url, name;
} g_namedStation;

void AnnounceTrack(DWORD channel)
{
    std::string streamTitle = GetStreamTitle(channel);
    if (!streamTitle.empty()) {
        Speak(streamTitle, true);
        return;
    }
    std::string title = GetTagValue(channel, "TITLE");
    std::string artist = GetTagValue(channel, "ARTIST");
    if (title.empty()) {
        Id3v1Fields id3 = GetId3v1(channel);
        title = id3.title;
        if (artist.empty()) artist = id3.artist;
    }
    if (!title.empty() && !artist.empty()) {
        Speak(artist + " - " + title, true);
    } else if (!title.empty()) {
        Speak(title, true);
    } else if (!PlayingItem().empty()) {
        // A station is named by the name it was chosen by, else by the one it sends,
        // before the file name of its address.
        const WString& item = PlayingItem();
        std::string station = item == g_namedStation.url ? WideToUtf8(g_namedStation.name) : std::string();
        if (station.empty() && IsNetworkUrl(item.c_str())) station = GetStationName(channel);
        Speak(station.empty() ? AnnouncedFileName(item) : station, true);
    }
}

// Without a stream: the item that played is opened again directly (no recent-file
// entry, no announcement), the one outside the playlist when that was it; with no
// current item the first one plays.
void ReopenCurrentItem()
{
    int index = g_player.currentIndex;
    if (!g_player.directItem.empty() || ValidIndex(index)) {
        // A copy: the playlist may grow while the item opens (a file handed over).
        const WString item = PlayingItem();
        std::function<bool()> replay = g_player.directItem.empty() ? nullptr : g_player.replayDirect;
        if (replay) replay();
        else if (IsNetworkUrl(item.c_str())) OpenAndPlayUrl(item, false);
        else OpenAndPlayFile(item);
        if (g_player.outputStream) {
            BASS_ChannelPlay(g_player.outputStream, FALSE);
            UpdateWindowTitle();
        }
    } else if (PlaylistCount() > 0) {
        PlayPlaylistItem(0, true);
    }
}

void SpeakTime(double seconds)
{
    Speak(WideToUtf8(FormatClockTime(seconds)), true);
}

// Play with nothing loaded: the first item when none is current, else the current
// item opened again. False when the first item was started, which needs nothing more.
bool PlayWithoutStream()
{
    if (g_player.directItem.empty() && !ValidIndex(g_player.currentIndex) && PlaylistCount() > 0) {
        PlayPlaylistItem(0, true);
        return false;
    }
    ReopenCurrentItem();
    return true;
}

}  // namespace

void NameStation(const WString& url, const WString& name) { g_namedStation = {url, name}; }

void SeedShuffle(unsigned int seed) { ShuffleRandom().seed(seed); }

bool PlayPlaylistItem(int index, bool play)
{
    PlayerState& p = g_player;
    if (p.isSwitchingItem || !ValidIndex(index)) return false;
    p.isSwitchingItem = true;
    SaveCurrentItemPosition();
    // An item refused before the playing one was let go (a video file without the
    // video engine, an ftp:// address) leaves that one playing: it stays current.
    int previousIndex = p.currentIndex;
    HSTREAM previousOutput = p.outputStream;
    WString previousDirect, previousDirectTitle;
    std::function<bool()> previousReplay;
    previousDirect.swap(p.directItem);
    previousDirectTitle.swap(p.directTitle);
    previousReplay.swap(p.replayDirect);
    bool opened = false;
    for (int tries = 0; tries < kMaxOpenTries; ++tries) {
        p.currentIndex = index;
        // A copy: files handed over while it opens (its failure box open) join the list.
        const WString item = p.playlist[static_cast<size_t>(index)];
        if (OpenAndPlayFile(item)) {
            opened = true;
            break;
        }
        // A stream given up while it connected is not a failed item: nothing more is tried.
        if (IsNetworkUrl(item.c_str()) && LastOpenGivenUp()) break;
        if (PlaylistCount() < 2 || index + 1 >= PlaylistCount()) break;
        ++index;
    }
    if (!opened) {
        if (previousOutput && p.outputStream == previousOutput) {
            p.currentIndex = previousIndex;
            p.directItem.swap(previousDirect);
            p.directTitle.swap(previousDirectTitle);
            p.replayDirect.swap(previousReplay);
        }
        p.isSwitchingItem = false;
        return false;
    }
    AddRecentFile(p.playlist[static_cast<size_t>(index)]);
    if (!play && p.outputStream) BASS_ChannelPause(p.outputStream);
    NotifyPlaylistDialog();
    if (g_settings.speakTrackChange) {
        DWORD channel = p.sourceStream ? p.sourceStream : p.outputStream;
        if (channel) AnnounceTrack(channel);
    }
    p.isSwitchingItem = false;
    return true;
}

bool ReplacePlaylistAndPlay(std::vector<WString> items, int start)
{
    PlayerState& p = g_player;
    SaveCurrentItemPosition();
    p.currentIndex = -1;
    p.playlist = std::move(items);
    NotifyPlaylistDialog();
    return !p.playlist.empty() && PlayPlaylistItem(start, true);
}

void PlayNextTrack(bool play)
{
    PlayerState& p = g_player;
    if (p.playlist.empty() || p.isSwitchingItem) return;
    if (g_settings.repeatMode == REPEAT_TRACK && ValidIndex(p.currentIndex)) {
        PlayPlaylistItem(p.currentIndex, play);
        return;
    }
    int count = PlaylistCount();
    if (g_settings.shuffle && count >= 2) {
        int next;
        do {
            next = static_cast<int>(ShuffleRandom()() % static_cast<unsigned>(count));
        } while (next == p.currentIndex);
        PlayPlaylistItem(next, play);
        return;
    }
    int next = ValidIndex(p.currentIndex) ? p.currentIndex + 1 : 0;
    if (next < count) PlayPlaylistItem(next, play);
    else if (g_settings.repeatMode == REPEAT_ALL) PlayPlaylistItem(0, play);
    else StopPlayback();
}

void OnVideoFailed(unsigned filesStarted)
{
    PlayerState& p = g_player;
    if (p.mode != PlaybackMode::Video || p.isSwitchingItem || !IsCurrentMpvLoad(filesStarted)) return;
    bool inList = ValidIndex(p.currentIndex);
    bool isUrl = inList && IsNetworkUrl(p.playlist[static_cast<size_t>(p.currentIndex)].c_str());
    Speak(TranslateUtf8(isUrl ? "Failed to load video URL" : "Failed to load video"), true);
    // As an item that cannot be opened at all: the next one is tried, without wrapping.
    if (inList && p.currentIndex + 1 < PlaylistCount()) PlayPlaylistItem(p.currentIndex + 1, true);
}

void PlayPreviousTrack()
{
    PlayerState& p = g_player;
    if (p.playlist.empty() || p.isSwitchingItem) return;
    TempoProcessor* processor = p.outputStream ? ActiveProcessor() : nullptr;
    if (processor && processor->GetPosition() > kPreviousRestartSeconds) {
        processor->SetPosition(0);
        UpdateStatusBar();
        return;
    }
    PlayPlaylistItem(std::max(p.currentIndex - 1, 0), true);
}

void MoveByTracks(int delta)
{
    PlayerState& p = g_player;
    if (p.playlist.empty() || p.isSwitchingItem) return;
    long target = static_cast<long>(p.currentIndex) + delta;
    target = std::min<long>(std::max<long>(target, 0), PlaylistCount() - 1);
    if (target != p.currentIndex) PlayPlaylistItem(static_cast<int>(target), true);
}

void StartPlayback()
{
    if (InVideoMode()) {
        ResumeMpv();
    } else if (g_player.outputStream) {
        if (IsOutputPlaying()) {
            if (TempoProcessor* processor = ActiveProcessor()) processor->SetPosition(0);
        }
        BASS_ChannelPlay(g_player.outputStream, FALSE);
        UpdateWindowTitle();
    } else if (!PlayWithoutStream()) {
        return;
    }
    UpdateStatusBar();
}

void TogglePlayPause()
{
    if (InVideoMode()) {
        ToggleMpvPause();
    } else if (g_player.outputStream) {
        if (IsOutputPlaying()) {
            if (g_player.isLive) StopPlayback();
            else PausePlayback();
        } else {
            BASS_ChannelPlay(g_player.outputStream, FALSE);
            UpdateWindowTitle();
        }
    } else if (!PlayWithoutStream()) {
        return;
    }
    UpdateStatusBar();
}

void PausePlayback()
{
    if (InVideoMode()) {
        PauseMpv();
        UpdateStatusBar();
        return;
    }
    if (!g_player.outputStream) return;
    if (g_player.isLive) {
        SpeakTranslated("Cannot pause live stream");
        return;
    }
    BASS_ChannelPause(g_player.outputStream);
    if (g_settings.rewindOnPauseMs > 0) SeekBy(-g_settings.rewindOnPauseMs / 1000.0);
    UpdateWindowTitle();
    UpdateStatusBar();
}

void StopPlayback()
{
    PlayerState& p = g_player;
    if (InVideoMode()) {
        // Without a picture there is nothing to fill the screen with: the window comes back.
        LeaveFullscreen(GetMainWindow());
        StopMpv();
        if (p.videoHost) ShowWindow(p.videoHost, SW_HIDE);
        p.mode = PlaybackMode::None;
        p.videoVisible = false;
        ResizeMainWindow(500, 150);
    } else if (p.isLive && p.outputStream) {
        DropStreams();
        p.isLive = false;
        DestroyTempoProcessor();
    } else if (p.outputStream) {
        BASS_ChannelStop(p.outputStream);
        if (TempoProcessor* processor = ActiveProcessor()) processor->SetPosition(0);
    }
    UpdateWindowTitle();
    UpdateStatusBar();
}

void SeekBy(double seconds)
{
    PlayerState& p = g_player;
    if (InVideoMode()) {
        SeekMpvRelative(seconds);
        UpdateStatusBar();
        return;
    }
    if (!p.outputStream || p.isSwitchingItem || p.isLoading) return;
    if (BASS_ChannelIsActive(p.outputStream) == BASS_ACTIVE_STOPPED && BASS_ErrorGetCode() == BASS_ERROR_HANDLE) {
        // The processor owns what is left of the pair; none stays claiming the gone stream.
        DestroyTempoProcessor();
        p.outputStream = 0;
        p.sourceStream = 0;
        return;
    }
    TempoProcessor* processor = ActiveProcessor();
    if (!processor) return;
    double length = processor->GetLength();
    if (!(length > 0)) return;
    double from = processor->GetPosition(), to = std::min(length, std::max(0.0, from + seconds));
    processor->SetPosition(to);
    // A stream still downloading refuses a seek past what has arrived: the user hears
    // why nothing moved.
    if (BASS_ErrorGetCode() == BASS_ERROR_NOTAVAIL && std::fabs(to - from) > 0.5 &&
        std::fabs(processor->GetPosition() - from) < 0.5 * std::fabs(to - from))
        Speak(TranslateUtf8("Cannot seek there yet: that part of the stream has not arrived"), true);
    UpdateStatusBar();
}

void SeekTo(double seconds)
{
    if (InVideoMode()) {
        SeekMpvAbsolute(seconds);
        UpdateStatusBar();
        return;
    }
    if (!g_player.outputStream) return;
    TempoProcessor* processor = ActiveProcessor();
    if (!processor) return;
    processor->SetPosition(std::min(processor->GetLength(), std::max(0.0, seconds)));
    UpdateStatusBar();
}

void SetVolume(float volume)
{
    float top = g_settings.allowAmplify ? 4.0f : 1.0f;
    if (!(volume >= 0.0f)) volume = 0.0f;   // NaN too
    volume = std::min(volume, top);
    g_settings.volume = volume;
    if (InVideoMode()) SetMpvVolume(volume);
    ApplyLegacyVolume();   // otherwise the volume DSP picks the value up by itself
    if (g_settings.speakVolume)
        Speak(StrPrintf(TranslateUtf8("Volume %d%%"), static_cast<int>(std::lround(volume * 100.0f))), true);
    UpdateStatusBar();
}

void ToggleMute()
{
    g_player.muted = !g_player.muted;
    if (InVideoMode()) SetMpvMute(g_player.muted);
    ApplyLegacyVolume();
    SpeakTranslated(g_player.muted ? "Muted" : "Unmuted");
    UpdateStatusBar();
}

void CycleRepeatMode()
{
    g_settings.repeatMode = (g_settings.repeatMode + 1) % 3;
    static const char* const kTexts[] = {"Repeat off", "Repeat track", "Repeat all"};
    int mode = g_settings.repeatMode;
    SpeakTranslated(kTexts[mode >= 0 && mode < 3 ? mode : 0]);
    SaveSettings();
}

namespace {

// The processor whose times the time keys speak; with nothing playing they say so, as
// the information keys do, rather than leave the key unanswered.
TempoProcessor* TimedProcessor()
{
    if (InVideoMode()) return nullptr;
    if (!g_player.outputStream) {
        SpeakTranslated("Nothing playing");
        return nullptr;
    }
    return ActiveProcessor();
}

}  // namespace

void SpeakElapsedTime()
{
    if (TempoProcessor* processor = TimedProcessor()) SpeakTime(processor->GetPosition());
}

void SpeakRemainingTime()
{
    if (TempoProcessor* processor = TimedProcessor())
        SpeakTime(std::max(0.0, processor->GetLength() - processor->GetPosition()));
}

void SpeakTotalTime()
{
    if (TempoProcessor* processor = TimedProcessor()) SpeakTime(processor->GetLength());
}
