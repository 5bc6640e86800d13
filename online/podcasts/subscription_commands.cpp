// The subscription commands of the Podcasts dialog: load and refresh a subscription's
// episodes, unsubscribe, move in the list, search the directory, subscribe, add by URL.
#include "online/podcasts/podcasts_state.h"
#include "base/dialog_helpers.h"
#include "base/l10n.h"
#include "base/speech_queue.h"
#include "base/text_viewer.h"
#include "base/seams.h"
#include "resources/resource.h"
#include <cstdio>

namespace {

// LB_GETCURSEL's result, which is negative (LB_ERR) when no line is selected.
int Selection(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageW(dialog, id, LB_GETCURSEL, 0, 0)); }

// Null when no line is selected or the index is past the vector. The pointer goes stale after
// ReloadSubscriptionList, so callers copy what they need first.
const PodcastSubscription* SelectedSubscription(HWND dialog)
{
    int i = Selection(dialog, IDC_PODCAST_SUBSCRIPTIONS);
    std::vector<PodcastSubscription>& all = PodcastSubscriptions();
    return i >= 0 && i < static_cast<int>(all.size()) ? &all[i] : nullptr;
}

// Passed by address as the add dialog's lParam: its fields prefill the edits and receive the
// values only on OK.
struct AddPodcastRequest {
    WString feedUrl, userName, password;
};

