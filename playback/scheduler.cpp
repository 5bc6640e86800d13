// Scheduled events: the due ones run on the main window's scheduler tick, timer
// 403 ends the last one given a duration; the Scheduler dialog (870) lists, toggles
// and removes events, the event dialog (880) adds and edits them.
#include "app/file_dialogs.h"
#include "playback/scheduler.h"
#include "app/dialog_helpers.h"
#include "app/l10n.h"
#include "app/main_window.h"
#include "app/messages.h"
#include "app/portable.h"
#include "app/settings.h"
#include "app/speech_queue.h"
#include "playback/effects_chain.h"
#include "playback/player.h"
#include "playback/recording.h"
#include "playback/schedule_times.h"
#include "playback/transport.h"
#include "playback/video/video.h"
#include "resources/resource.h"
#include "storage/database.h"
#include <commctrl.h>
#include <ctime>

namespace {

// Set only when StartEvent mutes the player for a recording-only event. EndScheduledEvent then
// restores sound only for a mute the scheduler made.
bool g_mutedByScheduler = false;
// The stop action that EndScheduledEvent applies. It is taken from the last started event that has
// a duration, and is STOP_BOTH until then.
int g_scheduledStopAction = STOP_BOTH;

// Reloaded by FillSchedulerList in the list's order, so list row i is g_events[i].
std::vector<ScheduledEvent> g_events;   // the Scheduler dialog's rows
// Set by RunEventDialog only for the duration of the modal call. When editing, it points at the
// caller's copy of the row.
const ScheduledEvent* g_editing = nullptr;   // the event dialog 880 edits; null when adding
// The list box's own window procedure, used to pass on messages the subclass does not handle and
// restored on WM_DESTROY.
WNDPROC g_listProc = nullptr;

int64_t Now()
{
    return static_cast<int64_t>(time(nullptr));
}

// Plays the event's item; true when the event asks for a recording.
bool StartEvent(const ScheduledEvent& e)
{
    // An action outside the range starts nothing and asks for no recording.
    if (e.action < SCHEDULE_PLAY || e.action > SCHEDULE_PLAY_AND_RECORD) return false;
    // The playlist becomes the event's one item. For a radio event, SaveEvent stored the station's
    // URL as the path.
    g_player.currentIndex = -1;
    g_player.playlist.assign(1, e.sourcePath);
    // For a recording-only event, the mute is set before the item starts, and it is pushed to mpv
    // and the volume attribute after the item starts.
    if (e.action == SCHEDULE_RECORD) {
        g_player.muted = true;
        g_mutedByScheduler = true;
    }
    PlayPlaylistItem(0, true);
    if (e.action == SCHEDULE_RECORD) {
        if (g_player.mode == PlaybackMode::Video) SetMpvMute(true);
        ApplyLegacyVolumeAttribute();
    }
    // A duration of 0 sets no end timer. SetTimer with the same ID replaces a pending timer, so
    // the last event with a duration decides when and how the events end.
    if (e.durationMinutes > 0) {
        g_scheduledStopAction = e.stopAction;
        SetTimer(GetMainWindow(), TIMER_SCHEDULE_END, ScheduleEndMilliseconds(e.durationMinutes), nullptr);
    }
    // True for every action in the range except SCHEDULE_PLAY.
    return e.action != SCHEDULE_PLAY;
}

void Reschedule(const ScheduledEvent& e, int64_t now)
{
    // A one-off event is disabled after running. A repeating event moves to its next time after
    // now.
    if (e.repeatType == REPEAT_ONCE)
        SetScheduledEventEnabled(e.id, false);
    else
        SetScheduledEventTime(e.id, NextScheduledTime(e.scheduledTime, e.repeatType, now));
}

}  // namespace

void RunDueScheduledEvents()
{
    int64_t now = Now();
    bool record = false;
    std::vector<WString> names;
    for (const ScheduledEvent& e : LoadDueScheduledEvents(now)) {
        // Each due event in turn is stamped with this run time, started, named, and then disabled
        // or moved to its next time.
        SetScheduledEventLastRun(e.id, now);
        if (StartEvent(e)) record = true;
        names.push_back(e.name);
        Reschedule(e, now);
    }
    // Events due at one tick replace each other's item at once, and a recording ends
    // with its stream: the recording starts once, when the last item plays, unless one
    // is running then. Each event is named after it.
    if (record) {
        // The marker of a recording that ended with a replaced stream is cleared first, so
        // isRecording tells whether one still runs and the toggle starts a new recording rather
        // than stopping one.
        ForgetEndedRecording();
        if (!g_player.isRecording) ToggleRecording();
    }
    // The names are spoken only after all due events have started, in the order they ran.
    for (const WString& name : names) Speak(WideToUtf8(WString(Translate("Scheduled event:")) + TEXT(" ") + name), true);
}

