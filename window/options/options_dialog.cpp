// The Options dialog: its procedure, the page switch, and filling every page from
// the settings, the player, the hotkey list and the effects engine when it opens.
#include "window/options/options_dialog.h"
#include "window/options/controls.h"
#include "window/options/options_internal.h"
#include "window/options/pages.h"
#include "base/dialog_helpers.h"
#include "window/hotkeys.h"
#include "base/l10n.h"
#include "window/main_window.h"
#include "base/settings.h"
#include "online/endpoints.h"
#include "playback/effects/effects.h"
#include "playback/player.h"
#include "playback/audio_engine.h"
#include "resources/options_ids.h"
#include "resources/resource.h"
#include <commctrl.h>
#include <shlobj.h>
#include <unordered_map>

namespace {

void AddTabs(HWND dialog)
{
    HWND tabs = GetDlgItem(dialog, IDC_OPT_TABS);
    for (int i = 0; i < kOptionsPageCount; ++i) {
        WString name = Translate(kOptionsTabNames[i]);
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = &name[0];
        SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
}

// Every enabled device from 1 on, with its number as item data; device 0 (no
// sound) is never listed.
void FillDevices(HWND dialog)
{
    int selected = 0;
    for (const OutputDeviceMenuItem& item : BuildOutputDeviceMenuItems()) {
        int index = AddListItem(dialog, IDC_OPT_DEVICE, item.name, static_cast<LPARAM>(item.id - 5000));
        if (item.checked) selected = index;
    }
    SelectListItem(dialog, IDC_OPT_DEVICE, selected);
}

void FillList(HWND dialog, const ListBinding& list, int value)
{
    for (int i = 0; i < list.count; ++i) {
        WString text = list.texts ? Utf8ToWide(list.texts[i]) : WStrPrintf(list.format, list.values[i]);
        AddListItem(dialog, list.id, text, list.values[i]);
    }
    SelectListItem(dialog, list.id, IndexOfValue(list.values, list.count, value, list.fallback));
}

void FillTextLists(HWND dialog, const char* const* texts, int count, int id, int selected)
{
    for (int i = 0; i < count; ++i) AddListItem(dialog, id, Utf8ToWide(texts[i]), i);
    SelectListItem(dialog, id, selected);
}

void FillNumbers(HWND dialog)
{
    for (int i = 0; i < kNumberBindingCount; ++i) {
        const NumberBinding& n = kNumberBindings[i];
        SetEditText(dialog, n.id,
                    n.floatField ? WStrPrintf("%.0f", static_cast<double>(g_settings.*n.floatField))
                                 : WStrPrintf("%d", g_settings.*n.wholeField));
    }
}

// An empty recording folder becomes the user's Music folder, when it is known.
void DefaultRecordingFolder()
{
    if (!g_settings.recordingPath.empty()) return;
    WCHAR music[MAX_PATH] = {0};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_MYMUSIC, nullptr, 0, music)) && music[0])
        g_settings.recordingPath = music;
}

// The host of the console that issues API keys, shown after the label's text.
void ShowApiConsole(HWND dialog)
{
    WString base = EndpointBase(Endpoint::ApiConsole);
    size_t scheme = base.find(TEXT("://"));
    WString host = scheme == WString::npos ? base : base.substr(scheme + 3);
    SetEditText(dialog, IDC_OPT_API_KEY_WHERE, WString(Translate("Get an API key from: ")) + host);
}

