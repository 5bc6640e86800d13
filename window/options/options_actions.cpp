// The Options dialog's controls that act at once: the global hotkey list and its
// enable box, the reset of list orders, the impulse-response file, and the file and
// folder pickers that only fill an edit.
#include "base/file_dialogs.h"
#include "window/options/controls.h"
#include "window/options/options_internal.h"
#include "base/l10n.h"
#include "base/settings.h"
#include "base/speech_queue.h"
#include "playback/effects/convolution.h"
#include "base/seams.h"
#include "resources/options_ids.h"
#include "storage/database.h"
#include <commdlg.h>
#include <shlobj.h>

namespace {

// The row picked in the hotkey list, or -1 when none is picked or it lies past the end of
// GlobalHotkeys(). Add, edit and remove keep list row i showing GlobalHotkeys()[i], so the row
// number also serves as an index into the store.
int SelectedHotkeyRow(HWND dialog)
{
    LRESULT row = SendDlgItemMessageW(dialog, IDC_OPT_HOTKEY_LIST, LB_GETCURSEL, 0, 0);
    if (row == LB_ERR || row < 0 || row >= static_cast<LRESULT>(GlobalHotkeys().size())) return -1;
    return static_cast<int>(row);
}

// The assign dialog opens with zero keys and no action; on Cancel nothing changes. On OK the row
// text is built from the stored hotkey that AddGlobalHotkey returns, so the list shows what was
// actually stored.
void AddHotkey(HWND dialog)
{
    HotkeyEditRequest request = {0, 0, 0, false};
    if (ShowAssignHotkeyDialog(dialog, request) != IDOK) return;
    const GlobalHotkey& hotkey = AddGlobalHotkey(request.modifiers, request.virtualKey, request.action);
    SendDlgItemMessageW(dialog, IDC_OPT_HOTKEY_LIST, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(HotkeyRowText(hotkey).c_str()));
}

void EditHotkey(HWND dialog)
{
    int row = SelectedHotkeyRow(dialog);
    if (row < 0) return;
    const GlobalHotkey& hotkey = GlobalHotkeys()[static_cast<size_t>(row)];
    // The last field, true, marks this as an edit; the dialog opens filled with the row's current
    // combination and action.
    HotkeyEditRequest request = {hotkey.modifiers, hotkey.virtualKey, hotkey.action, true};
    if (ShowAssignHotkeyDialog(dialog, request) != IDOK) return;
    ChangeGlobalHotkey(static_cast<size_t>(row), request.modifiers, request.virtualKey, request.action);
    // A list box has no message that replaces a row, so the row is deleted and inserted again at
    // the same index, then selected again so the user stays on the hotkey just edited.
    HWND list = GetDlgItem(dialog, IDC_OPT_HOTKEY_LIST);
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(HotkeyRowText(hotkey).c_str()));
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

void RemoveHotkey(HWND dialog)
{
    int row = SelectedHotkeyRow(dialog);
    if (row < 0) return;
    RemoveGlobalHotkey(static_cast<size_t>(row));
    HWND list = GetDlgItem(dialog, IDC_OPT_HOTKEY_LIST);
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    // The selection moves to the row that took the removed row's place, or to the new last row.
    // Example: with three rows, removing row 2 leaves two, so row min(2, 1) = 1 is selected. When
    // the list is now empty, nothing is selected.
    int rows = static_cast<int>(GlobalHotkeys().size());
    if (rows > 0) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row < rows ? row : rows - 1), 0);
}

// Acts when the box is clicked, not on OK, and Cancel does not undo it. When the box already
// matches the setting, nothing is applied or saved.
void ToggleHotkeys(HWND dialog)
{
    bool on = IsChecked(dialog, IDC_OPT_HOTKEYS_ON);
    if (on == g_settings.hotkeysEnabled) return;
    SetHotkeysEnabled(on);
    SaveHotkeys();
}

void ResetOrders()
{
    // Both resets run even when the first one fails, and the watch collects any database failure
    // from either of them.
    DatabaseActionWatch watch;
    bool radio = ResetRadioFavoriteOrder();
    bool podcasts = ResetPodcastOrder();
    if (radio && podcasts) {
        Speak(TranslateUtf8("Order reset to alphabetical"), true);
        return;
    }
    // The database's reason first (unless it was just said), then what it stopped.
    watch.SayIfFailed();
    Speak(TranslateUtf8("The order could not be reset"), false);
}