void EndScheduledEvent()
{
    // Sound is restored first, whatever stop action follows.
    if (g_mutedByScheduler) {
        g_mutedByScheduler = false;
        g_player.muted = false;
        if (g_player.mode == PlaybackMode::Video) SetMpvMute(false);
        ApplyLegacyVolumeAttribute();
    }
    switch (g_scheduledStopAction) {
    case STOP_BOTH:
        StopPlayback();
        if (g_player.isRecording) StopRecording();
        SpeakUtf8(TranslateUtf8("Scheduled event ended"), true);
        break;
    case STOP_PLAYBACK_ONLY:
        StopPlayback();
        SpeakUtf8(TranslateUtf8("Scheduled playback ended"), true);
        break;
    // Says nothing when no recording is running.
    case STOP_RECORDING_ONLY:
        if (g_player.isRecording) {
            StopRecording();
            SpeakUtf8(TranslateUtf8("Scheduled recording ended"), true);
        }
        break;
    default: break;
    }
}

// ---- The Add/Edit Scheduled Event dialog ----

namespace {

struct ComboItems {
    int id;
    std::vector<const char*> texts;
};

// Entries are added in this order, so a selected index is the value SaveEvent stores and the value
// SelectCombo later selects.
const ComboItems kCombos[] = {
    {IDC_EVENT_ACTION, {"Playback", "Recording", "Both"}},
    {IDC_EVENT_SOURCE, {"File", "Radio"}},
    {IDC_EVENT_REPEAT, {"Once", "Daily", "Weekly", "Weekdays", "Weekends", "Monthly"}},
    {IDC_EVENT_STOP, {"Both", "Playback only", "Recording only"}},
};

// The selected index, or CB_ERR (-1) when nothing is selected.
int ComboSelection(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
}

void SelectCombo(HWND dialog, int id, int index)
{
    // An index the combo does not have, such as a stored value out of range or -1, falls back to
    // the first entry.
    if (SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0) == CB_ERR)
        SendDlgItemMessageW(dialog, id, CB_SETCURSEL, 0, 0);
}

void UpdateScheduleSourceControls(HWND dialog)
{
    // Only the source's own controls are shown: the file edit and Browse for a file, or the
    // station combo for radio.
    bool file = ComboSelection(dialog, IDC_EVENT_SOURCE) == SCHEDULE_SOURCE_FILE;
    ShowWindow(GetDlgItem(dialog, IDC_EVENT_FILE), file ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDC_EVENT_BROWSE), file ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDC_EVENT_RADIO), file ? SW_HIDE : SW_SHOW);
}

void SetPickers(HWND dialog, int64_t t)
{
    struct tm local;
    // If the time cannot be converted, the pickers keep what they already show.
    if (!LocalTime(static_cast<time_t>(t), local)) return;
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(local.tm_year + 1900);
    st.wMonth = static_cast<WORD>(local.tm_mon + 1);
    st.wDay = static_cast<WORD>(local.tm_mday);
    st.wDayOfWeek = static_cast<WORD>(local.tm_wday);
    st.wHour = static_cast<WORD>(local.tm_hour);
    st.wMinute = static_cast<WORD>(local.tm_min);
    // Both pickers get the same value. The date picker shows its day and the time picker its hour
    // and minute, with seconds left at 0.
    SendDlgItemMessageW(dialog, IDC_EVENT_DATE, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    SendDlgItemMessageW(dialog, IDC_EVENT_TIME, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}

// The date picker's day with the time picker's hour and minute, in local time.
int64_t PickedTime(HWND dialog)
{
    SYSTEMTIME date = {}, clock = {};
    SendDlgItemMessageW(dialog, IDC_EVENT_DATE, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
    SendDlgItemMessageW(dialog, IDC_EVENT_TIME, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&clock));
    struct tm local = {};
    local.tm_year = date.wYear - 1900;
    local.tm_mon = date.wMonth - 1;
    local.tm_mday = date.wDay;
    local.tm_hour = clock.wHour;
    local.tm_min = clock.wMinute;
    // The value -1 lets mktime decide whether daylight saving applies on that date. Seconds are 0,
    // so the event falls on the minute.
    local.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&local));
}

