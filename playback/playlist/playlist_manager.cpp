// The Playlist Manager (930): list 931 shows the playlist; Enter plays, Delete
// removes, Alt+Up/Down moves, Ctrl+A selects all, Ctrl+V pastes, Save writes M3U.
// A move or a removal rewrites only the rows whose text changes.
#include "base/file_dialogs.h"
#include "playback/playlist/playlist_manager.h"
#include "base/dialog_helpers.h"
#include "base/l10n.h"
#include "base/window_link.h"
#include "base/messages.h"
#include "base/settings.h"
#include "base/speech_queue.h"
#include "playback/playlist/media_gathering.h"
#include "base/seams.h"
#include "playback/player.h"
#include "playback/playlist/playlist_edits.h"
#include "playback/playlist/playlist_files.h"
#include "playback/transport.h"
#include "resources/resource.h"
#include <string>

namespace {

HWND g_dialog = nullptr;   // null while closed
HWND g_list = nullptr;
WNDPROC g_listProc = nullptr;
// An Alt+Up or Alt+Down moved rows since Alt went down: the Alt let go after it is the
// end of that key, not a lone Alt asking for the system menu.
bool g_altTaken = false;
// The entries the list's rows show: the playlist may change under the open dialog (a
// scheduled event, files handed over), and the list then follows it.
std::vector<WString> g_shownEntries;

void FillPlaylistListBox(HWND list, int selectIndex)
{
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    const std::vector<WString>& entries = g_player.playlist;
    SendMessageW(list, LB_INITSTORAGE, entries.size(), entries.size() * 32 * sizeof(WCHAR));
    for (size_t i = 0; i < entries.size(); ++i)
        SendMessageW(list, LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(PlaylistRowText(static_cast<int>(i), entries[i]).c_str()));
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    g_shownEntries = entries;
    if (selectIndex >= 0 && selectIndex < static_cast<int>(entries.size())) SelectOnlyRow(list, selectIndex);
}

// True when the rows show the playlist as it is; otherwise the list is filled again
// (the current item selected), and a key meant for the old rows does nothing.
bool ListShowsPlaylist(HWND list)
{
    if (g_shownEntries == g_player.playlist) return true;
    FillPlaylistListBox(list, g_player.currentIndex);
    return false;
}

// Rows `first` to `last` take their entries' texts in place; the rows around them do
// not move.
void RewriteRows(HWND list, int first, int last)
{
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (int i = first; i <= last; ++i) {
        SendMessageW(list, LB_DELETESTRING, i, 0);
        SendMessageW(list, LB_INSERTSTRING, i,
                     reinterpret_cast<LPARAM>(PlaylistRowText(i, g_player.playlist[static_cast<size_t>(i)]).c_str()));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    g_shownEntries = g_player.playlist;
}

// The rows from `first` on take the entries from `first` on (their numbers change when
// entries before them go): they are dropped from the end and added again, so no row
// before them moves and the list keeps its scroll position.
void RewriteRowsFrom(HWND list, int first)
{
    LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (LRESULT i = SendMessageW(list, LB_GETCOUNT, 0, 0) - 1; i >= first; --i)
        SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
    const std::vector<WString>& entries = g_player.playlist;
    for (size_t i = static_cast<size_t>(first); i < entries.size(); ++i)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PlaylistRowText(static_cast<int>(i), entries[i]).c_str()));
    SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    g_shownEntries = entries;
}

std::vector<int> GetListBoxSelection(HWND list)
{
    std::vector<int> rows;
    LRESULT count = SendMessageW(list, LB_GETSELCOUNT, 0, 0);
    if (count <= 0) return rows;
    rows.resize(static_cast<size_t>(count));
    LRESULT got = SendMessageW(list, LB_GETSELITEMS, rows.size(), reinterpret_cast<LPARAM>(rows.data()));
    rows.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return rows;
}

