// The small dialogs: Jump to Time, Open URL, the name of a new effect preset, and
// the effect preset popup menu. Each dialog hands its result back through one
// value here that its Show function clears first.
#include "base/dialog_helpers.h"
#include "window/small_dialogs.h"
#include "playback/playback_state.h"
#include "base/l10n.h"
#include "window/main_window.h"
#include "base/portable.h"
#include "base/speech_queue.h"
#include "playback/effects/effect_presets.h"
#include "base/seams.h"
#include "playback/player.h"
#include "playback/transport.h"
#include "resources/resource.h"
#include <cmath>
#include <cstdio>

namespace {

// Caps the preset menu: with more saved names only the first 100 are listed, so load commands run
// from IDM_PRESET_LOAD_FIRST + 0 to + 99 and delete commands from IDM_PRESET_DELETE_FIRST
// likewise.
const int kMaxPresetMenuItems = 100;

// The Show functions reset these before each run, so Cancel or an unparsable entry leaves -1 or an
// empty text and nothing is done.
double g_jumpTarget = -1;
WString g_enteredUrl;
WString g_presetName;

// The edit gets the focus; WM_INITDIALOG then returns FALSE so it keeps it.
void FocusEdit(HWND dialog, int id)
{
    SetFocus(GetDlgItem(dialog, id));
}

// OK and Cancel (Escape) close the dialog after `take` (true for OK) has kept what the
// dialog hands back; any other command is not handled.
template <class Take>
INT_PTR CloseOnOkOrCancel(HWND dialog, WPARAM wParam, Take take)
{
    int id = LOWORD(wParam);
    if (id != IDOK && id != IDCANCEL) return FALSE;
    take(id == IDOK);
    EndDialog(dialog, id);
    return TRUE;
}

INT_PTR CALLBACK JumpToTimeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        LocalizeDialog(dialog);
        // The edit starts at the current position, all of it selected so that typing replaces it.
        SetDlgItemTextW(dialog, IDC_TIME_EDIT, FormatClockTime(GetPlaybackPosition()).c_str());
        SendDlgItemMessageW(dialog, IDC_TIME_EDIT, EM_SETSEL, 0, -1);
        FocusEdit(dialog, IDC_TIME_EDIT);
        return FALSE;
    case WM_COMMAND:
        return CloseOnOkOrCancel(dialog, wParam, [&](bool ok) {
            // Cancel leaves g_jumpTarget at the -1 that ShowJumpToTimeDialog set; an entry
            // ParseJumpTime cannot read also gives -1.
            if (ok) g_jumpTarget = ParseJumpTime(WideToUtf8(DialogItemText(dialog, IDC_TIME_EDIT, 63)));
        });
    }
    return FALSE;
}

WString ClipboardUrl()
{
    // A clipboard that cannot be opened gives an empty text, so the edit simply starts blank.
    if (!OpenClipboard(nullptr)) return WString();
    WString text = OpenClipboardText();
    CloseClipboard();
    // Only clipboard text with a URL scheme is offered as a prefill; any other text is dropped.
    return HasUrlScheme(text) ? text : WString();
}

INT_PTR CALLBACK OpenUrlDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        LocalizeDialog(dialog);
        WString url = ClipboardUrl();
        if (!url.empty()) {
            SetDlgItemTextW(dialog, IDC_URL_EDIT, url.c_str());
            SendDlgItemMessageW(dialog, IDC_URL_EDIT, EM_SETSEL, 0, -1);
        }
        FocusEdit(dialog, IDC_URL_EDIT);
        return FALSE;
    }
    case WM_COMMAND:
        return CloseOnOkOrCancel(dialog, wParam,
                                 [&](bool ok) { g_enteredUrl = ok ? DialogItemText(dialog, IDC_URL_EDIT, 2047) : WString(); });
    }
    return FALSE;
}

INT_PTR CALLBACK SavePresetNameDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        LocalizeDialog(dialog);
        FocusEdit(dialog, IDC_PRESET_NAME);
        return FALSE;
    case WM_COMMAND:
        return CloseOnOkOrCancel(dialog, wParam, [&](bool ok) {
            // A name of only blanks and tabs cleans to empty, which SaveEffectPresetCommand treats
            // as nothing to save.
            if (ok) g_presetName = CleanPresetName(DialogItemText(dialog, IDC_PRESET_NAME, 127));
        });
    }
    return FALSE;
}

INT_PTR RunDialog(int resource, DLGPROC proc)
{
    // Modal and owned by the main window; the result is the id the procedure passed to EndDialog,
    // IDOK or IDCANCEL.
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resource), GetMainWindow(), proc, 0);
}

