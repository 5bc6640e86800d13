// The Bookmarks dialog (810): the bookmarks of the current entry or all of them,
// newest first; Enter or a double-click jumps, Delete removes. A jump into a stream
// whose bytes have not arrived yet seeks again as they come.
#include "playback/playlist/bookmarks.h"
#include "base/dialog_helpers.h"
#include "base/l10n.h"
#include "base/window_link.h"
#include "base/paths.h"
#include "base/messages.h"
#include "base/speech_queue.h"
#include "playback/player.h"
#include "playback/transport.h"
#include "resources/resource.h"
#include <cmath>

namespace {

// Indexes of the filter combo box rows, in the order WM_INITDIALOG adds them: "Current file"
// first, then "All bookmarks".
const int kFilterCurrent = 0, kFilterAll = 1;

// The dialog's state while it is open.
WString g_currentFile;               // the entry current when it opened, or empty
// Loaded once when the dialog opens. DeleteRow also removes a deleted bookmark from here, so a
// later filter change does not bring it back.
std::vector<Bookmark> g_allBookmarks;   // newest first
// FillBookmarkList rebuilds this vector and the list box together, and DeleteRow erases the same
// index from both, so a selected row number indexes this vector directly.
std::vector<Bookmark> g_shown;          // row i of the list is element i
// The list box's previous window procedure, saved when it is subclassed. BookmarkListProc passes
// every message it does not handle to it, and WM_DESTROY puts it back.
WNDPROC g_listProc = nullptr;

// Shows the bookmarks that the filter's current row selects and selects the first row. An empty
// result leaves no selection, so SelectedRow is negative and Enter and Delete do nothing.
void FillBookmarkList(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_BOOKMARK_LIST);
    bool showAll = SendDlgItemMessageW(dialog, IDC_BOOKMARK_FILTER, CB_GETCURSEL, 0, 0) == kFilterAll;
    g_shown = FilterBookmarks(g_allBookmarks, g_currentFile, showAll);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const Bookmark& b : g_shown) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(b.display.c_str()));
    if (!g_shown.empty()) SelectOnlyRow(list, 0);
}

// The row is checked against g_shown because a list with no selection gives a negative row. The
// bookmark is copied out before the jump, and the dialog then closes with IDOK.
void JumpToRow(HWND dialog)
{
    int row = SelectedRow(GetDlgItem(dialog, IDC_BOOKMARK_LIST));
    if (row < 0 || row >= static_cast<int>(g_shown.size())) return;
    Bookmark target = g_shown[static_cast<size_t>(row)];
    JumpToBookmark(target);
    EndDialog(dialog, IDOK);
}

// Removes the selected bookmark in four places: the database, g_shown, the first element of
// g_allBookmarks with the same id, and the list box row. The list box row goes last, while the
// indexes still line up.
void DeleteRow(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_BOOKMARK_LIST);
    int row = SelectedRow(list);
    if (row < 0 || row >= static_cast<int>(g_shown.size())) return;
    int id = g_shown[static_cast<size_t>(row)].id;
    DeleteBookmark(id);
    g_shown.erase(g_shown.begin() + row);
    for (size_t i = 0; i < g_allBookmarks.size(); ++i)
        if (g_allBookmarks[i].id == id) {
            g_allBookmarks.erase(g_allBookmarks.begin() + static_cast<long>(i));
            break;
        }
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    int count = static_cast<int>(g_shown.size());
    // The selection stays on the same row number, or moves to the new last row when the last one
    // was deleted. Example: with 3 rows, deleting row 2 leaves a count of 2, so row 1 is selected.
    if (count > 0) SelectOnlyRow(list, row < count ? row : count - 1);
    SpeakUtf8(TranslateUtf8("Bookmark removed"), true);
}

