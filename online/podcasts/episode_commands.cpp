// The episode commands of the Podcasts dialog: the episodes of a feed into list 953,
// playing episodes (the first with its chapters file), a search result's preview,
// and Download and Download All.
#include "online/podcasts/podcasts_state.h"
#include "online/podcasts/episode_downloads.h"
#include "online/podcasts/podcast_chapters.h"
#include "online/http_client.h"
#include "base/l10n.h"
#include "base/settings.h"
#include "base/speech_queue.h"
#include "base/text_viewer.h"
#include "playback/tags/chapters.h"
#include "playback/player.h"
#include "playback/transport.h"
#include "resources/resource.h"

namespace {

// What is said when an episode's link, even made absolute against its feed's, is not an
// http or https one (a file: or ftp: link).
const char kUnplayableLink[] = "This episode's audio link cannot be played";

// The list allows many selections: the count sizes the array and LB_GETSELITEMS fills it. A
// negative answer from either message gives an empty result.
std::vector<int> SelectedEpisodeIndices(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_PODCAST_EPISODES);
    int n = static_cast<int>(SendMessageW(list, LB_GETSELCOUNT, 0, 0));
    if (n < 1) return {};
    std::vector<int> indices(static_cast<size_t>(n));
    n = static_cast<int>(SendMessageW(list, LB_GETSELITEMS, n, reinterpret_cast<LPARAM>(indices.data())));
    indices.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return indices;
}

// The name of the subscription whose id is the current one; empty when none matches.
WString CurrentFeedName()
{
    for (const PodcastSubscription& s : PodcastSubscriptions())
        if (s.id == CurrentSubscriptionId()) return s.name;
    return WString();
}

// A single selected download is queued alone and announced plainly; any other plan is queued as a
// batch and counted. Three jobs with two skipped say "Downloading 3 episodes, 2 skipped". Download
// All passes false, so even one job from it is counted.
void EnqueuePlan(const DownloadPlan& plan, bool singleAlone)
{
    int jobs = static_cast<int>(plan.jobs.size());
    if (singleAlone && jobs == 1) {
        const EpisodeDownloadJob& job = plan.jobs[0];
        GetDownloadManager().EnqueueDownload(job.url, job.filePath, job.title);
        SayPodcast("Downloading");
        return;
    }
    GetDownloadManager().EnqueueDownloads(plan.jobs);
    if (plan.skipped > 0) SayPodcastCount("Downloading %d episodes, %d skipped", jobs, plan.skipped);
    else SayPodcastCount("Downloading %d episodes", jobs);
}

// A folder per feed only when the setting is on and a subscription is current (id 0 or more).
WString PlanFolder()
{
    bool byFeed = g_settings.organizeByFeed && CurrentSubscriptionId() >= 0;
    return EpisodeFolder(g_settings.downloadsPath, byFeed, byFeed ? CurrentFeedName() : WString());
}

}  // namespace

// The list and the shared episode vector are cleared before the fetch, so a failed load leaves
// both empty, and the failure report is shown in the text viewer.
void LoadEpisodes(HWND dialog, const WString& feedUrl)
{
    HWND list = GetDlgItem(dialog, IDC_PODCAST_EPISODES);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    std::vector<PodcastEpisode>& episodes = PodcastEpisodes();
    episodes.clear();
    SetDlgItemTextW(dialog, IDC_PODCAST_NOTES, TEXT(""));
    SayPodcast("Loading episodes");
    WString title;
    FeedFetchDiagnostics diagnostics;
    if (!FetchPodcastFeed(feedUrl, title, episodes, WString(), WString(), &diagnostics)) {
        SayPodcast("Failed to load episodes");
        ShowTextViewer(Translate("Podcast Load Failed"), BuildFeedFailureReport(feedUrl, diagnostics));
        return;
    }
    // Redrawing is held off while the lines are added, and turned back on after.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (const PodcastEpisode& e : episodes)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(EpisodeLine(e).c_str()));
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    // Every selection is cleared, then only the first episode is selected and holds the caret.
    SendMessageW(list, LB_SETSEL, FALSE, -1);
    SendMessageW(list, LB_SETSEL, TRUE, 0);
    SendMessageW(list, LB_SETCARETINDEX, 0, FALSE);
    LastEpisodeCaret() = -1;
    // Posted, not sent, so it is handled after this function has returned.
    PostMessageW(dialog, WM_APP_EPISODE_FOCUSED, 0, 0);
    SayPodcastCount("%d episodes", static_cast<int>(episodes.size()));
}

// Links that are not http or https are dropped; the playlist is replaced only when at least one is
// left.
bool PlayEpisodeUrls(const std::vector<WString>& urls)
{
    std::vector<WString> playable;
    // Only http and https: a feed's file: or ftp: URL is not opened.
    for (const WString& url : urls)
        if (IsHttpUrl(url)) playable.push_back(url);
    if (playable.empty()) return false;
    ReplacePlaylistAndPlay(std::move(playable));
    return true;
}