void InitEventDialog(HWND dialog)
{
    // Translated before it is filled, so that no name or path the user gave is taken
    // for an English text of the dialog.
    LocalizeDialog(dialog);
    SetWindowTextW(dialog, Translate(g_editing ? "Edit Scheduled Event" : "Add Scheduled Event"));
    for (const ComboItems& combo : kCombos) {
        for (const char* text : combo.texts)
            SendDlgItemMessageW(dialog, combo.id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Translate(text)));
        SendDlgItemMessageW(dialog, combo.id, CB_SETCURSEL, 0, 0);
    }
    HWND radio = GetDlgItem(dialog, IDC_EVENT_RADIO);
    for (const RadioFavorite& f : LoadRadioFavorites()) {
        // Each station's favorite id is kept as item data, so stations are matched by id rather
        // than by position or name.
        LRESULT item = SendMessageW(radio, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.name.c_str()));
        if (item >= 0) SendMessageW(radio, CB_SETITEMDATA, static_cast<WPARAM>(item), f.id);
    }
    if (SendMessageW(radio, CB_GETCOUNT, 0, 0) > 0) SendMessageW(radio, CB_SETCURSEL, 0, 0);
    CheckDlgButton(dialog, IDC_EVENT_ENABLED, BST_CHECKED);
    SetDlgItemTextW(dialog, IDC_EVENT_DURATION, TEXT("0"));
    // These limits match the lengths SaveEvent reads back: 255 for the name and 259 for the path.
    SendDlgItemMessageW(dialog, IDC_EVENT_NAME, EM_LIMITTEXT, 255, 0);
    SendDlgItemMessageW(dialog, IDC_EVENT_FILE, EM_LIMITTEXT, 259, 0);
    if (const ScheduledEvent* e = g_editing) {
        SetDlgItemTextW(dialog, IDC_EVENT_NAME, e->name.c_str());
        SelectCombo(dialog, IDC_EVENT_ACTION, e->action);
        SelectCombo(dialog, IDC_EVENT_SOURCE, e->sourceType);
        if (e->sourceType == SCHEDULE_SOURCE_RADIO) {
            // If the stored station is no longer a favorite, the first station stays selected.
            LRESULT count = SendMessageW(radio, CB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < count; ++i)
                if (SendMessageW(radio, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == e->radioStationId) {
                    SendMessageW(radio, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
                    break;
                }
        } else {
            SetDlgItemTextW(dialog, IDC_EVENT_FILE, e->sourcePath.c_str());
        }
        SetPickers(dialog, e->scheduledTime);
        SelectCombo(dialog, IDC_EVENT_REPEAT, e->repeatType);
        CheckDlgButton(dialog, IDC_EVENT_ENABLED, e->enabled ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemInt(dialog, IDC_EVENT_DURATION, static_cast<UINT>(e->durationMinutes), FALSE);
        SelectCombo(dialog, IDC_EVENT_STOP, e->stopAction);
    } else {
        // A new event starts one hour from now and takes the current playlist item, if any, as its
        // file.
        SetPickers(dialog, Now() + 3600);
        int index = g_player.currentIndex;
        if (index >= 0 && index < static_cast<int>(g_player.playlist.size()))
            SetDlgItemTextW(dialog, IDC_EVENT_FILE, g_player.playlist[static_cast<size_t>(index)].c_str());
    }
    UpdateScheduleSourceControls(dialog);
    SetFocus(GetDlgItem(dialog, IDC_EVENT_NAME));
}

// Returns void so that the checks in SaveEvent can return it directly. Focus goes back to the
// field that needs fixing.
void Refuse(HWND dialog, const char* text, int focus)
{
    MessageBoxW(dialog, Translate(text), Translate("Add Schedule"), MB_ICONWARNING);
    SetFocus(GetDlgItem(dialog, focus));
}

void BrowseForFile(HWND dialog)
{
    WCHAR file[MAX_PATH] = {0};
    // The field's current text seeds the buffer passed to the file dialog.
    GetDlgItemTextW(dialog, IDC_EVENT_FILE, file, MAX_PATH);
    // Each filter is a name and a pattern separated by NULs. The literal's own terminator supplies
    // the second NUL that ends the list.
    static const WCHAR kFilter[] =
        TEXT("All Supported\0*.mp3;*.wav;*.ogg;*.oga;*.flac;*.m4a;*.m4b;*.wma;*.aac;*.opus;*.aiff;*.ape;*.wv;")
        TEXT("*.mid;*.midi\0All Files (*.*)\0*.*\0");
    FileDialogRequest request;
    request.owner = dialog;
    request.filter = kFilter;
    request.title = Translate("Select Audio File");
    request.flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    std::vector<WCHAR> buffer(file, file + MAX_PATH);
    if (AskForFileName(request, false, buffer)) SetDlgItemTextW(dialog, IDC_EVENT_FILE, buffer.data());
}

void SaveEvent(HWND dialog)
{
    WString name = DialogItemText(dialog, IDC_EVENT_NAME, 255);
    int source = ComboSelection(dialog, IDC_EVENT_SOURCE);
    HWND radio = GetDlgItem(dialog, IDC_EVENT_RADIO);
    WString path;
    int stationId = 0;
    // Checks run in order, the name first and then the station or file. The first failure warns
    // and keeps the dialog open.
    if (name.empty()) return Refuse(dialog, "Please enter a name.", IDC_EVENT_NAME);
    if (source == SCHEDULE_SOURCE_RADIO) {
        LRESULT item = SendMessageW(radio, CB_GETCURSEL, 0, 0);
        if (item == CB_ERR) return Refuse(dialog, "Please select a radio station.", IDC_EVENT_RADIO);
        stationId = static_cast<int>(SendMessageW(radio, CB_GETITEMDATA, static_cast<WPARAM>(item), 0));
        // The station's URL is looked up by id. If no favorite has that id, the path stays empty.
        for (const RadioFavorite& f : LoadRadioFavorites())
            if (f.id == stationId) path = f.url;
    } else {
        path = DialogItemText(dialog, IDC_EVENT_FILE, 259);
        if (path.empty()) return Refuse(dialog, "Please select a file.", IDC_EVENT_FILE);
    }
    BOOL read = FALSE;
    // The value is read as signed so a negative entry is detected. An unreadable or negative
    // duration becomes 0, which sets no end timer.
    int duration = static_cast<int>(GetDlgItemInt(dialog, IDC_EVENT_DURATION, &read, TRUE));
    if (!read || duration < 0) duration = 0;
    int action = ComboSelection(dialog, IDC_EVENT_ACTION), repeat = ComboSelection(dialog, IDC_EVENT_REPEAT);
    int stop = ComboSelection(dialog, IDC_EVENT_STOP);
    bool enabled = IsDlgButtonChecked(dialog, IDC_EVENT_ENABLED) == BST_CHECKED;
    int64_t when = PickedTime(dialog);
    // AddScheduledEvent counts as saved when it returns 0 or more. On failure an error is shown
    // and the dialog stays open.
    bool saved = g_editing ? UpdateScheduledEvent(g_editing->id, name, action, source, path, stationId, when, repeat,
                                                  enabled, duration, stop)
                           : AddScheduledEvent(name, action, source, path, stationId, when, repeat, enabled, duration,
                                               stop) >= 0;
    if (saved) {
        EndDialog(dialog, IDOK);
    } else if (g_editing) {
        MessageBoxW(dialog, Translate("Failed to update scheduled event."), Translate("Edit Schedule"), MB_ICONERROR);
    } else {
        MessageBoxW(dialog, Translate("Failed to add scheduled event."), Translate("Add Schedule"), MB_ICONERROR);
    }
}

INT_PTR CALLBACK ScheduledEventDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    // Returns FALSE because InitEventDialog already put focus on the name field.
    case WM_INITDIALOG: InitEventDialog(dialog); return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_EVENT_SOURCE:
            // Only a selection change re-shows the source controls; other combo notifications are
            // ignored.
            if (HIWORD(wParam) == CBN_SELCHANGE) UpdateScheduleSourceControls(dialog);
            return TRUE;
        case IDC_EVENT_BROWSE: BrowseForFile(dialog); return TRUE;
        case IDOK: SaveEvent(dialog); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

INT_PTR RunEventDialog(HWND owner, const ScheduledEvent* editing)
{
    // g_editing is cleared after the modal loop, so it never outlives the caller's copy.
    g_editing = editing;
    INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SCHEDULE_EVENT), owner,
                                     ScheduledEventDlgProc, 0);
    g_editing = nullptr;
    return result;
}