void FillDialog(HWND dialog)
{
    // Translated first, so that no text the user typed or a setting holds is taken for
    // an English text.
    LocalizeDialog(dialog);
    AddTabs(dialog);

    SetChecked(dialog, IDC_OPT_HOTKEYS_ON, g_settings.hotkeysEnabled);
    for (const GlobalHotkey& hotkey : GlobalHotkeys())
        SendDlgItemMessageW(dialog, IDC_OPT_HOTKEY_LIST, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(HotkeyRowText(hotkey).c_str()));
    FillDevices(dialog);

    for (int i = 0; i < kCheckBindingCount; ++i)
        SetChecked(dialog, kCheckBindings[i].id, kCheckBindings[i].flag(g_settings));
    SetChecked(dialog, IDC_OPT_LEGACY_VOLUME, g_settings.legacyVolume);
    for (int i = 0; i < kListBindingCount; ++i) {
        const ListBinding& list = kListBindings[i];
        FillList(dialog, list, list.setting ? list.setting(g_settings) : GetReverbAlgorithm());
    }
    FillTextLists(dialog, kVolumeStepTexts, 7, IDC_OPT_VOLUME_STEP, VolumeStepIndex(g_settings.volumeStep));
    for (const auto& check : kGroupChecks) SetChecked(dialog, check.id, IsEffectGroupActive(check.group));
    SetEditText(dialog, IDC_OPT_IR_FILE, FileNameFromPath(g_settings.convolutionIrPath));

    SetEditText(dialog, IDC_OPT_REWIND, WStrPrintf("%d", g_settings.rewindOnPauseMs));
    FillNumbers(dialog);
    DefaultRecordingFolder();
    for (int i = 0; i < kTextBindingCount; ++i)
        SetEditText(dialog, kTextBindings[i].id, g_settings.*kTextBindings[i].field);
    EnableBitrateForFormat(dialog);

    AddListItem(dialog, IDC_OPT_LANGUAGE, TEXT("English"), 0);
    AddListItem(dialog, IDC_OPT_LANGUAGE, TEXT("Français"), 1);
    SelectListItem(dialog, IDC_OPT_LANGUAGE, g_settings.language == "fr" ? 1 : 0);

    ShowApiConsole(dialog);
    ShowOptionsPage(dialog, 0);
}

}  // namespace

namespace {

// The page of each page control, by id; -1 for the tab strip, OK and Cancel.
int PageOf(int id)
{
    static const std::unordered_map<int, int> pages = [] {
        std::unordered_map<int, int> m;
        for (int p = 0; p < kOptionsPageCount; ++p)
            for (int i = 0; i < kOptionsPages[p].count; ++i) m[kOptionsPages[p].ids[i]] = p;
        return m;
    }();
    auto it = pages.find(id);
    return it == pages.end() ? -1 : it->second;
}

}  // namespace

// One walk along the dialog's children, and a control is shown or hidden only when it is
// not so already: looking up 137 controls by id one by one costs more than the switch.
void ShowOptionsPage(HWND dialog, int page)
{
    HWND focus = GetFocus();
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        int on = PageOf(GetDlgCtrlID(child));
        if (on < 0) continue;
        bool shown = (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) != 0;
        if (shown == (on == page)) continue;
        if (on != page && focus && (child == focus || IsChild(child, focus)))
            MoveFocusOff(dialog, child, GetDlgItem(dialog, IDC_OPT_TABS));
        ShowWindow(child, on == page ? SW_SHOW : SW_HIDE);
    }
}

void EnableBitrateForFormat(HWND dialog)
{
    int format = static_cast<int>(SelectedListData(dialog, IDC_OPT_REC_FORMAT, 0));
    EnableDialogItem(dialog, IDC_OPT_REC_BITRATE, format == 1 || format == 2, IDC_OPT_REC_FORMAT);
}

INT_PTR CALLBACK OptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        FillDialog(dialog);
        return TRUE;   // the focus goes to the tab strip
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom == IDC_OPT_TABS && header->code == TCN_SELCHANGE)
            ShowOptionsPage(dialog, static_cast<int>(SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
        return 0;
    }
    case WM_COMMAND:
        return HandleOptionsCommand(dialog, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    }
    return 0;
}

void ShowOptionsDialog()
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_TAB_CLASSES | ICC_HOTKEY_CLASS};
    InitCommonControlsEx(&icc);
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_OPTIONS), GetMainWindow(), OptionsDlgProc, 0);
}
