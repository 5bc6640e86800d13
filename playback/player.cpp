// Player state and opening files and streams: the chain decoding source ->
// tempo processor -> played stream with effects and the end sync, the video
// hand-over, and the three sync callbacks of the audio library.
#include "playback/player.h"
#include "online/endpoints.h"
#include "base/l10n.h"
#include "base/window_link.h"
#include "base/media_types.h"
#include "base/messages.h"
#include "playback/playback_state.h"
#include "base/settings.h"
#include "base/speech_queue.h"
#include "platform/audio/core/bass.h"
#include "platform/audio/core/bass_aac.h"
#include "platform/audio/midi/bassmidi.h"
#include "playback/tags/chapters.h"
#include "playback/effects/effects.h"
#include "playback/tags/tags.h"
#include "base/seams.h"
#include "playback/tempo/tempo_processor.h"
#include "playback/transport.h"
#include "playback/url_connect.h"
#include "playback/video/video.h"
#include "playback/video/video_commands.h"
#include "resources/resource.h"
#include "storage/database.h"

PlayerState g_player;

namespace {

const WCHAR kCaption[] = TEXT("Quorvelline");

// Flags of the decoding streams.
const DWORD kFileStreamFlags = BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;   // 0x80200100
const DWORD kMidiStreamFlags = BASS_UNICODE | BASS_STREAM_DECODE | BASS_MIDI_SINCINTER | BASS_SAMPLE_FLOAT;   // 0x80a00100
const DWORD kUrlStreamFlags = BASS_STREAM_DECODE | BASS_STREAM_STATUS | BASS_SAMPLE_FLOAT;   // 0xa00100
const DWORD kDownloadOnce = BASS_SYNC_DOWNLOAD | BASS_SYNC_ONETIME;   // 0x80000007


WString T(const char* english) { return Translate(english); }

void ShowBox(const WString& text, UINT icon)
{
    ShowMessageBox(GetMessageBoxOwner(), text.c_str(), kCaption, MB_OK | icon);
}

const char* FileErrorText(int code)
{
    switch (code) {
    case BASS_ERROR_MEM: return "Out of memory.";
    case BASS_ERROR_FILEOPEN: return "Could not open the file.";
    case BASS_ERROR_FORMAT: return "Unsupported sample format.";
    case BASS_ERROR_NO3D: return "3D sound is not available.";
    case BASS_ERROR_FILEFORM: return "Unsupported file format.";
    case BASS_ERROR_CODEC: return "Required codec is not available.";
    default: return "Unknown error.";
    }
}

const char* UrlErrorText(int code)
{
    switch (code) {
    case BASS_ERROR_FILEOPEN: return "Could not connect to URL.";
    case BASS_ERROR_FORMAT: return "Unsupported sample format.";
    case BASS_ERROR_SSL: return "SSL/HTTPS not supported.";
    case BASS_ERROR_NONET: return "No internet connection.";
    case BASS_ERROR_TIMEOUT: return "Connection timed out.";
    case BASS_ERROR_FILEFORM: return "Unsupported stream format. Check bass_aac.dll is in lib folder.";
    case BASS_ERROR_CODEC: return "Required codec is not available.";
    default: return "Could not open stream.";
    }
}

bool g_lastOpenGivenUp = false;

// The source's rate, and the channel asked for tags and bitrate.
void TakeSource(DWORD source)
{
    PlayerState& p = g_player;
    p.sourceStream = source;
    p.infoChannel = source;
    BASS_CHANNELINFO info;
    if (BASS_ChannelGetInfo(source, &info)) p.sourceFrequency = static_cast<float>(info.freq);
    float bitrate = 0;
    p.sourceBitrate = BASS_ChannelGetAttribute(source, BASS_ATTRIB_BITRATE, &bitrate) ? static_cast<int>(bitrate) : 0;
}

// An open failed after the old streams were dropped: nothing is loaded now, and
// the title says so at once, before any message about it.
void EndFailedOpen()
{
    g_player.isLoading = false;
    UpdateWindowTitle();
    UpdateStatusBar();
}

// After a failure once the source exists: it is freed and no handle survives.
void FreeSource()
{
    PlayerState& p = g_player;
    if (p.sourceStream) BASS_StreamFree(p.sourceStream);
    p.sourceStream = 0;
    p.infoChannel = 0;
    p.metaSync = 0;
    p.sourceBitrate = 0;
    EndFailedOpen();
}

// Why the last open failed, when no box said so (a local file inside a playlist).
WString g_unsaidOpenFailure;

// "Connecting" was said ahead of the next URL open (ConnectingSaidAhead), by this many
// of them, one inside another.
bool g_connectingSaidAhead = false;
int g_connectingAheadDepth = 0;

// A chapter list handed over for the item being opened (a podcast episode's) belongs to
// that open: one that fails, or opens what reads no chapters (a live stream, a video),
// drops it, so that the next item does not play with it.
struct ExternalChaptersOfThisOpen {
    ~ExternalChaptersOfThisOpen()
    {
        if (!g_player.externalChaptersSet) return;
        g_player.externalChaptersSet = false;
        g_player.chapters.clear();
    }
};

// The played stream is in place: audio mode, the video host hidden.
void EnterAudioMode()
{
    PlayerState& p = g_player;
    p.mode = PlaybackMode::Audio;
    p.videoVisible = false;
    LeaveFullscreen(GetMainWindow());
    if (p.videoHost && IsWindowVisible(p.videoHost)) {
        ShowWindow(p.videoHost, SW_HIDE);
        ResizeMainWindow(500, 150);
    }
}

void ApplyRate(DWORD output)
{
    if (g_settings.rate != 1.0f)
        BASS_ChannelSetAttribute(output, BASS_ATTRIB_FREQ, g_settings.rate * g_player.sourceFrequency);
}

bool IsYouTubeUrl(const WString& url) { return IsYouTubePageUrl(url); }

}  // namespace

