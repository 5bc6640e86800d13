// The Add/Edit Scheduled Event dialog (880): adds an event or edits the one given.
#include "playback/scheduler/event_dialog.h"
#include "base/dialog_helpers.h"
#include "base/file_dialogs.h"
#include "base/media_types.h"
#include "base/l10n.h"
#include "base/portable.h"
#include "base/settings.h"
#include "base/seams.h"
#include "playback/player.h"
#include "playback/scheduler/schedule_times.h"
#include "resources/resource.h"
#include "storage/database.h"
#include <commctrl.h>
#include <ctime>

namespace {

// The event being edited, or null when adding. RunEventDialog sets it around the modal call, and
// InitEventDialog and SaveEvent read it. The caller's event outlives the dialog because
// DialogBoxParamW returns only after EndDialog.
const ScheduledEvent* g_editing = nullptr;   // the event edited; null when adding

// One combo box and its entries in order. An entry's position is the value saved for it: SaveEvent
// stores ComboSelection's index and InitEventDialog selects the stored number. Reordering these
// texts changes the meaning of events already saved.
struct ComboItems {
    int id;
    std::vector<const char*> texts;
};

// English texts, translated as each is added, so the stored index never depends on the language.
const ComboItems kCombos[] = {
    {IDC_EVENT_ACTION, {"Playback", "Recording", "Both"}},
    {IDC_EVENT_SOURCE, {"File", "Radio"}},
    {IDC_EVENT_REPEAT, {"Once", "Daily", "Weekly", "Weekdays", "Weekends", "Monthly"}},
    {IDC_EVENT_STOP, {"Both", "Playback only", "Recording only"}},
};

// CB_ERR (-1) when nothing is selected.
int ComboSelection(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
}

// A stored value with no matching entry falls back to the first one. For example, repeat 9 with
// six entries shows "Once". CB_SETCURSEL also returns CB_ERR for -1, so a negative value falls
// back the same way.
void SelectCombo(HWND dialog, int id, int index)
{
    if (SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0) == CB_ERR)
        SendDlgItemMessageW(dialog, id, CB_SETCURSEL, 0, 0);
}

// A file source shows the path box and Browse, and anything else shows the station list. A missing
// selection (CB_ERR) therefore counts as radio.
void UpdateScheduleSourceControls(HWND dialog)
{
    bool file = ComboSelection(dialog, IDC_EVENT_SOURCE) == SCHEDULE_SOURCE_FILE;
    ShowDialogItem(dialog, IDC_EVENT_FILE, file, IDC_EVENT_SOURCE);
    ShowDialogItem(dialog, IDC_EVENT_BROWSE, file, IDC_EVENT_SOURCE);
    ShowDialogItem(dialog, IDC_EVENT_RADIO, !file, IDC_EVENT_SOURCE);
}

// One SYSTEMTIME feeds both pickers: the date picker keeps its day and the time picker its clock.
// Seconds stay zero. If the time cannot be converted to local time, both pickers keep what they
// held.
void SetPickers(HWND dialog, int64_t t)
{
    struct tm local;
    if (!LocalTime(static_cast<time_t>(t), local)) return;
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(local.tm_year + 1900);
    st.wMonth = static_cast<WORD>(local.tm_mon + 1);
    st.wDay = static_cast<WORD>(local.tm_mday);
    st.wDayOfWeek = static_cast<WORD>(local.tm_wday);
    st.wHour = static_cast<WORD>(local.tm_hour);
    st.wMinute = static_cast<WORD>(local.tm_min);
    SendDlgItemMessageW(dialog, IDC_EVENT_DATE, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    SendDlgItemMessageW(dialog, IDC_EVENT_TIME, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}

// The date picker's day with the time picker's hour and minute, in local time.
int64_t PickedTime(HWND dialog)
{
    // tm_isdst -1 lets mktime choose summer or winter time for that day. Seconds stay zero, so a
    // picked event falls on a whole minute.
    SYSTEMTIME date = {}, clock = {};
    SendDlgItemMessageW(dialog, IDC_EVENT_DATE, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
    SendDlgItemMessageW(dialog, IDC_EVENT_TIME, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&clock));
    struct tm local = {};
    local.tm_year = date.wYear - 1900;
    local.tm_mon = date.wMonth - 1;
    local.tm_mday = date.wDay;
    local.tm_hour = clock.wHour;
    local.tm_min = clock.wMinute;
    local.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&local));
}