// An open-file dialog owned by the Options dialog; the path, or empty on Cancel.
// `filter` holds its pairs separated by '|'.
WString PickFile(HWND owner, const char* title, const WString& filter)
{
    // The filter's '|' separators become NULs and one more NUL is appended, which gives the
    // double-NUL-ended list the common file dialog expects. Example: "A|*.a|" becomes
    // "A\0*.a\0\0".
    WString pairs = filter;
    for (WCHAR& c : pairs)
        if (c == '|') c = 0;
    pairs.push_back(0);
    // `pairs` and `caption` are locals, so the pointers stored in the request stay valid until
    // AskForOpenPath returns.
    WString caption = Translate(title);
    FileDialogRequest request;
    request.owner = owner;
    request.filter = pairs.c_str();
    request.title = caption.c_str();
    request.flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    return AskForOpenPath(request);
}

void ChooseImpulseResponse(HWND dialog)
{
    WString path = PickFile(dialog, "Select Impulse Response file",
                            TEXT("IR Files (*.wav;*.flac;*.ogg;*.mp3)|*.wav;*.flac;*.ogg;*.mp3|WAV Files (*.wav)|*.wav|")
                                TEXT("FLAC Files (*.flac)|*.flac|All Files (*.*)|*.*|"));
    if (path.empty()) return;
    // A file the engine refuses is said, and neither replaces the response in use nor
    // takes its place in the field and the settings.
    if (!GetConvolutionReverb() || !LoadImpulseResponse(path)) {
        SpeakWide(ImpulseResponseError(), true);
        return;
    }
    // The full path goes into the settings, and the field shows only the file name. Both change at
    // once, without waiting for OK.
    g_settings.convolutionIrPath = path;
    SetEditText(dialog, IDC_OPT_IR_FILE, FileNameFromPath(path));
}

void ChooseSoundFont(HWND dialog)
{
    WString path = PickFile(dialog, "Select SoundFont file",
                            TEXT("SoundFont Files (*.sf2;*.sf3;*.sfz)|*.sf2;*.sf3;*.sfz|All Files (*.*)|*.*|"));
    // This only fills the edit; the setting changes on OK through its text binding. Cancel in the
    // picker keeps the old text.
    if (!path.empty()) SetEditText(dialog, IDC_OPT_SOUNDFONT, path);
}

void ChooseFolder(HWND dialog, int edit, const char* title)
{
    WString path;
    // As with the SoundFont, only the edit changes here, and OK stores it through its text
    // binding.
    if (PickFolder(dialog, Translate(title), true, path)) SetEditText(dialog, edit, path);
}

}  // namespace

WString HotkeyRowText(const GlobalHotkey& hotkey)
{
    WString row = FormatHotkeyName(hotkey.modifiers, hotkey.virtualKey) + TEXT(" - ");
    // An action outside the table gives just the combination followed by " - ".
    if (hotkey.action >= 0 && hotkey.action < kHotkeyActionCount) row += g_hotkeyActions[hotkey.action].name;
    return row;
}

bool HandleOptionsCommand(HWND dialog, int id, int code)
{
    switch (id) {
    // OK stores every page before closing the dialog. Cancel closes without storing, but hotkey
    // changes, the order reset and a loaded impulse response have already taken effect.
    case IDOK:
        StoreOptions(dialog);
        EndDialog(dialog, IDOK);
        return true;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return true;
    case IDC_OPT_HOTKEY_ADD: AddHotkey(dialog); return true;
    case IDC_OPT_HOTKEY_EDIT: EditHotkey(dialog); return true;
    case IDC_OPT_HOTKEY_REMOVE: RemoveHotkey(dialog); return true;
    case IDC_OPT_HOTKEYS_ON: ToggleHotkeys(dialog); return true;
    case IDC_OPT_RESET_ORDER: ResetOrders(); return true;
    case IDC_OPT_IR_BROWSE: ChooseImpulseResponse(dialog); return true;
    case IDC_OPT_SF_BROWSE: ChooseSoundFont(dialog); return true;
    case IDC_OPT_REC_BROWSE: ChooseFolder(dialog, IDC_OPT_REC_PATH, "Select recording output folder"); return true;
    case IDC_OPT_DL_BROWSE: ChooseFolder(dialog, IDC_OPT_DL_PATH, "Select downloads folder"); return true;
    case IDC_OPT_REC_FORMAT:
        // Only a change of selection re-checks the bitrate list; other notifications from the box
        // are still reported as handled.
        if (code == CBN_SELCHANGE) EnableBitrateForFormat(dialog);
        return true;
    }
    // False lets OptionsDlgProc return FALSE for commands it does not handle.
    return false;
}
