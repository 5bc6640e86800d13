// The YouTube dialog: its procedure, layout on resize, Enter in the edit field or the
// list, and the list's lines. The main message loop feeds it (IsDialogMessageW).
#include "online/youtube/youtube_dialog.h"
#include "online/youtube/youtube.h"
#include "online/youtube/youtube_cache.h"
#include "online/youtube/youtube_download.h"
#include "online/youtube/youtube_search.h"
#include "online/youtube/ytdlp_runner.h"
#include "base/dialog_helpers.h"
#include "base/l10n.h"
#include "base/messages.h"
#include "base/speech_queue.h"
#include "base/seams.h"
#include "resources/resource.h"

namespace {

// Holds the open dialog's window, or null when there is none. ShowYouTubeDialog checks it so that
// a second dialog is never made, and IDCANCEL and WM_DESTROY reset it.
HWND g_youTubeDialog = nullptr;

// Callers pass the English text, and it is translated here before it is spoken.
void Say(const char* english) { SpeakWideCStr(Translate(english), true); }

INT_PTR CALLBACK YouTubeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The search state is shared by the whole program, not kept per dialog. Opening the dialog
    // empties the results and the page token, but lastQuery and generation keep their values.
    YouTubeSearchState& s = YouTubeState();
    switch (message) {
    case WM_INITDIALOG:
        LocalizeDialog(dialog);
        s.results.clear();
        g_youTubeDialog = dialog;
        s.nextPageToken.clear();
        // Load More stays disabled until a search returns a next page token; FillYouTubeResultList
        // enables it then.
        EnableDialogItem(dialog, IDC_YT_LOAD_MORE, false);
        SetFocus(GetDlgItem(dialog, IDC_YT_QUERY));
        // Returns FALSE because the focus was already set on the query field. Returning TRUE would
        // let the dialog manager move the focus to its default control.
        return FALSE;
    case WM_SIZE: {
        int w = LOWORD(lParam), h = HIWORD(lParam);
        struct Place { int id, x, y, cx, cy; };
        // Positions are in pixels of the client area. For a 500 by 400 client, the list is 486 by
        // 310 at (7,54), the three buttons sit at y 370, and Cancel starts at x 443.
        const Place places[] = {{IDC_YT_QUERY, 7, 22, w - 14, 14},      {IDC_YT_RESULTS, 7, 54, w - 14, h - 90},
                                {IDC_YT_LOAD_MORE, 7, h - 30, 60, 14},  {IDC_YT_DOWNLOAD, 73, h - 30, 70, 14},
                                {IDCANCEL, w - 57, h - 30, 50, 14}};
        for (const Place& p : places) SetWindowPos(GetDlgItem(dialog, p.id), nullptr, p.x, p.y, p.cx, p.cy, SWP_NOZORDER);
        // Erases the whole dialog so that controls at their old positions leave no traces.
        InvalidateRect(dialog, nullptr, TRUE);
        return TRUE;
    }
    case WM_GETMINMAXINFO: {
        MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // This is the smallest size of the whole window in pixels, frame included, not of the
        // client area.
        info->ptMinTrackSize.x = 400;
        info->ptMinTrackSize.y = 300;
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            // Enter arrives as IDOK, and the focused control decides what it does. In the query
            // field it searches or opens a link, in the list it plays the selected row, and
            // anywhere else it does nothing.
            HWND focus = GetFocus();
            if (focus == GetDlgItem(dialog, IDC_YT_QUERY)) YouTubeSearchOrOpen(dialog);
            else if (focus == GetDlgItem(dialog, IDC_YT_RESULTS)) PlaySelectedYouTubeResult(dialog);
            return TRUE;
        }
        case IDCANCEL:
            // The dialog is modeless, so it is closed with DestroyWindow rather than EndDialog.
            // Clearing the handle makes the next ShowYouTubeDialog create a new dialog.
            DestroyWindow(dialog);
            g_youTubeDialog = nullptr;
            return TRUE;
        case IDC_YT_RESULTS:
            if (HIWORD(wParam) == LBN_DBLCLK) {
                PlaySelectedYouTubeResult(dialog);
            } else if (HIWORD(wParam) == LBN_SETFOCUS) {
                SelectFirstRowIfNone(reinterpret_cast<HWND>(lParam));
            } else if (HIWORD(wParam) == LBN_SELCHANGE) {
                int index = static_cast<int>(SendDlgItemMessageW(dialog, IDC_YT_RESULTS, LB_GETCURSEL, 0, 0));
                int count = static_cast<int>(SendDlgItemMessageW(dialog, IDC_YT_RESULTS, LB_GETCOUNT, 0, 0));
                // Moving the selection onto the last row starts a background load of the next
                // page. For example, with 25 rows, index 24 gives count 25, which equals index +
                // 1. StartLoadMoreThread returns at once if a load is already running or there is
                // no next page.
                if (index >= 0 && count == index + 1) StartLoadMoreThread(dialog, index);
            }
            return FALSE;
        case IDC_YT_LOAD_MORE: YouTubeLoadMore(dialog); return FALSE;
        case IDC_YT_DOWNLOAD: DownloadSelectedYouTubeResult(dialog); return FALSE;
        }
        return FALSE;
    case WM_APP_YOUTUBE_MORE:
        // The background load posts its job here. DeliverLoadMore takes ownership of the job and
        // deletes it.
        DeliverLoadMore(dialog, reinterpret_cast<LoadMoreJob*>(lParam));
        return TRUE;
    case WM_DESTROY:
        // The handle is cleared only when it still names this dialog.
        if (g_youTubeDialog == dialog) g_youTubeDialog = nullptr;
        return FALSE;
    }
    return FALSE;
}

}  // namespace