// Whether sscanf filled exactly `fields` fields; what follows the last one is not looked
// at ("1:30abc" is 1:30).
bool Fields(const std::string& text, const char* format, int fields, int* a, int* b, int* c)
{
    // Unused pointers are still passed so one call fits every format.
    return sscanf(text.c_str(), format, a, b, c) == fields;
}

}  // namespace

double ParseJumpTime(const std::string& text)
{
    int h = 0, m = 0, s = 0;
    double seconds = -1;
    // "1:02:03" fills three fields: 1*3600 + 2*60 + 3 = 3723 seconds. "2:30" fills only two here
    // and falls to the next test.
    if (Fields(text, "%d:%d:%d", 3, &h, &m, &s)) {
        seconds = h * 3600.0 + m * 60.0 + s;
    } else if (Fields(text, "%d:%d", 2, &m, &s, &h)) {
        seconds = m * 60.0 + s;
    } else {
        // Plain seconds, fraction allowed: "90.5" gives 90.5; "abc" reads nothing, end stays at
        // begin and the result stays -1.
        const char* begin = text.c_str();
        char* end = nullptr;
        double v = StrtodC(begin, &end);
        if (end != begin) seconds = v;
    }
    // "inf", "nan" and "1e999" name no place in an item.
    if (!std::isfinite(seconds)) return -1;
    return seconds;
}

WString CleanPresetName(const WString& text)
{
    // "  my preset \t" trims to "my preset"; text of only blanks and tabs has no first character
    // and gives an empty name.
    size_t first = text.find_first_not_of(TEXT(" \t"));
    if (first == WString::npos) return WString();
    size_t last = text.find_last_not_of(TEXT(" \t"));
    WString name = text.substr(first, last - first + 1);
    for (WCHAR& c : name)
        if (c == '\r' || c == '\n') c = '_';
    return name;
}

void ShowJumpToTimeDialog()
{
    g_jumpTarget = -1;
    // Seeks only on OK with a target of zero or more, so a negative entry such as "-5" is ignored
    // as well.
    if (RunDialog(IDD_JUMP_TO_TIME, JumpToTimeDlgProc) == IDOK && g_jumpTarget >= 0) SeekTo(g_jumpTarget);
}

void ShowOpenUrlDialog()
{
    g_enteredUrl.clear();
    if (RunDialog(IDD_OPEN_URL, OpenUrlDlgProc) != IDOK || g_enteredUrl.empty()) return;
    // The entered URL replaces the whole playlist as its only item.
    ReplacePlaylistAndPlay({g_enteredUrl});
}

void SaveEffectPresetCommand()
{
    g_presetName.clear();
    if (RunDialog(IDD_SAVE_PRESET, SavePresetNameDlgProc) != IDOK || g_presetName.empty()) return;
    WString listed;
    // SaveEffectPreset fills `listed`, which is spoken after "Saved preset"; nothing is spoken
    // when saving fails.
    if (SaveEffectPreset(g_presetName, &listed)) SpeakWide(WString(Translate("Saved preset")) + TEXT(" ") + listed, true);
}

void ShowEffectPresetMenu(HWND mainWindow)
{
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    std::vector<WString> names = LoadPresetNames();
    int shown = names.size() < static_cast<size_t>(kMaxPresetMenuItems) ? static_cast<int>(names.size())
                                                                          : kMaxPresetMenuItems;
    if (names.empty()) {
        // With no presets the menu holds one grayed item with id 0 and the Save item.
        AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, Translate("(No presets saved)"));
    } else {
        for (int i = 0; i < shown; ++i)
            AppendMenuW(menu, MF_STRING, IDM_PRESET_LOAD_FIRST + i, MenuItemText(names[i]).c_str());
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        HMENU remove = CreatePopupMenu();
        for (int i = 0; i < shown; ++i)
            AppendMenuW(remove, MF_STRING, IDM_PRESET_DELETE_FIRST + i, MenuItemText(names[i]).c_str());
        // The delete submenu is attached to the menu, so the DestroyMenu at the end destroys it
        // with its parent.
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(remove), Translate("&Delete preset"));
    }
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, IDM_PRESET_SAVE, Translate("&Save current as new preset..."));

    RECT r = {};
    GetWindowRect(mainWindow, &r);
    POINT at = {};
    GetCursorPos(&at);
    bool inside = at.x >= r.left && at.x <= r.right && at.y >= r.top && at.y <= r.bottom;
    // When the pointer is outside the window, as when the menu is opened from the keyboard, it
    // appears 20 and 40 pixels inside the window's top-left corner.
    if (!inside) at = POINT{r.left + 20, r.top + 40};
    TrackPopupMenuChoice(menu, TPM_LEFTBUTTON, at.x, at.y, mainWindow);
    DestroyMenu(menu);
}
