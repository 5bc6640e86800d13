// Searches through the Data API or yt-dlp, playlist listings, pasted links and load-more.
#include "online/youtube/youtube_search.h"
#include "online/youtube/ytdlp_runner.h"
#include "online/youtube/youtube_dialog.h"
#include "online/endpoints.h"
#include "online/radio/radio_http.h"
#include "base/l10n.h"
#include "base/messages.h"
#include "base/settings.h"
#include "base/speech_queue.h"
#include "resources/resource.h"
#include <set>

namespace {
// Shared by the dialog, the searches and load-more. Only the UI thread reads or writes it.
YouTubeSearchState g_state;
// Set while a load-more runs, in the foreground or in the background. Whichever code finishes that
// load clears it.
std::atomic<bool> g_loadMoreBusy{false};

void Trace(const WString& text) { OutputDebugStringW(text.c_str()); }
void Trace(const char* text) { OutputDebugStringW(Utf8ToWide(text).c_str()); }
}  // namespace

YouTubeSearchState& YouTubeState() { return g_state; }
std::atomic<bool>& YouTubeLoadMoreBusy() { return g_loadMoreBusy; }

// Created by StartLoadMoreThread and filled by LoadMoreThread. The posted message hands it to
// DeliverLoadMore, which deletes it; if the post fails, the thread deletes it.
struct LoadMoreJob {
    HWND dialog = nullptr;
    // The row to select again after the list is refilled.
    int selectedIndex = -1;
    SearchPageRequest request;
    SearchPage page;
};

// Percent-encodes the UTF-8 bytes and keeps unreserved characters as they are. For example, a
// space becomes %20 and "é" becomes %C3%A9.
WString UrlEncode(const WString& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string bytes = WideToUtf8(text);
    WString out;
    for (unsigned char c : bytes) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<WCHAR>(c);
        } else {
            out += '%';
            out += static_cast<WCHAR>(kHex[c >> 4]);
            out += static_cast<WCHAR>(kHex[c & 15]);
        }
    }
    return out;
}

WString HttpGetYouTubeApiText(const WString& url)
{
    // The request carries the API key: it is fetched without writing the cache and
    // neither the URL nor the answer is logged.
    return HttpGetText(url);
}

bool YouTubeApiSearch(const WString& query, const WString& apiKey, std::vector<YouTubeResult>& results,
                      WString& nextPageToken, const WString& pageToken)
{
    // With no key this returns false, so SearchYouTubePage falls back to yt-dlp.
    if (apiKey.empty()) return false;
    WString path = TEXT("/youtube/v3/search?part=snippet&type=video&maxResults=25&q=") + UrlEncode(query) +
                   TEXT("&key=") + UrlEncode(apiKey);
    if (!pageToken.empty()) path += TEXT("&pageToken=") + UrlEncode(pageToken);
    WString body = HttpGetYouTubeApiText(EndpointUrl(Endpoint::YouTubeApi, path));
    if (body.empty()) return false;
    return ReadYouTubeApiAnswer(body, results, nextPageToken);
}

bool YtdlpSearch(const WString& query, std::vector<YouTubeResult>& results, int count, DWORD silenceMs)
{
    WString arguments = YtdlpSearchArguments(query, count);
    Trace(TEXT("[YT] Running: ") + GetYtdlpPath() + TEXT(" ") + arguments + TEXT("\n"));
    WString output = RunYtdlp(arguments, silenceMs);
    Trace(StrPrintf("[YT] Output length: %zu\n", output.size()).c_str());
    // Short output, which is usually an error message, is written to the trace in full.
    if (output.size() < 500) Trace(TEXT("[YT] Output: ") + output + TEXT("\n"));
    if (output.empty()) return false;
    ReadYouTubeResultLines(output, results);
    return !results.empty();
}