// Steps run in order: combos and defaults are filled first, then an edited event's values
// overwrite them. Last, the source controls are shown to match.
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
    // Each station's id goes into its item data, so the selection maps back to an id wherever the
    // combo places the entry.
    HWND radio = GetDlgItem(dialog, IDC_EVENT_RADIO);
    for (const RadioFavorite& f : LoadRadioFavorites()) {
        LRESULT item = SendMessageW(radio, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.name.c_str()));
        // CB_ADDSTRING returns a negative value on failure; only an added entry gets an id.
        if (item >= 0) SendMessageW(radio, CB_SETITEMDATA, static_cast<WPARAM>(item), f.id);
    }
    if (SendMessageW(radio, CB_GETCOUNT, 0, 0) > 0) SendMessageW(radio, CB_SETCURSEL, 0, 0);
    // New events start enabled with no end timer (duration 0).
    CheckDlgButton(dialog, IDC_EVENT_ENABLED, BST_CHECKED);
    SetDlgItemTextW(dialog, IDC_EVENT_DURATION, TEXT("0"));
    // The caps match the lengths SaveEvent reads back: 255 for the name, and 259 for the path,
    // which leaves MAX_PATH's terminator.
    SendDlgItemMessageW(dialog, IDC_EVENT_NAME, EM_LIMITTEXT, 255, 0);
    SendDlgItemMessageW(dialog, IDC_EVENT_FILE, EM_LIMITTEXT, 259, 0);
    if (const ScheduledEvent* e = g_editing) {
        SetDlgItemTextW(dialog, IDC_EVENT_NAME, e->name.c_str());
        SelectCombo(dialog, IDC_EVENT_ACTION, e->action);
        SelectCombo(dialog, IDC_EVENT_SOURCE, e->sourceType);
        // A station no longer among the favourites leaves the first station selected.
        if (e->sourceType == SCHEDULE_SOURCE_RADIO) {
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
        // Stored durations are never negative, because SaveEvent clamps them to 0.
        SetDlgItemInt(dialog, IDC_EVENT_DURATION, static_cast<UINT>(e->durationMinutes), FALSE);
        SelectCombo(dialog, IDC_EVENT_STOP, e->stopAction);
    } else {
        // A new event defaults to one hour (3600 s) from now, with the current playlist item as
        // its file when the index is in range.
        SetPickers(dialog, static_cast<int64_t>(time(nullptr)) + 3600);
        int index = g_player.currentIndex;
        if (index >= 0 && index < static_cast<int>(g_player.playlist.size()))
            SetDlgItemTextW(dialog, IDC_EVENT_FILE, g_player.playlist[static_cast<size_t>(index)].c_str());
    }
    UpdateScheduleSourceControls(dialog);
    SetFocus(GetDlgItem(dialog, IDC_EVENT_NAME));
}

// Warns, then puts focus on the field at fault. The caller returns right after, so the dialog
// stays open for correction.
void Refuse(HWND dialog, const char* text, int focus)
{
    ShowMessageBox(dialog, Translate(text), Translate("Add Schedule"), MB_ICONWARNING);
    SetFocus(GetDlgItem(dialog, focus));
}

// The dialog starts from the path typed in the box. The filter is a NUL-separated list ending in
// two NULs. It is built with an explicit one-character nul string because a literal's embedded NUL
// would end the text. It is static, so it is built once.
void BrowseForFile(HWND dialog)
{
    WCHAR file[MAX_PATH] = {0};
    GetDlgItemTextW(dialog, IDC_EVENT_FILE, file, MAX_PATH);
    const WString nul(1, 0);
    static const WString kFilter = TEXT("All Supported") + nul + MediaTypePattern(MediaList::Scheduled) + nul +
                                   TEXT("All Files (*.*)") + nul + TEXT("*.*") + nul + nul;
    FileDialogRequest request;
    request.owner = dialog;
    request.filter = kFilter.c_str();
    request.title = Translate("Select Audio File");
    request.flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    std::vector<WCHAR> buffer(file, file + MAX_PATH);
    if (PickFileName(request, false, buffer)) SetDlgItemTextW(dialog, IDC_EVENT_FILE, buffer.data());
}

