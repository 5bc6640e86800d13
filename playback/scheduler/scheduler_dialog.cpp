// The Scheduler dialog (870): lists the scheduled events, toggles and removes them,
// and opens the event dialog to add or edit one.
#include "playback/scheduler/scheduler.h"
#include "base/dialog_helpers.h"
#include "base/l10n.h"
#include "base/window_link.h"
#include "base/speech_queue.h"
#include "playback/scheduler/event_dialog.h"
#include "resources/resource.h"
#include "storage/database.h"

namespace {

// Loaded events in list order: row i was added from g_events[i], so a row index serves both. Every
// change reloads them.
std::vector<ScheduledEvent> g_events;   // the dialog's rows
// The list box's previous window procedure. SchedulerListProc forwards to it, and WM_DESTROY puts
// it back.
WNDPROC g_listProc = nullptr;

// Clears the rows, which also drops the selection, then reloads from the database. The rows
// therefore show what is stored, not what was last edited.
void FillSchedulerList(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_SCHEDULE_LIST);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    g_events = LoadScheduledEvents();
    for (const ScheduledEvent& e : g_events)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.display.c_str()));
}

// -1 when no row is selected or the row has no matching loaded event.
int ValidRow(HWND dialog)
{
    int row = SelectedRow(GetDlgItem(dialog, IDC_SCHEDULE_LIST));
    return row >= 0 && row < static_cast<int>(g_events.size()) ? row : -1;
}

// Keeps the selection at the same position, clamped to the last row. For example, deleting row 2
// of three leaves two rows and selects row 1. An empty list selects nothing.
void SelectRowAfterChange(HWND dialog, int row)
{
    int count = static_cast<int>(g_events.size());
    if (count > 0) SelectOnlyRow(GetDlgItem(dialog, IDC_SCHEDULE_LIST), row < count ? row : count - 1);
}

// Announces only after the database accepts the change. A failed write leaves the list and speech
// untouched.
void ToggleRow(HWND dialog)
{
    int row = ValidRow(dialog);
    if (row < 0) return;
    bool enable = !g_events[static_cast<size_t>(row)].enabled;
    if (!SetScheduledEventEnabled(g_events[static_cast<size_t>(row)].id, enable)) return;
    SpeakUtf8(TranslateUtf8(enable ? "Enabled" : "Disabled"), true);
    FillSchedulerList(dialog);
    SelectRowAfterChange(dialog, row);
}

void DeleteRow(HWND dialog)
{
    int row = ValidRow(dialog);
    if (row < 0 || !DeleteScheduledEvent(g_events[static_cast<size_t>(row)].id)) return;
    SpeakUtf8(TranslateUtf8("Schedule removed"), true);
    FillSchedulerList(dialog);
    SelectRowAfterChange(dialog, row);
}

// Enter toggles, Delete removes and Escape closes. WM_GETDLGCODE claims these keys because
// otherwise the dialog manager would take Enter and Escape as default-button and cancel before the
// list saw WM_KEYDOWN. The MSG pointer can be null.
LRESULT CALLBACK SchedulerListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND dialog = GetParent(list);
    if (message == WM_KEYDOWN) {
        switch (wParam) {
        case VK_RETURN: ToggleRow(dialog); return 0;
        case VK_DELETE: DeleteRow(dialog); return 0;
        case VK_ESCAPE: SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0); return 0;
        }
    } else if (message == WM_GETDLGCODE) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg && msg->message == WM_KEYDOWN &&
            (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_DELETE))
            return DLGC_WANTALLKEYS;
    }
    return CallWindowProcW(g_listProc, list, message, wParam, lParam);
}

// Positions come from the client size in dialog units. The list fills the space between the top
// margin and the button row 21 units from the bottom, and Close stays at the right edge.
void LayOutScheduler(HWND dialog)
{
    SIZE du = ClientDialogUnits(dialog);
    PlaceInDialogUnits(dialog, IDC_SCHEDULE_LIST, 7, 20, du.cx - 14, du.cy - 46);
    PlaceInDialogUnits(dialog, IDC_SCHEDULE_ADD, 7, du.cy - 21, 50, 14);
    PlaceInDialogUnits(dialog, IDC_SCHEDULE_EDIT, 64, du.cy - 21, 50, 14);
    PlaceInDialogUnits(dialog, IDCANCEL, du.cx - 57, du.cy - 21, 50, 14);
    InvalidateRect(dialog, nullptr, TRUE);
}

INT_PTR CALLBACK SchedulerDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        HWND list = GetDlgItem(dialog, IDC_SCHEDULE_LIST);
        // Subclassing comes first, so the key handling is in place before the list can receive
        // input.
        g_listProc = SubclassDialogItem(dialog, IDC_SCHEDULE_LIST, SchedulerListProc);
        LocalizeDialog(dialog);
        FillSchedulerList(dialog);
        // Focus goes on the list with its first row selected. Returning FALSE keeps that focus.
        SetFocus(list);
        if (!g_events.empty()) SelectOnlyRow(list, 0);
        return FALSE;
    }
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) LayOutScheduler(dialog);
        return TRUE;
    case WM_GETMINMAXINFO: SetMinimumTrackSize(lParam, 300, 200); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SCHEDULE_ADD:
            if (RunEventDialog(dialog, nullptr) == IDOK) {
                FillSchedulerList(dialog);
                SpeakUtf8(TranslateUtf8("Schedule added"), true);
            }
            return TRUE;
        case IDC_SCHEDULE_EDIT: {
            int row = ValidRow(dialog);
            if (row < 0) {
                SpeakUtf8(TranslateUtf8("No schedule selected"), true);
                return TRUE;
            }
            // A copy, since FillSchedulerList replaces g_events. The pointer handed to the event
            // dialog refers to this local copy.
            ScheduledEvent editing = g_events[static_cast<size_t>(row)];
            if (RunEventDialog(dialog, &editing) == IDOK) {
                FillSchedulerList(dialog);
                SelectRowAfterChange(dialog, row);
                SpeakUtf8(TranslateUtf8("Schedule updated"), true);
            }
            return TRUE;
        }
        case IDC_SCHEDULE_LIST:
            // A double-click toggles, just as Enter does.
            if (HIWORD(wParam) == LBN_DBLCLK) ToggleRow(dialog);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        // The previous procedure is put back while the list still exists, and the stored pointer
        // is cleared for the next opening.
        if (g_listProc) SubclassDialogItem(dialog, IDC_SCHEDULE_LIST, g_listProc);
        g_listProc = nullptr;
        return FALSE;
    }
    return FALSE;
}

}  // namespace

// Modal and owned by the main window; it returns when the dialog closes.
void ShowSchedulerDialog()
{
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SCHEDULER), GetMainWindow(), SchedulerDlgProc, 0);
}