// Indices out of range and unplayable links are skipped, so with 2 and 5 selected and 2 an ftp
// link, episode 5 is the one whose chapters are loaded.
void PlaySelectedEpisodes(HWND dialog)
{
    std::vector<int> indices = SelectedEpisodeIndices(dialog);
    const std::vector<PodcastEpisode>& episodes = PodcastEpisodes();
    std::vector<WString> urls;
    const PodcastEpisode* first = nullptr;
    for (int i : indices) {
        if (i < 0 || i >= static_cast<int>(episodes.size()) || !IsHttpUrl(episodes[i].enclosureUrl)) continue;
        if (!first) first = &episodes[i];
        urls.push_back(episodes[i].enclosureUrl);
    }
    if (urls.empty()) {
        // Nothing is said when nothing was selected.
        if (!indices.empty()) SayPodcast(kUnplayableLink);
        return;
    }
    std::vector<Chapter> chapters;
    bool chaptersFailed = false;
    // Chapters are loaded before playback starts, and only for the first playable episode.
    if (!first->chaptersUrl.empty() && LoadPodcastChapters(first->chaptersUrl, chapters, &chaptersFailed))
        SetExternalChapters(chapters);
    PlayEpisodeUrls(urls);
    if (urls.size() == 1) SayPodcast("Playing");
    else SayPodcastCount("Playing %d episodes", static_cast<int>(urls.size()));
    // After what plays, not in its place: the episode plays all the same.
    if (chaptersFailed) SpeakUtf8(TranslateUtf8("The chapters file could not be loaded"), false);
}

// Plays the episode at the caret, whatever is selected.
void PlayCaretEpisode(HWND dialog)
{
    int caret = static_cast<int>(SendDlgItemMessageW(dialog, IDC_PODCAST_EPISODES, LB_GETCARETINDEX, 0, 0));
    const std::vector<PodcastEpisode>& episodes = PodcastEpisodes();
    if (caret < 0 || caret >= static_cast<int>(episodes.size())) return;
    SayPodcast(PlayEpisodeUrls({episodes[caret].enclosureUrl}) ? "Playing" : kUnplayableLink);
}

// Fetches the selected result's feed into a local list, without touching the loaded episodes, and
// plays its first episode.
void PreviewSelectedResult(HWND dialog)
{
    int i = static_cast<int>(SendDlgItemMessageW(dialog, IDC_PODCAST_RESULTS, LB_GETCURSEL, 0, 0));
    const std::vector<ItunesPodcastResult>& results = PodcastSearchResults();
    if (i < 0 || i >= static_cast<int>(results.size())) return;
    SayPodcast("Loading preview");
    WString title;
    std::vector<PodcastEpisode> episodes;
    WString feed = results[i].feedUrl;
    if (!FetchPodcastFeed(feed, title, episodes, WString(), WString(), nullptr)) SayPodcast("No episodes found");
    else SayPodcast(PlayEpisodeUrls({episodes[0].enclosureUrl}) ? "Playing" : kUnplayableLink);
}

// The checks run in order: a selection first, then a downloads folder.
void DownloadSelectedEpisodes(HWND dialog)
{
    std::vector<int> indices = SelectedEpisodeIndices(dialog);
    if (indices.empty()) {
        SayPodcast("No episode selected");
        return;
    }
    if (g_settings.downloadsPath.empty()) {
        SayPodcast("Please set a downloads folder in Options");
        return;
    }
    DownloadPlan plan = PlanEpisodeDownloads(PodcastEpisodes(), indices, PlanFolder());
    if (plan.jobs.empty()) {
        // Each says why nothing was fetched: files on disk, links that cannot be fetched.
        int onDisk = plan.skipped - plan.noAudio;
        if (plan.skipped == 0) SayPodcast("No episodes to download");
        else if (plan.noAudio == 0) SayPodcast("All selected episodes already downloaded");
        else if (onDisk == 0) SayPodcast("None of the selected episodes has an audio file that can be downloaded");
        else SayPodcast("The selected episodes are already downloaded or have no audio file that can be downloaded");
        return;
    }
    EnqueuePlan(plan, true);
}

// Plans every loaded episode, indices 0 to n-1, into the same folder rule as Download.
void DownloadAllEpisodes(HWND)
{
    const std::vector<PodcastEpisode>& episodes = PodcastEpisodes();
    if (episodes.empty()) {
        SayPodcast("No episodes loaded");
        return;
    }
    if (g_settings.downloadsPath.empty()) {
        SayPodcast("Please set a downloads folder in Options");
        return;
    }
    std::vector<int> all(episodes.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    DownloadPlan plan = PlanEpisodeDownloads(episodes, all, PlanFolder());
    if (plan.jobs.empty()) {
        SayPodcast("No episodes to download");
        return;
    }
    EnqueuePlan(plan, false);
}
