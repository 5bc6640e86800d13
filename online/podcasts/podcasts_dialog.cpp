// The Podcasts dialog (resource 950): its start, the two tabs, the layout on resize,
// and the dispatch of its commands.
#include "online/podcasts/podcasts_dialog.h"
#include "online/podcasts/podcasts_state.h"
#include "online/podcasts/feed_scan.h"
#include "base/dialog_helpers.h"
#include "base/l10n.h"
#include "base/window_link.h"
#include "resources/resource.h"
#include <commctrl.h>

namespace {

// Line i of the subscriptions list is element i here: ReloadSubscriptionList replaces the whole
// vector from the database and refills the list from it, and the other files reach it through
// PodcastSubscriptions().
std::vector<PodcastSubscription> g_podcastSubscriptions;
std::vector<PodcastEpisode> g_podcastEpisodes;
std::vector<ItunesPodcastResult> g_podcastSearchResults;
// Stays -1 until a subscription is loaded or refreshed; it is reset on each opening because these
// globals outlive an earlier showing of the dialog.
int g_currentSubscriptionId = -1;
// The caret last posted as WM_APP_EPISODE_FOCUSED: NotifyEpisodeCaret posts only when the caret
// differs from this. Resetting it to -1 makes the first caret after opening post again.
int g_lastEpisodeCaret = -1;

// The controls of tab 0. kSearchTab holds those of tab 1; the two arrays share no id, so each
// control belongs to exactly one tab.
const int kSubscriptionsTab[] = {IDC_PODCAST_SUBSCRIPTIONS, IDC_PODCAST_EPISODES, IDC_PODCAST_NOTES,
                                 IDC_PODCAST_DOWNLOAD, IDC_PODCAST_DOWNLOAD_ALL, IDC_PODCAST_EXPORT,
                                 IDC_PODCAST_REFRESH, IDC_PODCAST_SUBS_LABEL, IDC_PODCAST_EPISODES_LABEL,
                                 IDC_PODCAST_SUBS_HINT, IDC_PODCAST_NOTES_LABEL};
const int kSearchTab[] = {IDC_PODCAST_QUERY, IDC_PODCAST_SEARCH, IDC_PODCAST_RESULTS, IDC_PODCAST_IMPORT,
                          IDC_PODCAST_SUBSCRIBE, IDC_PODCAST_ADD_URL, IDC_PODCAST_QUERY_LABEL,
                          IDC_PODCAST_SEARCH_HINT, IDC_PODCAST_RESULTS_LABEL};

// Shows the chosen tab's controls and hides the other tab's. An index other than 0 or 1 hides
// both.
void ShowPodcastTab(HWND dialog, int index)
{
    for (int id : kSubscriptionsTab) ShowDialogItem(dialog, id, index == 0, IDC_PODCAST_TABS);
    for (int id : kSearchTab) ShowDialogItem(dialog, id, index == 1, IDC_PODCAST_TABS);
}

void Place(HWND dialog, int id, int x, int y, int w, int h)
{
    SetWindowPos(GetDlgItem(dialog, id), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}


// t is a third of the width left after the margins, and e is 55% of the height left for the lists.
// At w=400, h=250: t=124 and e=88. The subscriptions list is then 124 by 160, the episodes list
// starts at x=146 and is 240 by 88, and the notes sit at y=146 with height 54. Buttons use w-… and
// h-… so they stay anchored to the right and bottom. Both tabs are placed, hidden or not.
void Layout(HWND dialog, int w, int h)
{
    int t = (w - 28) / 3, e = (h - 90) * 55 / 100;
    Place(dialog, IDC_PODCAST_TABS, 7, 7, w - 14, h - 42);
    Place(dialog, IDC_PODCAST_SUBSCRIPTIONS, 14, 40, t, h - 90);
    Place(dialog, IDC_PODCAST_EPISODES, t + 22, 40, w - t - 36, e);
    Place(dialog, IDC_PODCAST_NOTES_LABEL, t + 22, e + 44, 150, 12);
    Place(dialog, IDC_PODCAST_NOTES, t + 22, e + 58, w - t - 36, h - e - 108);
    Place(dialog, IDC_PODCAST_EXPORT, w - 248, h - 46, 60, 14);
    Place(dialog, IDC_PODCAST_DOWNLOAD, w - 184, h - 46, 50, 14);
    Place(dialog, IDC_PODCAST_DOWNLOAD_ALL, w - 130, h - 46, 58, 14);
    Place(dialog, IDC_PODCAST_REFRESH, w - 64, h - 46, 50, 14);
    Place(dialog, IDC_PODCAST_QUERY, 72, 28, w - 140, 14);
    Place(dialog, IDC_PODCAST_SEARCH, w - 64, 27, 50, 14);
    Place(dialog, IDC_PODCAST_RESULTS_LABEL, 14, 46, 150, 12);
    Place(dialog, IDC_PODCAST_RESULTS, 14, 60, w - 28, h - 132);
    Place(dialog, IDC_PODCAST_SUBSCRIBE, w - 190, h - 66, 55, 14);
    Place(dialog, IDC_PODCAST_IMPORT, w - 130, h - 66, 60, 14);
    Place(dialog, IDC_PODCAST_ADD_URL, w - 65, h - 66, 55, 14);
    Place(dialog, IDCANCEL, w - 64, h - 28, 50, 14);
    // Erases and repaints the whole dialog so moved controls leave no stale drawing behind.
    InvalidateRect(dialog, nullptr, TRUE);
}

// The tab items are inserted before ShowPodcastTab(0). The episode and search state is cleared
// here, so a reopened dialog never shows the previous session's lists.
void InitDialog(HWND dialog)
{
    LocalizeDialog(dialog);
    HWND tabs = GetDlgItem(dialog, IDC_PODCAST_TABS);
    const char* names[] = {"Subscriptions", "Search"};
    for (int i = 0; i < 2; ++i) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<WCHAR*>(Translate(names[i]));
        SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    SubclassPodcastControls(dialog);
    ReloadSubscriptionList(dialog);
    g_podcastEpisodes.clear();
    g_podcastSearchResults.clear();
    g_currentSubscriptionId = -1;
    g_lastEpisodeCaret = -1;
    ShowPodcastTab(dialog, 0);
    // This focus holds because WM_INITDIALOG returns FALSE, which stops the system from choosing
    // the focus itself.
    SetFocus(GetDlgItem(dialog, IDC_PODCAST_SUBSCRIPTIONS));
}

// Enter arrives as IDOK (there is no default button): it acts for the focused control.
void OnEnter(HWND dialog)
{
    // Enter on any control not listed here does nothing.
    int focus = GetDlgCtrlID(GetFocus());
    switch (focus) {
    case IDC_PODCAST_SUBSCRIPTIONS: LoadSelectedSubscription(dialog); break;
    case IDC_PODCAST_EPISODES: PlaySelectedEpisodes(dialog); break;
    case IDC_PODCAST_QUERY: SearchDirectory(dialog); break;
    case IDC_PODCAST_RESULTS: PreviewSelectedResult(dialog); break;
    }
}

// wParam is the caret posted by NotifyEpisodeCaret. A caret of -1 becomes the largest WPARAM,
// fails the bound check and clears the notes.
void ShowEpisodeNotes(HWND dialog, WPARAM index)
{
    HWND notes = GetDlgItem(dialog, IDC_PODCAST_NOTES);
    if (index < g_podcastEpisodes.size()) {
        SetWindowTextW(notes, HtmlToPlainText(g_podcastEpisodes[index].description).c_str());
        // Scrolls the notes back to their top after the new text; NotesEditProc also moves the
        // selection to the start on WM_SETTEXT.
        SendMessageW(notes, WM_VSCROLL, SB_TOP, 0);
    } else {
        SetWindowTextW(notes, TEXT(""));
    }
}

INT_PTR CALLBACK PodcastsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitDialog(dialog);
        return FALSE;
    case WM_SIZE:
        Layout(dialog, LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    // Bounds the smallest window the user can drag to, which bounds the client sizes Layout
    // receives.
    case WM_GETMINMAXINFO: {
        MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = 400;
        info->ptMinTrackSize.y = 250;
        return FALSE;
    }
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        // TCN_SELCHANGE is a negative constant, so it is cast to compare with the unsigned code.
        if (header->idFrom == IDC_PODCAST_TABS && header->code == static_cast<UINT>(TCN_SELCHANGE))
            ShowPodcastTab(dialog, static_cast<int>(SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
        return FALSE;
    }
    case WM_APP_EPISODE_FOCUSED:
        ShowEpisodeNotes(dialog, wParam);
        return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        // With no default button, Enter arrives as IDOK and is routed by focus.
        case IDOK: OnEnter(dialog); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_PODCAST_SUBSCRIPTIONS:
            if (code == LBN_DBLCLK) LoadSelectedSubscription(dialog);
            return TRUE;
        case IDC_PODCAST_EPISODES:
            // A double-click plays only the caret's episode, whereas Enter plays the selected
            // ones.
            if (code == LBN_DBLCLK) PlayCaretEpisode(dialog);
            return TRUE;
        case IDC_PODCAST_RESULTS:
            if (code == LBN_DBLCLK) SubscribeToSelectedResult(dialog);
            return TRUE;
        case IDC_PODCAST_REFRESH: RefreshSelectedSubscription(dialog); return TRUE;
        case IDC_PODCAST_SEARCH: SearchDirectory(dialog); return TRUE;
        case IDC_PODCAST_SUBSCRIBE: SubscribeToSelectedResult(dialog); return TRUE;
        case IDC_PODCAST_ADD_URL: AddFeedByUrl(dialog); return TRUE;
        case IDC_PODCAST_DOWNLOAD: DownloadSelectedEpisodes(dialog); return TRUE;
        case IDC_PODCAST_DOWNLOAD_ALL: DownloadAllEpisodes(dialog); return TRUE;
        case IDC_PODCAST_IMPORT: ImportOpml(dialog); return TRUE;
        case IDC_PODCAST_EXPORT: ExportOpml(dialog); return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

}  // namespace

// By-reference accessors through which the other files read and change the dialog's shared state.
std::vector<PodcastSubscription>& PodcastSubscriptions() { return g_podcastSubscriptions; }
std::vector<PodcastEpisode>& PodcastEpisodes() { return g_podcastEpisodes; }
std::vector<ItunesPodcastResult>& PodcastSearchResults() { return g_podcastSearchResults; }
int& CurrentSubscriptionId() { return g_currentSubscriptionId; }
int& LastEpisodeCaret() { return g_lastEpisodeCaret; }

// Any pointer taken earlier into the subscriptions, such as from SelectedSubscription, must not be
// used after this call replaces the vector.
void ReloadSubscriptionList(HWND dialog)
{
    DatabaseActionWatch watch;
    g_podcastSubscriptions = LoadPodcastSubscriptions();
    watch.SayIfFailed();
    std::vector<WString> names;
    for (const PodcastSubscription& s : g_podcastSubscriptions) names.push_back(s.name);
    FillListBox(GetDlgItem(dialog, IDC_PODCAST_SUBSCRIPTIONS), names);
}

void ShowPodcastsDialog()
{
    // Modal: returns once IDCANCEL calls EndDialog.
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PODCASTS), GetMainWindow(), PodcastsDlgProc, 0);
}