// Handles the keys in the list itself. Answering WM_GETDLGCODE with DLGC_WANTALLKEYS for Enter and
// Escape makes the dialog manager deliver them here as WM_KEYDOWN, instead of treating them as the
// default button and Cancel.
LRESULT CALLBACK BookmarkListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND dialog = GetParent(list);
    if (message == WM_KEYDOWN) {
        switch (wParam) {
        case VK_RETURN: JumpToRow(dialog); return 0;
        case VK_DELETE: DeleteRow(dialog); return 0;
        case VK_ESCAPE: EndDialog(dialog, IDCANCEL); return 0;
        }
    } else if (message == WM_GETDLGCODE) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
            return DLGC_WANTALLKEYS;
    }
    return CallWindowProcW(g_listProc, list, message, wParam, lParam);
}

// Places the controls in dialog units from the client size. The list spans the width less 7 units
// on each side, with 26 units above it and 26 below. Cancel sits 7 units from the bottom-right
// corner. Example: a 300 by 200 client gives a list 286 wide and 148 high.
void LayOut(HWND dialog)
{
    SIZE du = ClientDialogUnits(dialog);
    PlaceInDialogUnits(dialog, IDC_BOOKMARK_FILTER, 35, 8, 120, 60);
    PlaceInDialogUnits(dialog, IDC_BOOKMARK_LIST, 7, 26, du.cx - 14, du.cy - 52);
    PlaceInDialogUnits(dialog, IDCANCEL, du.cx - 57, du.cy - 20, 50, 14);
    InvalidateRect(dialog, nullptr, TRUE);
}

INT_PTR CALLBACK BookmarksDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        LocalizeDialog(dialog);
        // The item is read once, when the dialog opens, and the "Current file" filter compares
        // bookmark paths against it.
        g_currentFile = PlayingItem();
        DatabaseActionWatch watch;
        g_allBookmarks = LoadBookmarks();
        watch.SayIfFailed();
        HWND filter = GetDlgItem(dialog, IDC_BOOKMARK_FILTER);
        SendMessageW(filter, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Translate("Current file")));
        SendMessageW(filter, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Translate("All bookmarks")));
        // With nothing playing there is no current file to match, so the filter starts on all
        // bookmarks.
        SendMessageW(filter, CB_SETCURSEL, g_currentFile.empty() ? kFilterAll : kFilterCurrent, 0);
        HWND list = GetDlgItem(dialog, IDC_BOOKMARK_LIST);
        // The list is subclassed before it is filled and focused, so the first key press already
        // reaches BookmarkListProc.
        g_listProc = SubclassDialogItem(dialog, IDC_BOOKMARK_LIST, BookmarkListProc);
        FillBookmarkList(dialog);
        SetFocus(list);
        // FALSE because focus was set here; returning TRUE would let the dialog manager move focus
        // to its first control.
        return FALSE;
    }
    case WM_SIZE:
        // A minimized window reports a zero client size, which would lay the controls out with
        // negative sizes.
        if (wParam != SIZE_MINIMIZED) LayOut(dialog);
        return TRUE;
    case WM_GETMINMAXINFO: SetMinimumTrackSize(lParam, 300, 200); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_BOOKMARK_FILTER:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                FillBookmarkList(dialog);
                // Focus goes back to the list, so the keyboard carries on there after the filter
                // changes.
                SetFocus(GetDlgItem(dialog, IDC_BOOKMARK_LIST));
            }
            return TRUE;
        case IDC_BOOKMARK_LIST:
            if (HIWORD(wParam) == LBN_DBLCLK) JumpToRow(dialog);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        // The original procedure is restored while the list still exists. Clearing g_listProc
        // makes the next opening subclass it afresh.
        if (g_listProc) SubclassDialogItem(dialog, IDC_BOOKMARK_LIST, g_listProc);
        g_listProc = nullptr;
        return FALSE;
    }
    return FALSE;
}

}  // namespace