// Checks run in order: name first, then the source's own field. The first failure refuses and
// leaves everything unsaved.
void SaveEvent(HWND dialog)
{
    WString name = DialogItemText(dialog, IDC_EVENT_NAME, 255);
    int source = ComboSelection(dialog, IDC_EVENT_SOURCE);
    HWND radio = GetDlgItem(dialog, IDC_EVENT_RADIO);
    WString path;
    int stationId = 0;
    if (name.empty()) return Refuse(dialog, "Please enter a name.", IDC_EVENT_NAME);
    if (source == SCHEDULE_SOURCE_RADIO) {
        LRESULT item = SendMessageW(radio, CB_GETCURSEL, 0, 0);
        if (item == CB_ERR) return Refuse(dialog, "Please select a radio station.", IDC_EVENT_RADIO);
        // The stored item data is the station id. The path is that favourite's URL, and the last
        // favourite with that id wins.
        stationId = static_cast<int>(SendMessageW(radio, CB_GETITEMDATA, static_cast<WPARAM>(item), 0));
        for (const RadioFavorite& f : LoadRadioFavorites())
            if (f.id == stationId) path = f.url;
    } else {
        path = DialogItemText(dialog, IDC_EVENT_FILE, 259);
        if (path.empty()) return Refuse(dialog, "Please select a file.", IDC_EVENT_FILE);
    }
    BOOL read = FALSE;
    // Signed read: text that is not a number, or a negative one, becomes 0. For example, "-5" and
    // "abc" both give 0, meaning no end timer.
    int duration = static_cast<int>(GetDlgItemInt(dialog, IDC_EVENT_DURATION, &read, TRUE));
    if (!read || duration < 0) duration = 0;
    int action = ComboSelection(dialog, IDC_EVENT_ACTION), repeat = ComboSelection(dialog, IDC_EVENT_REPEAT);
    int stop = ComboSelection(dialog, IDC_EVENT_STOP);
    bool enabled = IsDlgButtonChecked(dialog, IDC_EVENT_ENABLED) == BST_CHECKED;
    int64_t when = PickedTime(dialog);
    // Update reports success as a bool. Add returns the new id, where a negative value means
    // failure.
    bool saved = g_editing ? UpdateScheduledEvent(g_editing->id, name, action, source, path, stationId, when, repeat,
                                                  enabled, duration, stop)
                           : AddScheduledEvent(name, action, source, path, stationId, when, repeat, enabled, duration,
                                               stop) >= 0;
    // On failure the dialog stays open with an error box, so the entries are not lost.
    if (saved) {
        EndDialog(dialog, IDOK);
    } else if (g_editing) {
        ShowMessageBox(dialog, Translate("Failed to update scheduled event."), Translate("Edit Schedule"), MB_ICONERROR);
    } else {
        ShowMessageBox(dialog, Translate("Failed to add scheduled event."), Translate("Add Schedule"), MB_ICONERROR);
    }
}

// WM_INITDIALOG returns FALSE because InitEventDialog has set focus itself. Returning TRUE would
// hand focus to the first control. Source-combo notifications other than a selection change are
// swallowed.
INT_PTR CALLBACK ScheduledEventDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: InitEventDialog(dialog); return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_EVENT_SOURCE:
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

}  // namespace

// g_editing must be set before DialogBoxParamW, since WM_INITDIALOG arrives inside that call. It
// is cleared afterwards so a later add does not see the old event.
INT_PTR RunEventDialog(HWND owner, const ScheduledEvent* editing)
{
    g_editing = editing;
    INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SCHEDULE_EVENT), owner,
                                     ScheduledEventDlgProc, 0);
    g_editing = nullptr;
    return result;
}