// ---- The Scheduler dialog ----

void FillSchedulerList(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_SCHEDULE_LIST);
    // The list and g_events are rebuilt together so that rows keep matching events.
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    g_events = LoadScheduledEvents();
    for (const ScheduledEvent& e : g_events)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.display.c_str()));
}

int ValidRow(HWND dialog)
{
    int row = SelectedRow(GetDlgItem(dialog, IDC_SCHEDULE_LIST));
    // Returns -1 when nothing is selected or the selection lies past g_events.
    return row >= 0 && row < static_cast<int>(g_events.size()) ? row : -1;
}

void SelectRowAfterChange(HWND dialog, int row)
{
    int count = static_cast<int>(g_events.size());
    // After a change the same index is reselected, or the new last row. Deleting row 2 of 3 leaves
    // 2 rows and selects row 1.
    if (count > 0) SelectOnlyRow(GetDlgItem(dialog, IDC_SCHEDULE_LIST), row < count ? row : count - 1);
}

void ToggleRow(HWND dialog)
{
    int row = ValidRow(dialog);
    if (row < 0) return;
    // The new state comes from the cached row. If storing fails, nothing is spoken or reloaded.
    bool enable = !g_events[static_cast<size_t>(row)].enabled;
    if (!SetScheduledEventEnabled(g_events[static_cast<size_t>(row)].id, enable)) return;
    SpeakUtf8(TranslateUtf8(enable ? "Enabled" : "Disabled"), true);
    FillSchedulerList(dialog);
    SelectRowAfterChange(dialog, row);
}