bool SearchYouTubePage(const SearchPageRequest& request, SearchPage& page)
{
    page = SearchPage();
    page.fetchedCount = request.fetchedCount;
    DWORD limit = request.silenceMs;
    Trace("[YT] YouTubeSearch called\n");
    Trace(request.apiKey.empty() ? "[YT] HasApiKey: no\n" : "[YT] HasApiKey: yes\n");
    bool ytdlp = IsYtdlpAvailable();
    Trace(ytdlp ? "[YT] IsYtdlpAvailable: yes\n" : "[YT] IsYtdlpAvailable: no\n");
    // "ytdlp" marks yt-dlp paging. Any other non-empty token is a Data API page token.
    bool apiToken = !request.pageToken.empty() && request.pageToken != TEXT("ytdlp");
    // The API is tried for a first page or an API page. If it fails, its partial results are
    // cleared before yt-dlp is tried.
    if (!request.apiKey.empty() && (request.pageToken.empty() || apiToken)) {
        if (YouTubeApiSearch(request.query, request.apiKey, page.results, page.nextPageToken, request.pageToken)) {
            Trace("[YT] API search succeeded\n");
            return true;
        }
        page.results.clear();
        page.nextPageToken.clear();
    }
    // A failed API next page does not switch to yt-dlp, because yt-dlp cannot continue from an API
    // token.
    if (!ytdlp || apiToken) {
        Trace("[YT] No search method available\n");
        return false;
    }
    Trace("[YT] Trying yt-dlp search\n");
    if (request.pageToken.empty()) {
        page.fetchedCount = 0;
        if (!YtdlpSearch(request.query, page.results, 50, limit)) return false;
        page.fetchedCount = static_cast<int>(page.results.size());
        // Asking for 50 and getting a full 50 means more may exist, so a "ytdlp" token is set.
        if (page.fetchedCount >= 50) page.nextPageToken = TEXT("ytdlp");
        return true;
    }
    // yt-dlp always starts from the first result, so it asks for everything so far plus 50 and
    // drops ids that are already listed. After 50 rows it asks for 100 and keeps about the last
    // 50. The set also drops duplicates inside the new batch.
    int count = request.fetchedCount + 50;
    std::vector<YouTubeResult> found;
    if (!YtdlpSearch(request.query, found, count, limit)) return false;
    std::set<WString> known(request.knownIds.begin(), request.knownIds.end());
    for (const YouTubeResult& r : found)
        if (known.insert(r.videoId).second) page.results.push_back(r);
    page.fetchedCount = count;
    // A page that adds nothing new leaves no token, which ends paging.
    if (!page.results.empty()) page.nextPageToken = TEXT("ytdlp");
    return true;
}

// Copies everything the search needs, so the background thread reads this request rather than
// g_state.
SearchPageRequest MakeSearchRequest(const WString& pageToken)
{
    SearchPageRequest request;
    request.query = g_state.lastQuery;
    request.pageToken = pageToken;
    request.apiKey = g_settings.youTubeApiKey;
    for (const YouTubeResult& r : g_state.results) request.knownIds.push_back(r.videoId);
    request.fetchedCount = g_state.ytdlpFetchedCount;
    // The generation is captured so that DeliverLoadMore can tell whether the user has searched
    // again since.
    request.generation = g_state.generation;
    return request;
}

bool YouTubeSearch(const WString& query, std::vector<YouTubeResult>& results, WString& nextPageToken,
                   const WString& pageTokenIn)
{
    const WString pageToken = pageTokenIn;   // may be the caller's nextPageToken, emptied below
    results.clear();
    nextPageToken.clear();
    // knownIds come from the current results. YouTubeSearchOrOpen empties those first, so a first
    // search has none.
    SearchPageRequest request = MakeSearchRequest(pageToken);
    request.query = query;
    SearchPage page;
    bool ok = SearchYouTubePage(request, page);
    // The fetched count is stored even when the search fails.
    g_state.ytdlpFetchedCount = page.fetchedCount;
    results = page.results;
    nextPageToken = page.nextPageToken;
    return ok;
}

bool YtdlpListPlaylist(const WString& playlistId, std::vector<YouTubeResult>& results, WString& nextPageToken)
{
    results.clear();
    nextPageToken.clear();
    if (!IsYtdlpAvailable()) return false;
    if (!IsSafeYouTubeId(StripShellChars(playlistId))) return false;
    WString output = RunYtdlp(YtdlpPlaylistArguments(playlistId));
    if (output.empty()) return false;
    ReadYouTubeResultLines(output, results);
    return !results.empty();
}

namespace {

// The text after `marker` up to the first of `stops` (or the end).
WString TextAfter(const WString& text, size_t at, const WCHAR* stops)
{
    size_t end = text.find_first_of(stops, at);
    return text.substr(at, end == WString::npos ? WString::npos : end - at);
}

}  // namespace

