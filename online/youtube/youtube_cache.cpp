// The audio cache and the playback of a result: video mode, cached file, stream while
// caching, plain download; the workers, the hand-over, clearing and the reset.
#include "online/youtube/youtube_cache.h"
#include "online/youtube/youtube.h"
#include "online/youtube/youtube_search.h"
#include "online/youtube/ytdlp_runner.h"
#include "online/request_wait.h"
#include "base/l10n.h"
#include "base/window_link.h"
#include "base/media_types.h"
#include "base/messages.h"
#include "playback/playback_state.h"
#include "base/speech_queue.h"
#include "playback/transport.h"
#include "playback/video/video.h"
#include "playback/video/video_commands.h"
#include "platform/audio/core/bass.h"
#include <shlobj.h>
#include <atomic>
#include <functional>
#include <memory>
#include <set>

namespace {

bool g_videoMode = false;
WString g_streamedVideoId;
std::atomic<bool> g_streamedCachePending{false};

// Ids whose cache download (or refresh) is running, so two runs never write one file.
CRITICAL_SECTION* ClaimLock()
{
    static CRITICAL_SECTION lock;
    static bool ready = (InitializeCriticalSection(&lock), true);
    (void)ready;
    return &lock;
}
CONDITION_VARIABLE g_claimDone = CONDITION_VARIABLE_INIT;
std::set<WString>& Claimed()
{
    static std::set<WString> claimed;
    return claimed;
}

// Takes `key` when no one holds it.
bool Claim(const WString& key)
{
    EnterCriticalSection(ClaimLock());
    bool taken = Claimed().insert(key).second;
    LeaveCriticalSection(ClaimLock());
    return taken;
}

// Returns once no one holds `key`, or soon after `cancelled` is set.
void WaitTillFree(const WString& key, const std::atomic<bool>& cancelled)
{
    EnterCriticalSection(ClaimLock());
    while (Claimed().count(key) && !cancelled) SleepConditionVariableCS(&g_claimDone, ClaimLock(), 100);
    LeaveCriticalSection(ClaimLock());
}

// Takes `key`, waiting for another holder (a run ends, as every run does, once its
// output closes or it falls silent) the way every long wait of the window's thread
// waits: the window answers meanwhile, and Escape gives the wait up (false).
bool ClaimOnceFree(const WString& key)
{
    while (!Claim(key))
        if (!RunWithoutBlockingWindow([key](const std::atomic<bool>& cancelled) { WaitTillFree(key, cancelled); }))
            return false;
    return true;
}
void Release(const WString& key)
{
    EnterCriticalSection(ClaimLock());
    Claimed().erase(key);
    LeaveCriticalSection(ClaimLock());
    WakeAllConditionVariable(&g_claimDone);
}


bool FileExists(const WString& path)
{
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

WString CacheBasePath(const WString& id) { return GetYouTubeCacheFolder() + TEXT("\\yt-") + id; }

void Say(const char* english) { SpeakWideCStr(Translate(english), true); }

// Calls `each` for every file named yt-*.* in `folder`.
template <typename F>
void ForEachYtFile(const WString& folder, F each)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + TEXT("\\yt-*.*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) each(folder + TEXT("\\") + found.cFileName, found);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

DWORD WINAPI CacheDownloadThread(void* param)
{
    std::unique_ptr<WString> heap(static_cast<WString*>(param));
    WString id = *heap;
    heap.reset();
    WString path;
    if (DownloadToCache(id, path)) {
        WString* copy = new WString(id);
        if (!PostMessageW(GetMainWindow(), WM_APP_YOUTUBE_CACHE_READY, 0, reinterpret_cast<LPARAM>(copy))) delete copy;
    }
    return 0;
}

DWORD WINAPI CacheRefreshThread(void* param)
{
    std::unique_ptr<WString> heap(static_cast<WString*>(param));
    WString id = *heap;
    heap.reset();
    WString key = TEXT("refresh:") + id;
    if (!Claim(key)) return 0;   // a refresh of this id is already running
    if (IsYtdlpAvailable()) RunYtdlp(YtdlpRefreshArguments(GetYouTubeCacheFolder(), id));
    Release(key);
    return 0;
}

// Whether the audio engine opens the cached file. One it refuses (cut short, damaged,
// not audio) is no cache: it goes, with its marker, and the next fetch writes it anew.
bool KeepIfItOpens(const WString& id, const WString& path)
{
    if (DWORD probe = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE)) {
        BASS_StreamFree(probe);
        return true;
    }
    DeleteFileW(path.c_str());
    DeleteFileW(CacheMarkerPath(id).c_str());
    return false;
}

void StartWorker(LPTHREAD_START_ROUTINE routine, const WString& id)
{
    WString* copy = new WString(id);
    HANDLE thread = CreateThread(nullptr, 0, routine, copy, 0, nullptr);
    if (thread) CloseHandle(thread);
    else delete copy;
}

}  // namespace

WString GetYouTubeCacheFolder()
{
    WCHAR local[MAX_PATH] = {0};
    SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local);
    WString folder = WString(local) + TEXT("\\Quorvelline");
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += TEXT("\\YouTubeCache");
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

WString FindCachedAudio(const WString& id)
{
    WString base = CacheBasePath(id);
    for (const WString& ext : MediaTypes(MediaList::YouTubeAudio))
        if (FileExists(base + ext)) return base + ext;
    return WString();
}

WString CacheMarkerPath(const WString& id) { return CacheBasePath(id) + TEXT(".v2"); }

void WriteCacheMarker(const WString& id)
{
    HANDLE h = CreateFileW(CacheMarkerPath(id).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

void ApplyCacheRefresh(const WString& id)
{
    WString base = CacheBasePath(id);
    for (const WString& ext : MediaTypes(MediaList::YouTubeRefresh)) {
        WString refresh = base + TEXT(".refresh") + ext;
        if (!FileExists(refresh)) continue;
        WString target = base + ext;
        WString cached = FindCachedAudio(id);
        if (!cached.empty() && cached != target) DeleteFileW(cached.c_str());
        DeleteFileW(target.c_str());
        if (MoveFileW(refresh.c_str(), target.c_str())) WriteCacheMarker(id);
        return;
    }
}

void StartCacheRefresh(const WString& id)
{
    if (FileExists(CacheMarkerPath(id))) return;
    WString base = CacheBasePath(id);
    for (const WString& ext : MediaTypes(MediaList::YouTubeRefresh))
        if (FileExists(base + TEXT(".refresh") + ext)) return;
    StartWorker(CacheRefreshThread, id);
}

bool DownloadToCache(const WString& videoId, WString& path, DWORD silenceMs)
{
    path.clear();
    WString id = StripShellChars(videoId);
    if (!IsSafeYouTubeId(id)) return false;
    path = FindCachedAudio(id);
    if (!path.empty()) return true;
    if (!IsYtdlpAvailable()) return false;
    // Another run may be writing this id's file: wait for it and take what it wrote.
    if (!ClaimOnceFree(id)) return false;
    path = FindCachedAudio(id);
    if (path.empty()) {
        RunYtdlp(YtdlpCacheArguments(GetYouTubeCacheFolder(), id), silenceMs);
        path = FindCachedAudio(id);
        if (!path.empty()) WriteCacheMarker(id);
    }
    Release(id);
    return !path.empty();
}

namespace {

// The title a result was listed under, for the information keys while it plays.
WString ListedTitle(const WString& id)
{
    for (const YouTubeResult& r : YouTubeState().results)
        if (r.videoId == id) return r.title;
    return WString();
}

// What plays now is the video, not the playlist entry: the entry's position is kept
// under the entry before it is let go.
void LeaveEntryFor()
{
    SaveCurrentItemPosition();
    g_player.directItem.clear();
    g_player.directTitle.clear();
    g_player.replayDirect = nullptr;
}

// `item` plays for the result `id`. Its title is the one it was listed under, or the
// one it had while it played before (the list may have been emptied since).
void PlayingDirectly(const WString& item, const WString& id, std::function<bool()> replay = nullptr)
{
    WString listed = ListedTitle(id);
    bool sameVideo = !g_player.directItem.empty() && !g_streamedVideoId.empty() && id == g_streamedVideoId;
    if (!listed.empty() || !sameVideo) g_player.directTitle = listed;
    g_player.directItem = item;
    g_player.replayDirect = std::move(replay);
    UpdateWindowTitle();
}

bool ReplayStreamed(const WString& id);

// The sound of the watch link through the video engine, without the picture, while a
// worker caches the audio; false when the engine would not take the link.
bool StreamWhileCaching(const WString& id)
{
    // The watch URL goes to the video engine itself, whatever host serves it.
    InitMpv(g_player.videoHost);
    SetMpvAudioOnly(true);
    if (!PlayVideoUrl(BuildWatchUrl(id))) {
        SetMpvAudioOnly(false);
        return false;
    }
    if (g_player.videoHost && IsWindowVisible(g_player.videoHost)) {
        LeaveFullscreen(GetMainWindow());
        ShowWindow(g_player.videoHost, SW_HIDE);
        ResizeMainWindow(500, 150);
        g_player.videoVisible = false;
    }
    PlayingDirectly(BuildWatchUrl(id), id, [id] { return ReplayStreamed(id); });
    g_streamedVideoId = id;
    g_streamedCachePending.exchange(true);
    StartWorker(CacheDownloadThread, id);
    return true;
}

// Play after Stop of a stream heard while its audio was cached: the cached audio from
// its beginning once it is there (the hand-over has nothing left to do), else the
// stream again.
bool ReplayStreamed(const WString& id)
{
    WString path = FindCachedAudio(id);
    if (!path.empty() && KeepIfItOpens(id, path) && ReopenFileAt(path, 0.0, false)) {
        g_streamedCachePending.exchange(false);
        PlayingDirectly(path, id);
        return true;
    }
    return IsMpvAvailable() && StreamWhileCaching(id);
}

// What played when a result was asked for. When the result does not play and nothing
// else was opened meanwhile (its download given up, or refused), that plays on and is
// still what the keys name, its stream still handed over to its audio once cached.
struct WhatPlayed {
    WString item = g_player.directItem, title = g_player.directTitle;
    std::function<bool()> replay = g_player.replayDirect;
    DWORD output = g_player.outputStream;
    PlaybackMode mode = g_player.mode;
    bool pending;

    explicit WhatPlayed(bool wasPending) : pending(wasPending) {}
    bool Failed() const
    {
        if (g_player.directItem.empty() && g_player.outputStream == output && g_player.mode == mode) {
            g_player.directItem = item;
            g_player.directTitle = title;
            g_player.replayDirect = replay;
            if (pending) g_streamedCachePending.exchange(true);
        }
        Say("Failed to play this video");
        return false;
    }
};

}  // namespace

bool PlayYouTubeVideo(const WString& videoId)
{
    CleanLegacyTempFolder();
    WhatPlayed before(g_streamedCachePending.exchange(false));
    WString id = StripShellChars(videoId);
    if (!IsSafeYouTubeId(id)) return before.Failed();
    LeaveEntryFor();
    if (g_videoMode) {
        if (OpenAndPlayUrl(BuildWatchUrl(id), true)) {
            PlayingDirectly(BuildWatchUrl(id), id);
            Say("Playing video");
            return true;
        }
        Say("Failed to load video");
        return false;
    }
    if (!FindCachedAudio(id).empty()) {
        ApplyCacheRefresh(id);
        WString path;
        if (DownloadToCache(id, path) && KeepIfItOpens(id, path) && OpenAndPlayFile(path)) {
            PlayingDirectly(path, id);
            Say("Playing from cache");
            if (g_player.chapters.empty()) StartCacheRefresh(id);
            else WriteCacheMarker(id);
            return true;
        }
    }
    if (IsMpvAvailable() && StreamWhileCaching(id)) {
        Say("Streaming, effects will activate shortly");
        return true;
    }
    Say("Downloading audio");
    WString path;
    if (DownloadToCache(id, path)) {
        if (OpenAndPlayFile(path)) {
            PlayingDirectly(path, id);
            Say("Playing");
            return true;
        }
        KeepIfItOpens(id, path);   // refused, as said: fetched again next time
    }
    return before.Failed();
}

bool CacheReadyApplies(bool pending, const WString& streamedId, const WString& id, PlaybackMode mode)
{
    return pending && id == streamedId && mode == PlaybackMode::Video;
}

void OnYouTubeCacheReady(const WString& videoId)
{
    // The user may have opened something else since the stream started: that stays.
    if (!CacheReadyApplies(g_streamedCachePending.load(), g_streamedVideoId, videoId, g_player.mode)) return;
    if (!g_streamedCachePending.exchange(false)) return;
    WString path;
    if (!DownloadToCache(videoId, path)) return;
    // A fetched file the engine refuses is dropped, and the stream plays on.
    if (!KeepIfItOpens(StripShellChars(videoId), path)) return;
    double position = GetPlaybackPosition();
    StopMpv();
    SetMpvAudioOnly(false);
    LeaveFullscreen(GetMainWindow());
    if (g_player.videoHost) ShowWindow(g_player.videoHost, SW_HIDE);
    g_player.videoVisible = false;
    // The cached file starts where the stream was, without first sounding its beginning.
    if (ReopenFileAt(path, position > 1.0 ? position : -1.0, false)) {
        PlayingDirectly(path, videoId);
        Say("Effects activated");
    }
}

void CleanLegacyTempFolder()
{
    WCHAR temp[MAX_PATH] = {0};
    if (!GetTempPathW(MAX_PATH, temp)) return;
    WString folder = WString(temp) + TEXT("Quorvelline");
    bool any = false;
    ForEachYtFile(folder, [&](const WString& path, const WIN32_FIND_DATAW&) {
        any = true;
        DeleteFileW(path.c_str());
    });
    if (any) RemoveDirectoryW(folder.c_str());
}

unsigned long long GetYouTubeCacheSize()
{
    unsigned long long total = 0;
    ForEachYtFile(GetYouTubeCacheFolder(), [&](const WString&, const WIN32_FIND_DATAW& f) {
        total += (static_cast<unsigned long long>(f.nFileSizeHigh) << 32) | f.nFileSizeLow;
    });
    return total;
}

int ClearYouTubeCache()
{
    int removed = 0;
    ForEachYtFile(GetYouTubeCacheFolder(), [&](const WString& path, const WIN32_FIND_DATAW&) {
        if (DeleteFileW(path.c_str())) ++removed;
    });
    return removed;
}

void ResetYouTubeState()
{
    CleanLegacyTempFolder();
    YouTubeSearchState& s = YouTubeState();
    s.results.clear();
    s.nextPageToken.clear();
    s.lastQuery.clear();
    s.playlistId.clear();
}

void SetYouTubeVideoMode(bool video) { g_videoMode = video; }
bool GetYouTubeVideoMode() { return g_videoMode; }
