// The player's run-time state g_player, opening files and streams, and the
// synchronisation callbacks of the audio library.
#pragma once
#include "base/text.h"
#include "base/relaxed_atomic.h"
#include <functional>
#include <vector>

// What drives output. Every transport, seek, volume, mute and position operation
// tests for Video first.
enum class PlaybackMode : int { None = 0, Audio = 1, Video = 2 };

struct Chapter {
    double startSeconds = 0;   // from the start of the item
    WString title;             // may be empty
};

struct PlayerState {
    PlaybackMode mode = PlaybackMode::None;
    bool videoVisible = false;   // the video host window is shown
    RelaxedAtomic<bool> muted = false;   // read by the volume DSP on the mixing thread
    HWND videoHost = nullptr;    // child window that hosts video
    DWORD sourceStream = 0;      // decoding stream; 0 when none or when the output owns it
    DWORD outputStream = 0;      // the played stream (the tempo processor's output)
    DWORD infoChannel = 0;       // asked for tags, bitrate and headers; kept when sourceStream is cleared
    DWORD endSync = 0;           // END on the output
    DWORD metaSync = 0;          // META on the source (URLs)
    DWORD downloadSync = 0;      // DOWNLOAD on the source (URLs)
    bool isLive = false;         // the current URL stream has no length
    bool isLoading = false;      // an open is in progress
    bool isConnecting = false;   // an open waits for a stream's server (the window answers meanwhile)
    bool isSwitchingItem = false;
    int sourceBitrate = 0;       // kbps read at open, 0 when unavailable
    bool isRecording = false;
    DWORD encoder = 0;
    std::vector<Chapter> chapters;
    std::vector<WString> playlist;   // paths and URLs
    std::vector<WString> loadedPlugins;
    std::vector<WString> failedPlugins;
    DWORD soundFont = 0;
    bool externalChaptersSet = false;
    float sourceFrequency = 44100.0f;   // sample rate of the source at open
    int currentIndex = -1;
    int deviceIndex = -1;               // output device, -1 = the default device
    // What plays when it is no playlist entry (a YouTube result, its cached file or its
    // watch link) and the title it was offered under; empty while an entry plays.
    WString directItem;
    WString directTitle;
    // How Play after Stop starts `directItem` again when it is no file or address to
    // open as it stands (a stream heard without its picture while it is cached); empty:
    // it is opened as an entry would be.
    std::function<bool()> replayDirect;
};

extern PlayerState g_player;

// The item that plays, or last played: `directItem`, else the current playlist entry;
// empty when there is none. Positions, bookmarks, titles and the information keys name it.
WString PlayingItem();

// True when the text starts with "http://", "https://" or "ftp://", letter case ignored.
bool IsNetworkUrl(const WCHAR* text);
// Opens and starts any playlist item: a local file, a MIDI file, a video file or a URL.
bool OpenAndPlayFile(const WString& path);
// Why the last open failed, as one line, when no box said it (a local file that fails
// inside a playlist goes on to the next item without one); empty otherwise.
const WString& UnsaidOpenFailure();
// Opens the item again at `position` seconds, playing or paused (a device switch): a
// local file starts there, without first sounding its beginning.
bool ReopenFileAt(const WString& path, double position, bool paused);
// Frees the current item's streams (effects, syncs, the output with the tempo
// processor that made it, then a source the output does not own) and zeroes
// every handle.
void DropStreams();
// Sets the main window's outer size, leaving its position.
void ResizeMainWindow(int width, int height);
// Opens and starts a stream URL; quiet suppresses the failure message boxes.
bool OpenAndPlayUrl(const WString& url, bool quiet);
// The last URL open was given up (Escape, or another open replaced it) rather than failed.
bool LastOpenGivenUp();
// While it lives: "Connecting" is said once, as the open of a URL says it, for a wait
// that comes before the open (a station's link looked at first), and neither one made
// inside it nor the first URL open meanwhile says it again.
class ConnectingSaidAhead {
public:
    ConnectingSaidAhead();
    ~ConnectingSaidAhead();
    ConnectingSaidAhead(const ConnectingSaidAhead&) = delete;
    ConnectingSaidAhead& operator=(const ConnectingSaidAhead&) = delete;
};
bool PlayVideoFile(const WString& path);
bool PlayVideoUrl(const WString& url);

// Sync callbacks, called on a library thread; they only post to the main window
// and read no player state or settings.
void CALLBACK OnStreamEndSync(DWORD sync, DWORD channel, DWORD data, void* user);
void CALLBACK OnStreamMetaSync(DWORD sync, DWORD channel, DWORD data, void* user);
void CALLBACK OnStreamDownloadComplete(DWORD sync, DWORD channel, DWORD data, void* user);
// On the window's thread, for the message the download callback posts (wParam:
// the channel): reads the chapters of a file whose download has finished.
void OnStreamDownloaded(DWORD channel);
// On the window's thread, for the message the end callback posts (wParam: the
// output stream that ended): moves on to the next item, as the repeat and
// auto-advance settings say at that moment, unless that stream has already been
// replaced (Next, Previous or another open came first).
void OnStreamEnded(DWORD stream);

int GetCurrentBitrate();        // kbps, 0 when unknown
double GetPlaybackPosition();   // seconds

void OnStreamTitleChanged();
// The title a radio connection opened with, into the song history.
void KeepOpeningStreamTitle(DWORD channel);