bool ParseYouTubeUrl(const WString& text, WString& id, bool& isPlaylist, bool& isChannel)
{
    id.clear();
    isPlaylist = isChannel = false;
    size_t at;
    // The checks run in order, so "list=" wins. A link like "watch?v=A&list=B" opens playlist B,
    // not video A.
    if ((at = text.find(TEXT("list="))) != WString::npos) {
        id = TextAfter(text, at + 5, TEXT("&# "));
        isPlaylist = true;
    } else if (text.find(TEXT("/channel/")) != WString::npos || text.find(TEXT("/@")) != WString::npos) {
        isChannel = true;
        at = text.find(TEXT("/channel/"));
        // "/channel/" is preferred; otherwise the id is the text after "/@".
        at = at != WString::npos ? at + 9 : text.find(TEXT("/@")) + 2;
        id = TextAfter(text, at, TEXT("/?# "));
    } else if ((at = text.find(TEXT("v="))) != WString::npos) {
        id = TextAfter(text, at + 2, TEXT("&# "));
    } else if ((at = text.find(TEXT("youtu.be/"))) != WString::npos) {
        id = TextAfter(text, at + 9, TEXT("?# "));
    } else {
        return false;
    }
    // Every id ends up in a file name, a command line or a URL.
    if (!isChannel && !IsSafeYouTubeId(id)) id.clear();
    return !id.empty();
}

void YouTubeLoadMore(HWND dialog)
{
    // Nothing is loaded when there is no next page.
    if (g_state.nextPageToken.empty()) return;
    SpeakWideCStr(Translate("Loading more"), true);
    // One load at a time: while the background one (or another press) fetches the next
    // page, this press would fetch the same page again and list it twice.
    if (g_loadMoreBusy.exchange(true)) return;
    std::vector<YouTubeResult> more;
    WString token;
    // Runs on the UI thread, which waits until the page arrives.
    YouTubeSearch(g_state.lastQuery, more, token, g_state.nextPageToken);
    g_state.nextPageToken = token;
    g_state.results.insert(g_state.results.end(), more.begin(), more.end());
    FillYouTubeResultList(dialog);
    // Cleared before speaking, so the next selection change can start a load.
    g_loadMoreBusy.exchange(false);
    Speak(StrPrintf(TranslateUtf8("%d more loaded"), static_cast<int>(more.size())), true);
}

namespace {

DWORD WINAPI LoadMoreThread(void* param)
{
    LoadMoreJob* job = static_cast<LoadMoreJob*>(param);
    // Reads and writes only the job, never g_state.
    SearchYouTubePage(job->request, job->page);
    // If the post fails, for example because the dialog is gone, the thread frees the job and
    // clears the busy flag. Otherwise DeliverLoadMore does both.
    if (!PostMessageW(job->dialog, WM_APP_YOUTUBE_MORE, 0, reinterpret_cast<LPARAM>(job))) {
        delete job;
        g_loadMoreBusy.exchange(false);
    }
    return 0;
}

}  // namespace

void StartLoadMoreThread(HWND dialog, int selectedIndex)
{
    // The plain load is a quick check; the exchange then claims the flag atomically.
    if (g_loadMoreBusy.load() || g_state.nextPageToken.empty()) return;
    if (g_loadMoreBusy.exchange(true)) return;
    SpeakWideCStr(Translate("Loading more"), true);
    LoadMoreJob* job = new LoadMoreJob;
    job->dialog = dialog;
    job->selectedIndex = selectedIndex;
    job->request = MakeSearchRequest(g_state.nextPageToken);
    // The handle is closed at once, since nothing waits for the thread.
    HANDLE thread = CreateThread(nullptr, 0, LoadMoreThread, job, 0, nullptr);
    if (!thread) {
        delete job;
        g_loadMoreBusy.exchange(false);
        return;
    }
    CloseHandle(thread);
}

void DeliverLoadMore(HWND dialog, LoadMoreJob* job)
{
    // A job for a different dialog window is dropped, but the busy flag is still cleared below.
    if (job && job->dialog == dialog) {
        // A page asked for before the user's latest search or playlist is not theirs.
        if (job->request.generation == g_state.generation) {
            g_state.nextPageToken = job->page.nextPageToken;
            g_state.ytdlpFetchedCount = job->page.fetchedCount;
            g_state.results.insert(g_state.results.end(), job->page.results.begin(), job->page.results.end());
            FillYouTubeResultList(dialog);
            // Refilling the list removes the selection, so the row the user was on is selected
            // again.
            SendDlgItemMessageW(dialog, IDC_YT_RESULTS, LB_SETCURSEL, job->selectedIndex, 0);
            // "Loading more" was said: a page that brings nothing says so too.
            Speak(StrPrintf(TranslateUtf8("%d more loaded"), static_cast<int>(job->page.results.size())), true);
        }
    }
    delete job;
    g_loadMoreBusy.exchange(false);
}