// A linear search in playlist order, so with duplicates the lowest index wins.
int FindPlaylistEntry(const std::vector<WString>& playlist, const WString& path)
{
    for (size_t i = 0; i < playlist.size(); ++i)
        if (SamePath(playlist[i], path)) return static_cast<int>(i);
    return -1;
}

// Bookmarks are copied in their given order, so the newest-first order of g_allBookmarks carries
// over to the rows.
std::vector<Bookmark> FilterBookmarks(const std::vector<Bookmark>& all, const WString& currentFile, bool showAll)
{
    std::vector<Bookmark> shown;
    for (const Bookmark& b : all)
        if (showAll || SamePath(b.path, currentFile)) shown.push_back(b);
    return shown;
}

namespace {

// A downloading stream refuses a seek to bytes it does not have yet: the seek is tried
// again while they arrive, for at most this long, as long as the same stream plays.
const UINT kSeekRetryMs = 100;
// 200 tries at 100 ms each gives the 20 s limit.
const int kSeekRetries = 200;   // 20 s
// The pending retry's target in seconds.
double g_seekTarget = 0;
// The output stream at the time of the jump. When another stream plays, the retry ends rather than
// seeking the new item.
DWORD g_seekStream = 0;
int g_seekTriesLeft = 0;

// A landing counts within one second on either side. Example: for a target of 90, a position of
// 89.2 counts and 91.0 does not.
bool SeekLanded(double target) { return std::fabs(GetPlaybackPosition() - target) < 1.0; }

// Called at the start of every jump, so a retry left from an earlier jump cannot seek the new one.
void StopSeekRetry()
{
    g_seekTriesLeft = 0;
    KillTimer(GetMainWindow(), TIMER_BOOKMARK_SEEK);
}

// Each timer tick seeks once. The post-decrement lets exactly kSeekRetries ticks seek: at 1 left,
// the test passes and the counter drops to 0; at 0, the timer is stopped. Retries also stop when
// the stream is gone or replaced, or once the seek lands.
void CALLBACK RetryBookmarkSeek(HWND, UINT, UINT_PTR, DWORD)
{
    if (!g_player.outputStream || g_player.outputStream != g_seekStream || g_seekTriesLeft-- <= 0) {
        StopSeekRetry();
        return;
    }
    SeekTo(g_seekTarget);
    if (SeekLanded(g_seekTarget)) StopSeekRetry();
}

}  // namespace

// There are three cases. A path not in the playlist replaces the playlist with just that path. An
// entry that is not current, or an entry while a direct item plays, is started. The current entry
// keeps playing and is only sought.
void JumpToBookmark(const Bookmark& bookmark)
{
    StopSeekRetry();
    int index = FindPlaylistEntry(g_player.playlist, bookmark.path);
    if (index < 0) {
        ReplacePlaylistAndPlay({bookmark.path});
    } else if (index != g_player.currentIndex || !g_player.directItem.empty()) {
        PlayPlaylistItem(index, true);
    }
    // The seek follows the open, so it applies to the stream that was just started.
    SeekTo(bookmark.position);
    // A file has its bytes; a live stream has no positions to seek to.
    if (!IsNetworkUrl(bookmark.path.c_str()) || !g_player.outputStream || g_player.isLive ||
        g_player.mode == PlaybackMode::Video || SeekLanded(bookmark.position))
        return;
    // The retry is set up only for a network file whose first seek missed. It records the target,
    // the stream and the try budget before the timer starts.
    g_seekTarget = bookmark.position;
    g_seekStream = g_player.outputStream;
    g_seekTriesLeft = kSeekRetries;
    SetTimer(GetMainWindow(), TIMER_BOOKMARK_SEEK, kSeekRetryMs, RetryBookmarkSeek);
}

void ShowBookmarksDialog()
{
    // A modal dialog owned by the main window; it returns when EndDialog is called.
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_BOOKMARKS), GetMainWindow(), BookmarksDlgProc, 0);
}