INT_PTR CALLBACK AddPodcastDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        LocalizeDialog(dialog);
        // Kept in DWLP_USER so the WM_COMMAND branch can find the request again.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const AddPodcastRequest* request = reinterpret_cast<const AddPodcastRequest*>(lParam);
        SetDlgItemTextW(dialog, IDC_PODCAST_FEED_URL, request->feedUrl.c_str());
        SetDlgItemTextW(dialog, IDC_PODCAST_USER, request->userName.c_str());
        SetDlgItemTextW(dialog, IDC_PODCAST_PASSWORD, request->password.c_str());
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDOK) {
        AddPodcastRequest* request = reinterpret_cast<AddPodcastRequest*>(GetWindowLongPtrW(dialog, DWLP_USER));
        WString url = DialogItemText(dialog, IDC_PODCAST_FEED_URL, 511);
        size_t a = url.find_first_not_of(TEXT(" \t"));
        // Trims spaces and tabs from both ends: "  a\t" becomes "a". An entry of only blanks
        // becomes empty and triggers the warning while the dialog stays open. User name and
        // password are not trimmed.
        url = a == WString::npos ? WString() : url.substr(a, url.find_last_not_of(TEXT(" \t")) + 1 - a);
        if (url.empty()) {
            ShowMessageBox(dialog, Translate("Please enter a feed URL."), Translate("Add Podcast"), MB_OK | MB_ICONWARNING);
            return TRUE;
        }
        request->feedUrl = url;
        request->userName = DialogItemText(dialog, IDC_PODCAST_USER, 127);
        request->password = DialogItemText(dialog, IDC_PODCAST_PASSWORD, 127);
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

void SayPodcast(const char* english) { SpeakUtf8(TranslateUtf8(english), true); }

// The translated format receives both numbers; a format with a single %d simply ignores b.
// snprintf cuts the spoken text at 255 characters.
void SayPodcastCount(const char* english, int a, int b)
{
    char text[256];
    snprintf(text, sizeof text, TranslateUtf8(english), a, b);
    SpeakUtf8(text, true);
}

void LoadSelectedSubscription(HWND dialog)
{
    const PodcastSubscription* s = SelectedSubscription(dialog);
    if (!s) return;
    CurrentSubscriptionId() = s->id;
    // A copy, so LoadEpisodes does not read through the pointer into the shared vector.
    WString url = s->feedUrl;
    LoadEpisodes(dialog, url);
    SetFocus(GetDlgItem(dialog, IDC_PODCAST_EPISODES));
}

// Unlike loading, this leaves the focus where it is and calls TouchPodcastSubscription with the id
// once the episodes are loaded.
void RefreshSelectedSubscription(HWND dialog)
{
    const PodcastSubscription* s = SelectedSubscription(dialog);
    if (!s) return;
    int id = s->id;
    WString url = s->feedUrl;
    CurrentSubscriptionId() = id;
    LoadEpisodes(dialog, url);
    TouchPodcastSubscription(id);
}

void UnsubscribeSelected(HWND dialog)
{
    const PodcastSubscription* s = SelectedSubscription(dialog);
    if (!s) return;
    // The id is copied before the question box; after DeletePodcastSubscription the reload
    // replaces the vector s points into.
    int id = s->id;
    WString text = WString(Translate("Unsubscribe from")) + TEXT(" \"") + s->name + TEXT("\"?");
    if (ShowMessageBox(dialog, text.c_str(), Translate("Unsubscribe"), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    DeletePodcastSubscription(id);
    ReloadSubscriptionList(dialog);
    SayPodcast("Unsubscribed");
}

void MoveSelectedSubscription(HWND dialog, int step)
{
    std::vector<PodcastSubscription>& all = PodcastSubscriptions();
    int i = Selection(dialog, IDC_PODCAST_SUBSCRIPTIONS);
    int j = i + step;
    if (i < 0 || i >= static_cast<int>(all.size()) || j < 0 || j >= static_cast<int>(all.size())) return;
    std::swap(all[i], all[j]);
    SavePodcastOrder(all);
    ReloadSubscriptionList(dialog);
    SendDlgItemMessageW(dialog, IDC_PODCAST_SUBSCRIPTIONS, LB_SETCURSEL, j, 0);
    // Guards the speech in case the reload returned fewer subscriptions than were just swapped.
    if (j >= static_cast<int>(all.size())) return;
    if (j == 0) SpeakWide(all[j].name + Translate(" moved to top"), true);
    else SpeakWide(all[j].name + Translate(" moved below ") + all[j - 1].name, true);
}

void SearchDirectory(HWND dialog)
{
    WString term = DialogItemText(dialog, IDC_PODCAST_QUERY, 255);
    if (term.empty()) return;
    SayPodcast("Searching");
    HWND list = GetDlgItem(dialog, IDC_PODCAST_RESULTS);
    // The list is emptied before the search, so a failed search leaves it empty while the results
    // vector is whatever SearchItunesPodcasts left.
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    std::vector<ItunesPodcastResult>& results = PodcastSearchResults();
    if (!SearchItunesPodcasts(term, results)) {
        SayPodcast("No results");
        return;
    }
    for (const ItunesPodcastResult& r : results) {
        WString line = r.collectionName;
        if (!r.artistName.empty()) line += TEXT(" - ") + r.artistName;
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    // Selects the first result and focuses the list so Enter previews it at once.
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    SetFocus(list);
    SayPodcastCount("%d results", static_cast<int>(results.size()));
}

void SubscribeToSelectedResult(HWND dialog)
{
    int i = Selection(dialog, IDC_PODCAST_RESULTS);
    const std::vector<ItunesPodcastResult>& results = PodcastSearchResults();
    if (i < 0 || i >= static_cast<int>(results.size())) {
        SayPodcast("Select a podcast first");
        return;
    }
    // Any result below 1 is reported as a duplicate or a failure alike.
    if (AddPodcastSubscription(results[i].collectionName, results[i].feedUrl, WString()) < 1) {
        SayPodcast("Already subscribed or failed");
        return;
    }
    ReloadSubscriptionList(dialog);
    SayPodcast("Subscribed");
}

void AddFeedByUrl(HWND dialog)
{
    AddPodcastRequest request;
    INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ADD_PODCAST), dialog,
                                     AddPodcastDlgProc, reinterpret_cast<LPARAM>(&request));
    if (result != IDOK || request.feedUrl.empty()) return;
    SayPodcast("Fetching feed");
    WString title;
    std::vector<PodcastEpisode> episodes;
    FeedFetchDiagnostics diagnostics;
    // The feed is fetched before it is stored, so only a URL whose answer parses into at least one
    // episode is subscribed. On failure the diagnostics report is shown instead.
    if (!FetchPodcastFeed(request.feedUrl, title, episodes, request.userName, request.password, &diagnostics)) {
        SayPodcast("Failed to fetch feed");
        ShowTextViewer(Translate("Podcast Fetch Failed"), BuildFeedFailureReport(request.feedUrl, diagnostics));
        return;
    }
    // The channel title is the subscription's name; a feed without one gets the translated
    // fallback.
    if (title.empty()) title = Translate("Unknown Podcast");
    if (AddPodcastSubscription(title, request.feedUrl, WString()) < 1) {
        SayPodcast("Already subscribed or failed");
        return;
    }
    ReloadSubscriptionList(dialog);
    SayPodcast("Podcast added");
}