void DeleteRow(HWND dialog)
{
    int row = ValidRow(dialog);
    // A failed delete leaves the list as it is and says nothing.
    if (row < 0 || !DeleteScheduledEvent(g_events[static_cast<size_t>(row)].id)) return;
    SpeakUtf8(TranslateUtf8("Schedule removed"), true);
    FillSchedulerList(dialog);
    SelectRowAfterChange(dialog, row);
}

LRESULT CALLBACK SchedulerListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND dialog = GetParent(list);
    // Enter toggles, Delete removes, and Escape closes the dialog by sending it a cancel command.
    if (message == WM_KEYDOWN) {
        switch (wParam) {
        case VK_RETURN: ToggleRow(dialog); return 0;
        case VK_DELETE: DeleteRow(dialog); return 0;
        case VK_ESCAPE: SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0); return 0;
        }
    } else if (message == WM_GETDLGCODE) {
        // Claiming these keys keeps the dialog manager from treating Enter and Escape as the
        // default button and Cancel, so they reach the WM_KEYDOWN handling.
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg && msg->message == WM_KEYDOWN &&
            (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_DELETE))
            return DLGC_WANTALLKEYS;
    }
    return CallWindowProcW(g_listProc, list, message, wParam, lParam);
}

void LayOutScheduler(HWND dialog)
{
    // Positions are in dialog units. The list fills the client area below a 20-unit margin, and
    // the buttons sit 21 units above the bottom. With a client height of 200, the list is 154 high
    // and the buttons start at 179.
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
        // The list's original procedure is saved for SchedulerListProc and for restoring on
        // WM_DESTROY.
        g_listProc = SubclassDialogItem(dialog, IDC_SCHEDULE_LIST, SchedulerListProc);
        LocalizeDialog(dialog);
        FillSchedulerList(dialog);
        SetFocus(list);
        // The first row is selected so that Enter and Delete act at once.
        if (!g_events.empty()) SelectOnlyRow(list, 0);
        return FALSE;
    }
    case WM_SIZE:
        // Minimizing leaves the layout as it is.
        if (wParam != SIZE_MINIMIZED) LayOutScheduler(dialog);
        return TRUE;
    // Resizing is bounded below at 300 by 200.
    case WM_GETMINMAXINFO: SetMinimumTrackSize(lParam, 300, 200); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SCHEDULE_ADD:
            // After an addition, the list is reloaded but no row is selected by code.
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
            // The row is copied so that the dialog reads a stable event, independent of g_events.
            ScheduledEvent editing = g_events[static_cast<size_t>(row)];
            if (RunEventDialog(dialog, &editing) == IDOK) {
                FillSchedulerList(dialog);
                SelectRowAfterChange(dialog, row);
                SpeakUtf8(TranslateUtf8("Schedule updated"), true);
            }
            return TRUE;
        }
        case IDC_SCHEDULE_LIST:
            // A double-click toggles the row, like Enter.
            if (HIWORD(wParam) == LBN_DBLCLK) ToggleRow(dialog);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        // The original list procedure is put back before the list is destroyed.
        if (g_listProc) SubclassDialogItem(dialog, IDC_SCHEDULE_LIST, g_listProc);
        g_listProc = nullptr;
        return FALSE;
    }
    return FALSE;
}

}  // namespace

void ShowSchedulerDialog()
{
    // Modal over the main window; returns when the dialog closes.
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SCHEDULER), GetMainWindow(), SchedulerDlgProc, 0);
}
