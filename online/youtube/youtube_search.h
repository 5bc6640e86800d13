// YouTube searches (the Data API when a key is set, else yt-dlp), playlists, pasted
// links, and further pages of a search, with the result state the dialog shows.
#pragma once
#include "online/youtube/youtube_results.h"
#include "online/youtube/ytdlp_runner.h"
#include <atomic>
#include <vector>

// The result state, owned by the window's thread.
struct YouTubeSearchState {
    std::vector<YouTubeResult> results;
    WString nextPageToken;   // "" none; "ytdlp" a larger yt-dlp search; else a Data API token
    WString lastQuery;
    WString playlistId;
    bool playlistMode = false;
    int ytdlpFetchedCount = 0;
    int generation = 0;      // counts the user's searches and listings
};
YouTubeSearchState& YouTubeState();
std::atomic<bool>& YouTubeLoadMoreBusy();

// One page of a search, from copies of everything it needs, so that it can run on a
// worker while the window's thread keeps the state.
struct SearchPageRequest {
    WString query;
    WString pageToken;
    WString apiKey;
    std::vector<WString> knownIds;   // the ids already shown (for a "ytdlp" page)
    int fetchedCount = 0;
    int generation = 0;
    DWORD silenceMs = kYtdlpSilenceMs;   // the yt-dlp run's limit on silence
};
struct SearchPage {
    std::vector<YouTubeResult> results;
    WString nextPageToken;
    int fetchedCount = 0;
};
bool SearchYouTubePage(const SearchPageRequest& request, SearchPage& page);
SearchPageRequest MakeSearchRequest(const WString& pageToken);   // from the state, on the window's thread

// On the window's thread: one page into `results` and `nextPageToken` (both emptied
// first), updating the fetched count of the state.
bool YouTubeSearch(const WString& query, std::vector<YouTubeResult>& results, WString& nextPageToken,
                   const WString& pageToken);
bool YouTubeApiSearch(const WString& query, const WString& apiKey, std::vector<YouTubeResult>& results,
                      WString& nextPageToken, const WString& pageToken);
bool YtdlpSearch(const WString& query, std::vector<YouTubeResult>& results, int count,
                 DWORD silenceMs = kYtdlpSilenceMs);
bool YtdlpListPlaylist(const WString& playlistId, std::vector<YouTubeResult>& results, WString& nextPageToken);

bool ParseYouTubeUrl(const WString& text, WString& id, bool& isPlaylist, bool& isChannel);
WString UrlEncode(const WString& text);
WString HttpGetYouTubeApiText(const WString& url);

// Load More: the button (synchronous) and the background form started from the list.
void YouTubeLoadMore(HWND dialog);
void StartLoadMoreThread(HWND dialog, int selectedIndex);
// The dialog's handler for the background result (frees the job).
struct LoadMoreJob;
void DeliverLoadMore(HWND dialog, LoadMoreJob* job);
