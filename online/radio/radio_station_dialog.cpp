// The Add Station and Edit Station dialogs (resource 860), and command 113, which
// offers the playing stream as a new favourite.
#include "online/radio/radio_dialog.h"
#include "online/radio/radio_state.h"
#include "base/dialog_helpers.h"
#include "base/paths.h"
#include "base/l10n.h"
#include "base/window_link.h"
#include "base/speech_queue.h"
#include "base/seams.h"
#include "playback/player.h"
#include "resources/resource.h"

namespace {

// Carry the fields into EditStationDlgProc and back out. RunEditStationDialog fills them before
// the modal dialog runs and reads them after it ends; OK overwrites them, while Cancel leaves them
// as they were given.
WString g_editStationName, g_editStationUrl;

// Every warning uses the title "Add Station", because only the Add dialog calls this.
void Warn(HWND dialog, const char* text, UINT icon)
{
    ShowMessageBox(dialog, Translate(text), Translate("Add Station"), MB_OK | icon);
}

INT_PTR CALLBACK AddStationDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        LocalizeDialog(dialog);
        // lParam is the prefill's c_str() from RunAddStationDialog, which blocks until the dialog
        // ends, so the buffer stays valid here. Null or empty leaves the URL field blank.
        const WCHAR* prefill = reinterpret_cast<const WCHAR*>(lParam);
        if (prefill && *prefill) SetDlgItemTextW(dialog, IDC_STATION_URL, prefill);
        SetFocus(GetDlgItem(dialog, IDC_STATION_NAME));
        // FALSE because focus was set above; returning TRUE would let the dialog manager move it
        // to its own first control.
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            WString name = DialogItemText(dialog, IDC_STATION_NAME, 255);
            WString url = DialogItemText(dialog, IDC_STATION_URL, 511);
            // Checks run in order: name, then URL, then the database add. Each failure keeps the
            // dialog open with what was typed, and the first two move focus to the field to fix.
            if (name.empty()) {
                Warn(dialog, "Please enter a station name.", MB_ICONWARNING);
                SetFocus(GetDlgItem(dialog, IDC_STATION_NAME));
            } else if (url.empty()) {
                Warn(dialog, "Please enter a stream URL.", MB_ICONWARNING);
                SetFocus(GetDlgItem(dialog, IDC_STATION_URL));
            } else if (AddRadioFavorite(name, url) >= 0) {
                EndDialog(dialog, IDOK);
            } else {
                Warn(dialog, "Failed to add station.", MB_ICONERROR);
            }
            // TRUE on every OK path, including those that leave the dialog open.
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK EditStationDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        LocalizeDialog(dialog);
        SetWindowTextW(dialog, Translate("Edit Station"));
        SetDlgItemTextW(dialog, IDC_STATION_NAME, g_editStationName.c_str());
        SetDlgItemTextW(dialog, IDC_STATION_URL, g_editStationUrl.c_str());
        // Selecting the whole name lets the first keystroke replace it.
        SendDlgItemMessageW(dialog, IDC_STATION_NAME, EM_SETSEL, 0, -1);
        SetFocus(GetDlgItem(dialog, IDC_STATION_NAME));
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // No checks here, unlike Add: empty fields go back to the caller as they are.
            g_editStationName = DialogItemText(dialog, IDC_STATION_NAME, 511);
            g_editStationUrl = DialogItemText(dialog, IDC_STATION_URL, 4095);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

INT_PTR RunAddStationDialog(HWND owner, const WString& prefill)
{
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_RADIO_STATION), owner, AddStationDlgProc,
                           reinterpret_cast<LPARAM>(prefill.c_str()));
}

INT_PTR RunEditStationDialog(HWND owner, WString& name, WString& url)
{
    g_editStationName = name;
    g_editStationUrl = url;
    INT_PTR result =
        DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_RADIO_STATION), owner, EditStationDlgProc, 0);
    // After Cancel, or if the dialog fails to run, the globals still hold the inputs, so name and
    // url come back unchanged.
    name = g_editStationName;
    url = g_editStationUrl;
    return result;
}

// Takes the playing playlist item, refuses it unless it is a network URL not yet among the stored
// favourites, then opens Add Station with it filled in. Each outcome is spoken.
void AddCurrentStreamToFavorites()
{
    int index = g_player.currentIndex;
    // A negative or past-the-end index means nothing is current.
    if (index < 0 || index >= static_cast<int>(g_player.playlist.size())) {
        SpeakUtf8(TranslateUtf8("No stream playing"), true);
        return;
    }
    const WString& item = g_player.playlist[index];
    if (!IsNetworkUrl(item.c_str())) {
        SpeakUtf8(TranslateUtf8("Not a stream"), true);
        return;
    }
    // Reads the favourites from the database each time, not from the list's vector.
    for (const RadioFavorite& f : LoadRadioFavorites()) {
        // A stream is the one already kept when its URL is, but for letter case.
        if (SamePath(f.url, item)) {
            SpeakUtf8(TranslateUtf8("Stream already in favorites"), true);
            return;
        }
    }
    WString prefill = item;
    // Only OK is announced; Cancel stays silent.
    if (RunAddStationDialog(GetMainWindow(), prefill) == IDOK) SpeakUtf8(TranslateUtf8("Station added"), true);
}