HWND GetYouTubeDialog() { return g_youTubeDialog; }

void ShowYouTubeDialog(HWND owner)
{
    if (g_youTubeDialog) {
        SetForegroundWindow(g_youTubeDialog);
        return;
    }
    // The dialog opens only when yt-dlp is found. Otherwise a warning box says where to place it.
    if (IsYtdlpAvailable()) {
        HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_YOUTUBE), owner, YouTubeDlgProc, 0);
        // The handle is stored even when creation fails and returns null.
        g_youTubeDialog = dialog;
        if (dialog) ShowWindow(dialog, SW_SHOW);
        return;
    }
    ShowMessageBox(owner,
                Translate("yt-dlp is not configured, so YouTube cannot be searched or played.\n\n"
                          "Place yt-dlp.exe in the lib folder beside Quorvelline.exe."),
                Translate("YouTube"), MB_OK | MB_ICONWARNING);
}

void FillYouTubeResultList(HWND dialog)
{
    const YouTubeSearchState& s = YouTubeState();
    HWND list = GetDlgItem(dialog, IDC_YT_RESULTS);
    // The list is rebuilt from s.results in the same order, so a row's index equals its index in
    // the results. PlaySelectedYouTubeResult and DownloadSelectedYouTubeResult depend on this.
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const YouTubeResult& r : s.results)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(YouTubeResultLine(r).c_str()));
    // The last page reached with the button leaves it disabled: the results list takes
    // the focus from it.
    EnableDialogItem(dialog, IDC_YT_LOAD_MORE, !s.nextPageToken.empty(), IDC_YT_RESULTS);
}

void YouTubeSearchOrOpen(HWND dialog)
{
    // Text longer than 511 characters is cut off.
    WCHAR buffer[512] = {0};
    GetDlgItemTextW(dialog, IDC_YT_QUERY, buffer, 512);
    WString text = buffer;
    if (text.empty()) return;
    YouTubeSearchState& s = YouTubeState();
    s.lastQuery = text;
    s.results.clear();
    s.nextPageToken.clear();
    s.playlistMode = false;
    // Bumping the generation makes DeliverLoadMore drop any background page that an earlier search
    // asked for.
    ++s.generation;
    // Only text that names one of these hosts is read as a link. Channel links, and links that do
    // not parse, fall through to a plain text search for the whole text.
    if (text.find(TEXT("youtube.com")) != WString::npos || text.find(TEXT("youtu.be")) != WString::npos) {
        WString id;
        bool playlist = false, channel = false;
        if (ParseYouTubeUrl(text, id, playlist, channel)) {
            if (playlist) {
                s.playlistMode = true;
                s.playlistId = id;
                YtdlpListPlaylist(id, s.results, s.nextPageToken);
                FillYouTubeResultList(dialog);
                Say(s.results.empty() ? "No results or search failed" : "Playlist loaded");
                return;
            }
            if (!channel) {
                // For a single video link, the list is emptied (the results were cleared above)
                // and the video plays at once.
                FillYouTubeResultList(dialog);
                PlayYouTubeVideo(id);
                return;
            }
        }
    }
    Say("Searching");
    if (YouTubeSearch(text, s.results, s.nextPageToken, WString())) {
        FillYouTubeResultList(dialog);
        Speak(StrPrintf(TranslateUtf8("%d results"), static_cast<int>(s.results.size())), true);
    } else {
        FillYouTubeResultList(dialog);
        Say("No results or search failed");
    }
}

void PlaySelectedYouTubeResult(HWND dialog)
{
    const YouTubeSearchState& s = YouTubeState();
    int index = static_cast<int>(SendDlgItemMessageW(dialog, IDC_YT_RESULTS, LB_GETCURSEL, 0, 0));
    // The bounds check stops a selected row that has no matching result from being played.
    if (index >= 0 && index < static_cast<int>(s.results.size())) PlayYouTubeVideo(s.results[index].videoId);
}