void ResizeMainWindow(int width, int height)
{
    HWND main = GetMainWindow();
    if (main) SetWindowPos(main, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Drops the streams of the current item: effects first, then the output, then a
// source the output does not own. Every handle is zeroed.
void DropStreams()
{
    PlayerState& p = g_player;
    // A stream still connecting is replaced too.
    GiveUpUrlConnection();
    if (p.outputStream) {
        if (p.endSync) BASS_ChannelRemoveSync(p.outputStream, p.endSync);
        p.endSync = 0;
        RemoveAllEffects();
        BASS_ChannelStop(p.outputStream);
        // The output is the tempo processor's: it goes with the processor, which
        // would otherwise still claim it (and free it again later).
        DestroyTempoProcessor();
        p.outputStream = 0;
    }
    if (p.sourceStream) {
        if (p.metaSync) BASS_ChannelRemoveSync(p.sourceStream, p.metaSync);
        if (p.downloadSync) BASS_ChannelRemoveSync(p.sourceStream, p.downloadSync);
        BASS_StreamFree(p.sourceStream);
        p.sourceStream = 0;
    }
    // A source owned by the output went with it, and its syncs too.
    p.metaSync = 0;
    p.downloadSync = 0;
    p.infoChannel = 0;
    p.sourceBitrate = 0;
}

WString PlayingItem()
{
    const PlayerState& p = g_player;
    if (!p.directItem.empty()) return p.directItem;
    if (p.currentIndex >= 0 && p.currentIndex < static_cast<int>(p.playlist.size()))
        return p.playlist[static_cast<size_t>(p.currentIndex)];
    return WString();
}

bool IsNetworkUrl(const WCHAR* text)
{
    if (!text) return false;
    return HasUrlScheme(text, UrlSchemes::Streams);
}

// Opens a local file and starts it at `startAt` seconds (below 0: where it was left
// last time); `paused` leaves it paused there without a sound reaching the device.
static bool OpenLocalFile(const WString& path, double startAt, bool paused);

bool OpenAndPlayFile(const WString& path)
{
    if (IsNetworkUrl(path.c_str())) return OpenAndPlayUrl(path, false);
    return OpenLocalFile(path, -1, false);
}

bool ReopenFileAt(const WString& path, double position, bool paused)
{
    if (!IsNetworkUrl(path.c_str()) && !IsVideoFile(path)) return OpenLocalFile(path, position, paused);
    if (!OpenAndPlayFile(path) || !g_player.outputStream) return false;
    if (TempoProcessor* processor = GetTempoProcessor(); processor && processor->IsActive())
        processor->SetPosition(position);
    if (paused) BASS_ChannelPause(g_player.outputStream);
    return true;
}

const WString& UnsaidOpenFailure() { return g_unsaidOpenFailure; }

bool LastOpenGivenUp() { return g_lastOpenGivenUp; }

ConnectingSaidAhead::ConnectingSaidAhead()
{
    if (g_connectingAheadDepth++ > 0) return;   // said by the one around it
    SpeakWideCStr(Translate("Connecting"), true);
    g_connectingSaidAhead = true;
}

ConnectingSaidAhead::~ConnectingSaidAhead()
{
    if (--g_connectingAheadDepth == 0) g_connectingSaidAhead = false;
}

static bool OpenLocalFile(const WString& path, double startAt, bool paused)
{
    PlayerState& p = g_player;
    ExternalChaptersOfThisOpen chaptersOfThisOpen;
    g_unsaidOpenFailure.clear();
    if (IsVideoFile(path)) return PlayVideoFile(path);
    if (HasVideoExtension(path)) {
        WString text = T("Cannot play video file:") + TEXT("\n") + FileNameFromPath(path) + TEXT("\n\n") +
                       T("The video playback engine could not be loaded. Please reinstall Quorvelline.");
        WString detail = GetMpvLoadError();
        if (!detail.empty()) text += TEXT("\n\n(Technical detail: ") + detail + TEXT(")");
        ShowBox(text, MB_ICONWARNING);
        return false;
    }

    p.isLoading = true;
    p.isLive = false;
    DropStreams();

    DWORD source;
    if (IsMediaType(ExtensionOf(path), MediaList::Midi) && g_settings.midiSincInterp) {
        source = BASS_MIDI_StreamCreateFile(FALSE, path.c_str(), 0, 0, kMidiStreamFlags, 0);
        if (source && p.soundFont) {
            BASS_MIDI_FONT font = {p.soundFont, -1, 0};
            BASS_MIDI_StreamSetFonts(source, &font, 1);
        }
    } else {
        source = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, kFileStreamFlags);
    }
    if (!source) {
        int code = BASS_ErrorGetCode();
        EndFailedOpen();
        if (p.playlist.size() <= 1)
            ShowBox(T("Cannot play file:") + TEXT("\n") + FileNameFromPath(path) + TEXT("\n\n") + T(FileErrorText(code)),
                    MB_ICONERROR);
        else
            g_unsaidOpenFailure = T("Cannot play file:") + TEXT(" ") + FileNameFromPath(path) + TEXT(" ") +
                                  T(FileErrorText(code));
        return false;
    }
    TakeSource(source);

    DWORD output = CreateTempoOutput(g_settings.tempoAlgorithm, source, p.sourceFrequency, g_settings.tempo,
                                     g_settings.pitch);
    if (!output) {
        FreeSource();
        if (p.playlist.size() <= 1) ShowBox(T("Failed to create tempo stream."), MB_ICONERROR);
        else g_unsaidOpenFailure = T("Failed to create tempo stream.");
        return false;
    }
    TempoProcessor* processor = GetTempoProcessor();
    p.outputStream = output;
    if (processor->GetType() == TempoProcessorSoundTouch) p.sourceStream = 0;   // the output frees it
    ApplyRate(output);
    ApplyEffectsToChannel();
    p.endSync = BASS_ChannelSetSync(output, BASS_SYNC_END, 0, OnStreamEndSync, nullptr);
    double position = startAt < 0 ? GetRememberedPosition(path) : startAt;
    if (position > 0) processor->SetPosition(position);
    // Started and paused under the channel's lock: the mixing thread sees it paused.
    if (paused) BASS_ChannelLock(output, TRUE);
    BASS_ChannelPlay(output, FALSE);
    if (paused) {
        BASS_ChannelPause(output);
        BASS_ChannelLock(output, FALSE);
    }
    BuildChapterList(p.infoChannel);
    EnterAudioMode();
    p.isLoading = false;
    UpdateWindowTitle();
    UpdateStatusBar();
    return true;
}

bool OpenAndPlayUrl(const WString& url, bool quiet)
{
    PlayerState& p = g_player;
    ExternalChaptersOfThisOpen chaptersOfThisOpen;
    g_unsaidOpenFailure.clear();
    g_lastOpenGivenUp = false;
    if (!HasUrlScheme(url)) {
        ShowBox(T("Only http:// and https:// URLs are supported."), MB_ICONWARNING);
        return false;
    }
    if (IsYouTubeUrl(url) && IsMpvAvailable()) {
        SetMpvAudioOnly(false);   // a stream heard without its picture may have left it off
        return PlayVideoUrl(url);
    }

    p.isLoading = true;
    DropStreams();

    // The server may take its time: the window answers meanwhile, says so, shows that
    // nothing plays yet, and Escape gives up.
    p.isConnecting = true;
    bool saidAhead = g_connectingSaidAhead;
    g_connectingSaidAhead = false;   // only this open's: one it waits beside says its own
    if (!quiet && !saidAhead) SpeakWideCStr(Translate("Connecting"), true);
    UpdateWindowTitle();
    UpdateStatusBar();
    UrlConnection connection = ConnectUrlSource(WideToUtf8(url), kUrlStreamFlags, BASS_STREAM_BLOCK);
    p.isConnecting = false;
    if (connection.givenUp) {
        g_lastOpenGivenUp = true;
        // Replaced by another open (which may own the player by now), or given up by Escape.
        if (connection.replaced) {
            if (p.isLoading) EndFailedOpen();
            return false;
        }
        EndFailedOpen();
        if (!quiet) SpeakWideCStr(Translate("Connection cancelled"), true);
        return false;
    }
    DWORD source = connection.source;
    if (!source) {
        int code = connection.error;
        EndFailedOpen();
        if (!quiet) {
            WString shown = url.size() > 100 ? url.substr(0, 100) + TEXT("...") : url;
            ShowBox(T("Cannot play URL:") + TEXT("\n") + shown + TEXT("\n\n") + T("Error: ") + T(UrlErrorText(code)) +
                        TEXT(" (") + T("code ") + WStrPrintf("%d", code) + TEXT(")"),
                    MB_ICONERROR);
        }
        return false;
    }
    TakeSource(source);
    p.metaSync = BASS_ChannelSetSync(source, BASS_SYNC_META, 0, OnStreamMetaSync, nullptr);
    KeepOpeningStreamTitle(source);

    SetTempoAlgorithm(TempoProcessorSoundTouch);   // stream URLs always use SoundTouch
    QWORD length = BASS_ChannelGetLength(source, BASS_POS_BYTE);
    p.isLive = length == 0 || length == static_cast<QWORD>(-1);

    DestroyTempoProcessor();
    TempoProcessor* processor = GetTempoProcessor();
    if (!processor) {
        FreeSource();
        if (!quiet) ShowBox(T("Failed to create tempo processor."), MB_ICONERROR);
        return false;
    }
    if (!p.isLive) processor->SetTempo(g_settings.tempo);
    processor->SetPitch(g_settings.pitch);
    DWORD output = processor->Create(source, p.sourceFrequency);
    if (!output) {
        FreeSource();
        if (!quiet) ShowBox(T("Failed to create tempo stream for URL."), MB_ICONERROR);
        return false;
    }
    p.outputStream = output;
    if (processor->GetType() == TempoProcessorSoundTouch) p.sourceStream = 0;
    if (!p.isLive) ApplyRate(output);
    BASS_ChannelSetAttribute(output, BASS_ATTRIB_BUFFER, 1.0f);
    ApplyEffectsToChannel();
    p.endSync = BASS_ChannelSetSync(output, BASS_SYNC_END, 0, OnStreamEndSync, nullptr);
    if (!p.isLive && p.infoChannel) {
        BuildChapterList(p.infoChannel);
        p.downloadSync = BASS_ChannelSetSync(p.infoChannel, kDownloadOnce, 0, OnStreamDownloadComplete, nullptr);
    }
    BASS_ChannelPlay(output, FALSE);
    EnterAudioMode();
    p.isLoading = false;
    UpdateWindowTitle();
    UpdateStatusBar();
    return true;
}

static bool PlayVideo(const WString& target, bool isUrl)
{
    PlayerState& p = g_player;
    p.isLoading = true;
    DropStreams();
    DestroyTempoProcessor();
    if (!IsMpvCreated() && !InitMpv(p.videoHost)) {
        Speak(TranslateUtf8("Failed to initialize video engine"), true);
        EndFailedOpen();
        return false;
    }
    if (p.videoHost) ShowWindow(p.videoHost, SW_SHOW);
    RECT r;
    HWND main = GetMainWindow();
    if (main && GetWindowRect(main, &r) && (r.right - r.left < 640 || r.bottom - r.top < 400))
        ResizeMainWindow(854, 530);
    if (!(isUrl ? LoadMpvUrl(target) : LoadMpvFile(target))) {
        Speak(TranslateUtf8(isUrl ? "Failed to load video URL" : "Failed to load video"), true);
        EndFailedOpen();
        return false;
    }
    SetMpvVolume(g_settings.volume);
    SetMpvMute(p.muted);
    p.mode = PlaybackMode::Video;
    p.videoVisible = true;
    p.isLive = false;
    p.isLoading = false;
    UpdateWindowTitle();
    UpdateStatusBar();
    return true;
}

bool PlayVideoFile(const WString& path)
{
    SetMpvAudioOnly(false);   // a stream heard without its picture may have left it off
    return PlayVideo(path, false);
}
bool PlayVideoUrl(const WString& url) { return PlayVideo(url, true); }

// The end is handed to the window's thread with the stream it is about: by the
// time it arrives the user may have moved on to another item.
void CALLBACK OnStreamEndSync(DWORD, DWORD channel, DWORD, void*)
{
    PostMessageW(GetMainWindow(), WM_APP_STREAM_ENDED, channel, 0);
}

namespace {

DWORD g_endBehindKeys;   // the stream whose end waits for the keys typed before it

void CALLBACK EndBehindKeys(HWND window, UINT, UINT_PTR id, DWORD)
{
    KillTimer(window, id);
    DWORD stream = g_endBehindKeys;
    g_endBehindKeys = 0;
    OnStreamEnded(stream);
}

}  // namespace

void OnStreamEnded(DWORD stream)
{
    if (!stream || stream != g_player.outputStream) return;
    // The end is a posted message, and those are taken before the keys already typed: a
    // Next pressed as the item ended would move on again after the end's own move. The
    // end waits for a timer, which comes only once no key is left before it, and is
    // dropped there if a key has moved on meanwhile.
    if (HIWORD(GetQueueStatus(QS_KEY))) {
        g_endBehindKeys = stream;
        SetTimer(GetMainWindow(), TIMER_STREAM_END, USER_TIMER_MINIMUM, EndBehindKeys);
        return;
    }
    // Without auto-advance and repeat the next item is only loaded, left paused.
    LPARAM loadOnly = (!g_settings.autoAdvance && g_settings.repeatMode == REPEAT_OFF) ? 1 : 0;
    // Through the command dispatch, as Next from any other source.
    SendMessageW(GetMainWindow(), WM_COMMAND, IDM_NEXT_TRACK, loadOnly);
}

void CALLBACK OnStreamMetaSync(DWORD, DWORD, DWORD, void*)
{
    PostMessageW(GetMainWindow(), WM_APP_STREAM_META, 0, 0);
}

// The chapter list belongs to the window's thread: the rebuild is handed over there.
void CALLBACK OnStreamDownloadComplete(DWORD, DWORD channel, DWORD, void*)
{
    PostMessageW(GetMainWindow(), WM_APP_STREAM_DOWNLOADED, channel, 0);
}

void OnStreamDownloaded(DWORD channel)
{
    // A message about an item that has since been replaced is ignored.
    if (channel && channel == g_player.infoChannel && g_player.chapters.empty()) BuildChapterList(g_player.infoChannel);
}

int GetCurrentBitrate()
{
    const PlayerState& p = g_player;
    float value = 0;
    if (p.infoChannel && BASS_ChannelGetAttribute(p.infoChannel, BASS_ATTRIB_BITRATE, &value) && value > 0)
        return static_cast<int>(value);
    if (p.sourceBitrate > 0) return p.sourceBitrate;
    if (p.infoChannel) {
        int icy = GetIcyBitrate(p.infoChannel);
        if (icy > 0) return icy;
    }
    return 0;
}

double GetPlaybackPosition()
{
    if (g_player.mode == PlaybackMode::Video) return GetMpvTimePos();
    if (!g_player.outputStream) return 0.0;
    TempoProcessor* processor = GetTempoProcessor();
    return processor && processor->IsActive() ? processor->GetPosition() : 0.0;
}

// The title a radio connection opens with raises no change (it came before the sync
// existed): it is the connection's first song and goes to the song history as the
// later ones do.
void KeepOpeningStreamTitle(DWORD channel)
{
    std::string title = GetStreamTitle(channel);
    if (!title.empty()) AddSongToHistory(Utf8ToWide(title));
}

// A radio stream's new title goes to the song history and, when asked for, is spoken.
void OnStreamTitleChanged()
{
    DWORD channel = g_player.sourceStream ? g_player.sourceStream : g_player.outputStream;
    std::string title = GetStreamTitle(channel);
    if (title.empty()) return;
    WString wide = Utf8ToWide(title);
    AddSongToHistory(wide);
    if (g_settings.speakTrackChange) SpeakWide(wide, true);
}
