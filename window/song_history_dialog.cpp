// The Song History dialog (991): the newest stream titles with the local time each
// was heard, Copy (button and Ctrl+C in the list) and Clear.
#include "window/song_history_dialog.h"
#include "base/dialog_helpers.h"
#include "base/l10n.h"
#include "window/main_window.h"
#include "base/portable.h"
#include "base/speech_queue.h"
#include "base/seams.h"
#include "resources/resource.h"
#include "storage/database.h"
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// What the list shows, newest first: row i is entry i.
std::vector<SongHistoryEntry> g_songHistory;
// The list's own procedure, kept when it is subclassed; every message the subclass does not take
// is passed to it, and it is put back at WM_DESTROY.
WNDPROC g_listProc = nullptr;

void FillSongHistoryList(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_SONG_LIST);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // Reloaded on each fill, so after Clear or on opening, row i and g_songHistory[i] stay in step
    // for CopySelected.
    g_songHistory = LoadSongHistory();
    for (const SongHistoryEntry& e : g_songHistory)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(SongHistoryRow(e.title, e.timestamp).c_str()));
    if (!g_songHistory.empty()) SelectOnlyRow(list, 0);
}

void CopySelected(HWND dialog)
{
    int row = SelectedRow(GetDlgItem(dialog, IDC_SONG_LIST));
    // No selection gives -1; the bounds check also keeps a row out of step with the vector from
    // indexing past it.
    if (row >= 0 && row < static_cast<int>(g_songHistory.size()))
        CopySongToClipboard(dialog, g_songHistory[static_cast<size_t>(row)].title);
}

LRESULT CALLBACK SongHistoryListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            EndDialog(GetParent(list), IDCANCEL);
            return 0;
        }
        // The high bit of GetKeyState is set while Ctrl is held down.
        if (wParam == 'C' && (GetKeyState(VK_CONTROL) & 0x8000)) {
            CopySelected(GetParent(list));
            return 0;
        }
        break;
    case WM_CHAR:
        if (wParam == 3) return 0;   // Ctrl+C: neither a type-ahead search nor a beep
        break;
    case WM_GETDLGCODE: {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        // Asking for all keys when Escape comes makes the list get it as WM_KEYDOWN, where the
        // case above closes the dialog.
        if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return DLGC_WANTALLKEYS;
        break;
    }
    }
    return CallWindowProcW(g_listProc, list, message, wParam, lParam);
}

// The controls follow the dialog's size; positions in dialog units.
void LayOut(HWND dialog)
{
    // For a client area of 200 x 150 dialog units the list spans 186 x 100 from (7, 22), the
    // buttons sit at y 128, and Close at x 143 keeps a 7-unit margin on the right.
    SIZE du = ClientDialogUnits(dialog);
    PlaceInDialogUnits(dialog, IDC_SONG_LIST, 7, 22, du.cx - 14, du.cy - 50);
    PlaceInDialogUnits(dialog, IDC_SONG_COPY, 7, du.cy - 22, 50, 14);
    PlaceInDialogUnits(dialog, IDC_SONG_CLEAR, 62, du.cy - 22, 50, 14);
    PlaceInDialogUnits(dialog, IDCANCEL, du.cx - 57, du.cy - 22, 50, 14);
    // Repainting the whole dialog clears what the controls left behind where they stood before the
    // move.
    InvalidateRect(dialog, nullptr, TRUE);
}

INT_PTR CALLBACK SongHistoryDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        LocalizeDialog(dialog);
        HWND list = GetDlgItem(dialog, IDC_SONG_LIST);
        // One tab stop, in dialog units, lines up the time column after the tab that
        // SongHistoryRow puts after each title.
        INT tabStop = 260;
        SendMessageW(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
        // Subclassed before filling and focusing, so the list's keys go through
        // SongHistoryListProc from the start.
        g_listProc = SubclassDialogItem(dialog, IDC_SONG_LIST, SongHistoryListProc);
        FillSongHistoryList(dialog);
        SetFocus(list);
        return FALSE;
    }
    case WM_SIZE:
        // A minimized dialog gets a zero client size; laying out then would squeeze the controls,
        // so it is skipped.
        if (wParam != SIZE_MINIMIZED) LayOut(dialog);
        return TRUE;
    case WM_GETMINMAXINFO: SetMinimumTrackSize(lParam, 300, 200); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_SONG_COPY: CopySelected(dialog); return TRUE;
        case IDC_SONG_CLEAR:
            if (ShowMessageBox(dialog, Translate("Clear all song history?"), Translate("Song History"),
                            MB_ICONQUESTION | MB_YESNO) == IDYES) {
                ClearSongHistory();
                FillSongHistoryList(dialog);
                // The message box took the focus; it goes back to the refilled list.
                SetFocus(GetDlgItem(dialog, IDC_SONG_LIST));
            }
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        // The original procedure is put back before the list is destroyed, and the saved one is
        // reset for the next opening.
        if (g_listProc) SubclassDialogItem(dialog, IDC_SONG_LIST, g_listProc);
        g_listProc = nullptr;
        return FALSE;
    }
    return FALSE;
}

}  // namespace

WString SongHistoryRow(const WString& title, int64_t timestamp)
{
    char when[32] = "";
    struct tm local;
    // The time takes 19 characters and fits in 32; when LocalTime fails it stays empty and the row
    // ends in a bare tab.
    if (LocalTime(static_cast<time_t>(timestamp), local)) strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    return title + TEXT("\t") + Utf8ToWide(when);
}

void CopySongToClipboard(HWND owner, const WString& title)
{
    if (title.empty() || !OpenClipboard(owner)) return;
    EmptyClipboard();
    // Includes the terminating null: a five-character title takes 12 bytes.
    size_t bytes = (title.size() + 1) * sizeof(WCHAR);
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* data = GlobalLock(block)) {
            memcpy(data, title.c_str(), bytes);
            GlobalUnlock(block);
            // Once SetClipboardData succeeds the clipboard owns the block; on each failure path it
            // is freed here instead.
            if (SetClipboardData(CF_UNICODETEXT, block)) {
                SpeakUtf8(TranslateUtf8("Song copied"), true);
            } else {
                GlobalFree(block);
            }
        } else {
            GlobalFree(block);
        }
    }
    CloseClipboard();
}

void ShowSongHistoryDialog()
{
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SONG_HISTORY), GetMainWindow(), SongHistoryDlgProc,
                    0);
}
