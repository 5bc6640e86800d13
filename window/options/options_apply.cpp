// OK in the Options dialog: every page into the settings, in a fixed order, with
// what can take effect at once applied, then the settings file saved. A value
// that fails its check leaves its setting as it was.
#include "window/options/controls.h"
#include "window/options/options_internal.h"
#include "window/options/pages.h"
#include "base/dialog_helpers.h"
#include "base/file_types.h"
#include "base/l10n.h"
#include "window/main_window.h"
#include "base/settings.h"
#include "window/status_bar.h"
#include "base/seams.h"
#include "playback/audio_engine.h"
#include "playback/effects/effects.h"
#include "playback/player.h"
#include "playback/transport.h"
#include "resources/options_ids.h"

namespace {

// Writes every bound check box into its flag, including the seek-step and stream-effect rows that
// StoreOptions checks afterwards.
void StoreChecks(HWND dialog)
{
    for (int i = 0; i < kCheckBindingCount; ++i)
        kCheckBindings[i].flag(g_settings) = IsChecked(dialog, kCheckBindings[i].id);
}

void StoreLists(HWND dialog)
{
    for (int i = 0; i < kListBindingCount; ++i) {
        const ListBinding& list = kListBindings[i];
        int index = SelectedListItem(dialog, list.id);
        // No selection (-1) or an index past the table leaves the setting as it was. The reverb
        // binding has no setting, so it is skipped here and applied in StoreOptions.
        if (index < 0 || index >= list.count) continue;
        if (list.setting) list.setting(g_settings) = list.values[index];
    }
}

void StoreNumbers(HWND dialog)
{
    for (int i = 0; i < kNumberBindingCount; ++i) {
        const NumberBinding& n = kNumberBindings[i];
        // At most 31 characters are read. A value that fails its rule is skipped and leaves the
        // setting unchanged.
        std::optional<double> value = CheckNumberField(WideToUtf8(DialogItemText(dialog, n.id, 31)), *n.rule);
        if (!value) continue;
        // Exactly one of the two member pointers is set. The value is cast to that member's type,
        // so a whole-number field is truncated.
        if (n.floatField) g_settings.*n.floatField = static_cast<float>(*value);
        else g_settings.*n.wholeField = static_cast<int>(*value);
    }
}

void StoreTexts(HWND dialog)
{
    for (int i = 0; i < kTextBindingCount; ++i)
        g_settings.*kTextBindings[i].field = DialogItemText(dialog, kTextBindings[i].id, kTextBindings[i].maxChars);
}

// The current seek step stays when still enabled (the chapter step, 12, while chapter
// seeking is on), else it becomes the first enabled of the twelve timed and track steps.
void KeepCurrentSeekEnabled()
{
    int& current = g_settings.currentSeek;
    if (current == kSeekStepRows && g_settings.chapterSeek) return;
    current = KeepOrFirstEnabled(current, g_settings.seekStepEnabled, kSeekStepRows);
}

void StoreOutputDevice(HWND dialog)
{
    // The item data is the device number, or -1 when nothing is selected. The output is
    // reinitialised only when the device actually changed.
    int device = static_cast<int>(SelectedListData(dialog, IDC_OPT_DEVICE, -1));
    if (device != g_player.deviceIndex) ReinitOutputDevice(device);
}

void StoreLanguage(HWND dialog)
{
    // Item 1 is "Français", as FillDialog adds it; any other item means English.
    const char* chosen = SelectedListItem(dialog, IDC_OPT_LANGUAGE) == 1 ? "fr" : "en";
    if (g_settings.language == chosen) return;
    g_settings.language = chosen;
    SetLanguage(chosen);
    HWND main = GetMainWindow();
    if (main && GetMenu(main)) {
        LocalizeMenu(GetMenu(main));
        DrawMenuBar(main);
    }
    ShowMessageBox(dialog, Translate("Language change will fully apply after restart."), TEXT("Quorvelline"),
                MB_OK | MB_ICONINFORMATION);
}

}  // namespace

void StoreOptions(HWND dialog)
{
    // The old values are kept before StoreChecks and the legacy-volume box overwrite them, so the
    // switches below can tell a change from a value that stayed the same.
    bool wasFileTypes = g_settings.registerFileTypes;
    bool wasLegacy = g_settings.legacyVolume;
    StoreChecks(dialog);
    g_settings.legacyVolume = IsChecked(dialog, IDC_OPT_LEGACY_VOLUME);
    UpdateWindowTitle();

    if (std::optional<int> rewind = CheckRewindField(WideToUtf8(DialogItemText(dialog, IDC_OPT_REWIND, 31))))
        g_settings.rewindOnPauseMs = *rewind;
    int step = SelectedListItem(dialog, IDC_OPT_VOLUME_STEP);
    // The 7 matches the length of kVolumeStepPercents. Example: item 2 with 5 percent stores 5 /
    // 100 = 0.05.
    if (step >= 0 && step < 7) g_settings.volumeStep = static_cast<float>(kVolumeStepPercents[step]) / 100.0f;
    StoreLists(dialog);
    StoreNumbers(dialog);
    StoreTexts(dialog);

    StoreOutputDevice(dialog);
    // Runs after StoreChecks, so turning amplification off brings a volume above 100% down to
    // 100%.
    if (!g_settings.allowAmplify && g_settings.volume > 1.0f) SetVolume(1.0f);
    KeepCurrentSeekEnabled();
    if (g_settings.registerFileTypes && !wasFileTypes) RegisterAllFileTypes();
    if (!g_settings.registerFileTypes && wasFileTypes) UnregisterAllFileTypes();
    // Same rule as for seek steps: the current stream effect stays if it is still enabled.
    g_settings.currentEffect =
        KeepOrFirstEnabled(g_settings.currentEffect, g_settings.streamEffectEnabled, kStreamEffectCount);

    int reverb = SelectedListItem(dialog, IDC_OPT_REVERB);
    if (reverb >= 0) SetReverbAlgorithm(reverb);
    for (const auto& check : kGroupChecks) SetEffectGroupEnabled(check.group, IsChecked(dialog, check.id));
    ApplyOutputBufferSettings();
    ApplyLegacyVolumeSwitch(wasLegacy);

    StoreLanguage(dialog);
    // Saved last, once every page and every switch has been applied.
    SaveSettings();
}