int CaretRow(HWND list)
{
    LRESULT caret = SendMessageW(list, LB_GETCARETINDEX, 0, 0);
    if (caret < 0 || caret >= static_cast<LRESULT>(g_player.playlist.size())) return -1;
    return static_cast<int>(caret);
}

void PlayCaretRow(HWND dialog, int row)
{
    PlayPlaylistItem(row, true);
    EndDialog(dialog, IDOK);
}

bool DeleteSelection(HWND list)
{
    std::vector<int> selection = GetListBoxSelection(list);
    if (selection.empty()) return false;
    int removed = RemoveEntries(g_player.playlist, g_player.currentIndex, selection);
    int count = static_cast<int>(g_player.playlist.size());
    RewriteRowsFrom(list, selection.front());
    SelectOnlyRow(list, selection.front() < count - 1 ? selection.front() : count - 1);
    Speak(std::to_string(removed) + " " + TranslateUtf8("removed"), true);
    return true;
}

void PasteFromClipboard(HWND list)
{
    std::vector<WString> entries = GetFilesFromClipboard();
    if (entries.empty()) return;
    int caret = CaretRow(list);
    int at = InsertEntries(g_player.playlist, g_player.currentIndex, caret >= 0 ? caret + 1 : -1, entries);
    FillPlaylistListBox(list, at);
    Speak(std::to_string(entries.size()) + " " + TranslateUtf8("files pasted"), true);
}

bool MoveSelection(HWND list, int delta)
{
    std::vector<int> selection = GetListBoxSelection(list);
    if (!MoveEntries(g_player.playlist, g_player.currentIndex, selection, delta)) return false;
    // Only the rows from the one before (or after) the block to its far end change.
    RewriteRows(list, delta < 0 ? selection.front() - 1 : selection.front(),
                delta < 0 ? selection.back() : selection.back() + 1);
    SendMessageW(list, LB_SETSEL, FALSE, -1);
    for (int i : selection) SendMessageW(list, LB_SETSEL, TRUE, i + delta);
    SendMessageW(list, LB_SETCARETINDEX, selection.front() + delta, FALSE);
    NotifyListSelection(list);
    return true;
}

LRESULT CALLBACK PlaylistListBoxProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND dialog = GetParent(list);
    switch (message) {
    case WM_KEYDOWN: {
        if (wParam == VK_ESCAPE) {
            EndDialog(dialog, IDCANCEL);
            return 0;
        }
        if ((wParam == VK_RETURN || wParam == VK_DELETE) && !ListShowsPlaylist(list)) return 0;
        if (wParam == VK_RETURN) {
            int row = CaretRow(list);
            if (row >= 0) {
                PlayCaretRow(dialog, row);
                return 0;
            }
            break;
        }
        if (wParam == VK_DELETE) {
            if (DeleteSelection(list)) return 0;
            break;
        }
        // The key state is asked for only here: the list's other messages (every row
        // added among them) would each pay for it.
        bool ctrl = (wParam == 'A' || wParam == 'V') && (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        if (ctrl && wParam == 'A') {
            SendMessageW(list, LB_SETSEL, TRUE, -1);
            NotifyListSelection(list);
            return 0;
        }
        if (ctrl && wParam == 'V') {
            PasteFromClipboard(list);
            return 0;
        }
        break;
    }
    case WM_SYSKEYDOWN:
        if (wParam == VK_MENU && !(HIWORD(lParam) & KF_REPEAT)) g_altTaken = false;
        if ((wParam == VK_UP || wParam == VK_DOWN) && !ListShowsPlaylist(list)) {
            g_altTaken = true;
            return 0;
        }
        if ((wParam == VK_UP || wParam == VK_DOWN) && MoveSelection(list, wParam == VK_UP ? -1 : 1)) {
            g_altTaken = true;
            return 0;
        }
        break;
    case WM_SYSKEYUP:
    case WM_KEYUP:
        // The default procedure enters the system menu on an Alt released with no other
        // key it saw in between, and the moves above never reach it.
        if (wParam == VK_MENU && g_altTaken) {
            g_altTaken = false;
            return 0;
        }
        break;
    case WM_GETDLGCODE: {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
            return DLGC_WANTALLKEYS;
        break;
    }
    }
    return CallWindowProcW(g_listProc, list, message, wParam, lParam);
}

void SavePlaylist(HWND dialog)
{
    if (g_player.playlist.empty()) {
        ShowMessageBox(dialog, Translate("Playlist is empty."), Translate("Save Playlist"), MB_ICONINFORMATION);
        return;
    }
    FileDialogRequest request;
    request.owner = dialog;
    request.filter = TEXT("M3U Playlist (*.m3u)\0*.m3u\0M3U8 Playlist (*.m3u8)\0*.m3u8\0")
        TEXT("All Files (*.*)\0*.*\0");
    request.defaultExtension = TEXT("m3u");
    request.flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    WString file = AskForSavePath(request, TEXT("playlist.m3u"));
    if (file.empty()) return;
    if (WriteM3uPlaylist(file, g_player.playlist))
        SpeakUtf8(TranslateUtf8("Playlist saved"), true);
    else
        ShowMessageBox(dialog, Translate("Failed to save playlist."), Translate("Error"), MB_ICONERROR);
}

void LayOut(HWND dialog)
{
    SIZE du = ClientDialogUnits(dialog);
    PlaceInDialogUnits(dialog, IDC_PLAYLIST_LIST, 7, 7, du.cx - 14, du.cy - 42);
    PlaceInDialogUnits(dialog, IDC_PLAYLIST_HINT, 7, du.cy - 32, du.cx - 14, 10);
    PlaceInDialogUnits(dialog, IDC_PLAYLIST_SAVE, 7, du.cy - 19, 56, 14);
    InvalidateRect(dialog, nullptr, TRUE);
}

INT_PTR CALLBACK PlaylistManagerDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        LocalizeDialog(dialog);
        g_dialog = dialog;
        g_list = GetDlgItem(dialog, IDC_PLAYLIST_LIST);
        g_listProc = SubclassDialogItem(dialog, IDC_PLAYLIST_LIST, PlaylistListBoxProc);
        FillPlaylistListBox(g_list, g_player.currentIndex);
        SetFocus(g_list);
        return FALSE;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) LayOut(dialog);
        return TRUE;
    case WM_GETMINMAXINFO: SetMinimumTrackSize(lParam, 350, 200); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_PLAYLIST_LIST:
            if (HIWORD(wParam) == LBN_DBLCLK) {
                int row = CaretRow(g_list);
                if (row >= 0) PlayCaretRow(dialog, row);
            }
            return TRUE;
        case IDC_PLAYLIST_SAVE:
            SavePlaylist(dialog);
            SetFocus(g_list);   // back from the file dialog or the message box
            return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        }
        return FALSE;
    case WM_CLOSE: EndDialog(dialog, IDCANCEL); return TRUE;
    case WM_APP_PLAYLIST_CHANGED: {
        ListShowsPlaylist(g_list);
        int index = g_player.currentIndex;
        if (g_settings.playlistFollow && index >= 0 && index < SendMessageW(g_list, LB_GETCOUNT, 0, 0))
            SelectOnlyRow(g_list, index);
        return TRUE;
    }
    case WM_DESTROY:
        if (g_listProc) SubclassDialogItem(dialog, IDC_PLAYLIST_LIST, g_listProc);
        g_listProc = nullptr;
        g_list = nullptr;
        g_dialog = nullptr;
        g_shownEntries.clear();
        return FALSE;
    }
    return FALSE;
}

}  // namespace

void NotifyPlaylistDialog()
{
    if (g_dialog) PostMessageW(g_dialog, WM_APP_PLAYLIST_CHANGED, 0, 0);
}

void ShowPlaylistManager()
{
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PLAYLIST), GetMainWindow(), PlaylistManagerDlgProc,
                    0);
}
