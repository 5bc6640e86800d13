// The Options dialog's page tables: tab names, page members and setting bindings.
#include "window/options/pages.h"
#include "playback/effects/effects.h"
#include "resources/options_ids.h"

// Tab i shows page i: ShowOptionsPage takes the tab strip's current selection as the index into
// kOptionsPages, so these names must follow that table's order.
const char* const kOptionsTabNames[kOptionsPageCount] = {
    "Playback", "Recording", "Downloads", "Speech",     "Movement", "Global Hotkeys", "Effects",
    "Advanced", "YouTube",   "SoundTouch", "Speedy",    "Signalsmith", "MIDI",
};

namespace {

// Each page lists the ids of its controls. PageOf maps each id to its page for showing and hiding,
// so an id belongs in only one list. Ids listed nowhere, such as the tab strip, OK and Cancel, are
// never hidden.
const int kPlayback[] = {
    IDC_OPT_DEVICE_LABEL,   IDC_OPT_DEVICE,         IDC_OPT_ALLOW_AMPLIFY,  IDC_OPT_REMEMBER_STATE,
    IDC_OPT_REMEMBER_LABEL, IDC_OPT_REMEMBER_POS,   IDC_OPT_BRING_TO_FRONT, IDC_OPT_LOAD_FOLDER,
    IDC_OPT_MINIMIZE_TRAY,  IDC_OPT_TITLE_IN_WINDOW, IDC_OPT_AUTO_ADVANCE,  IDC_OPT_PLAYLIST_FOLLOW,
    IDC_OPT_CHECK_UPDATES,  IDC_OPT_MULTI_INSTANCE, IDC_OPT_FILE_TYPES,     IDC_OPT_REWIND_LABEL,
    IDC_OPT_REWIND,         IDC_OPT_VOLSTEP_LABEL,  IDC_OPT_VOLUME_STEP,    IDC_OPT_LANGUAGE_LABEL,
    IDC_OPT_LANGUAGE,
};
const int kRecording[] = {
    IDC_OPT_REC_INTRO,    IDC_OPT_REC_PATH_LABEL, IDC_OPT_REC_PATH,    IDC_OPT_REC_BROWSE,
    IDC_OPT_REC_TPL_LABEL, IDC_OPT_REC_TEMPLATE,  IDC_OPT_REC_TPL_HELP, IDC_OPT_REC_FMT_LABEL,
    IDC_OPT_REC_FORMAT,   IDC_OPT_REC_BR_LABEL,   IDC_OPT_REC_BITRATE, IDC_OPT_REC_BR_HELP,
};
const int kDownloads[] = {IDC_OPT_DL_INTRO, IDC_OPT_DL_PATH_LABEL, IDC_OPT_DL_PATH, IDC_OPT_DL_BROWSE,
                          IDC_OPT_DL_BY_FEED};
const int kSpeech[] = {IDC_OPT_SPEECH_INTRO, IDC_OPT_SPEAK_TRACK, IDC_OPT_SPEAK_VOLUME, IDC_OPT_SPEAK_EFFECT};
const int kMovement[] = {
    IDC_OPT_SEEK_INTRO, IDC_OPT_SEEK_1S,  IDC_OPT_SEEK_5S,  IDC_OPT_SEEK_10S, IDC_OPT_SEEK_30S,
    IDC_OPT_SEEK_1M,    IDC_OPT_SEEK_5M,  IDC_OPT_SEEK_10M, IDC_OPT_SEEK_30M, IDC_OPT_SEEK_1H,
    IDC_OPT_SEEK_1T,    IDC_OPT_SEEK_5T,  IDC_OPT_SEEK_10T, IDC_OPT_CHAPTER_SEEK,
};
const int kHotkeys[] = {IDC_OPT_HOTKEYS_ON, IDC_OPT_HOTKEY_LABEL, IDC_OPT_HOTKEY_LIST, IDC_OPT_HOTKEY_ADD, IDC_OPT_HOTKEY_EDIT,
                        IDC_OPT_HOTKEY_REMOVE};
const int kEffects[] = {
    IDC_OPT_FX_INTRO,     IDC_OPT_FX_VOLUME,  IDC_OPT_FX_PITCH,    IDC_OPT_FX_TEMPO,        IDC_OPT_FX_RATE,
    IDC_OPT_FX_STEP_LABEL, IDC_OPT_FX_RATE_STEP, IDC_OPT_DSP_INTRO, IDC_OPT_REVERB_LABEL,   IDC_OPT_REVERB,
    IDC_OPT_ECHO,         IDC_OPT_EQ,         IDC_OPT_COMPRESSOR,  IDC_OPT_STEREO_WIDTH,    IDC_OPT_CENTER_CANCEL,
    IDC_OPT_SPATIAL,      IDC_OPT_CONVOLUTION, IDC_OPT_IR_LABEL,   IDC_OPT_IR_FILE,         IDC_OPT_IR_BROWSE,
};
const int kAdvanced[] = {
    IDC_OPT_BUF_INTRO,      IDC_OPT_BUFFER_LABEL, IDC_OPT_BUFFER,         IDC_OPT_PERIOD_LABEL,
    IDC_OPT_PERIOD,         IDC_OPT_BUF_HELP,     IDC_OPT_TEMPO_LABEL,    IDC_OPT_TEMPO_ALGORITHM,
    IDC_OPT_EQ_INTRO,       IDC_OPT_EQ_BASS_LABEL, IDC_OPT_EQ_BASS,       IDC_OPT_EQ_MID_LABEL,
    IDC_OPT_EQ_MID,         IDC_OPT_EQ_TREBLE_LABEL, IDC_OPT_EQ_TREBLE,   IDC_OPT_LEGACY_VOLUME,
    IDC_OPT_NO_BATCH_DELAY, IDC_OPT_RESET_ORDER,
};
const int kYouTube[] = {IDC_OPT_API_KEY_LABEL, IDC_OPT_API_KEY, IDC_OPT_API_KEY_WHERE, IDC_OPT_API_KEY_HELP};
const int kSoundTouch[] = {
    IDC_OPT_ST_INTRO,       IDC_OPT_ST_ANTI_ALIAS, IDC_OPT_ST_AA_LABEL,   IDC_OPT_ST_AA_LENGTH,
    IDC_OPT_ST_QUICK,       IDC_OPT_ST_NO_CLICK,   IDC_OPT_ST_INTERP_LABEL, IDC_OPT_ST_INTERP,
    IDC_OPT_ST_SEQ_LABEL,   IDC_OPT_ST_SEQUENCE,   IDC_OPT_ST_SEEK_LABEL, IDC_OPT_ST_SEEK_WINDOW,
    IDC_OPT_ST_OVL_LABEL,   IDC_OPT_ST_OVERLAP,    IDC_OPT_ST_HELP,
};
const int kSpeedy[] = {IDC_OPT_SPEEDY_INTRO, IDC_OPT_SPEEDY_HELP1, IDC_OPT_SPEEDY_HELP2, IDC_OPT_SPEEDY_NONLINEAR};
const int kSignalsmith[] = {IDC_OPT_SS_INTRO,    IDC_OPT_SS_PRESET_LABEL, IDC_OPT_SS_PRESET, IDC_OPT_SS_TONAL_LABEL,
                            IDC_OPT_SS_TONALITY, IDC_OPT_SS_HELP1,        IDC_OPT_SS_HELP2};
const int kMidi[] = {IDC_OPT_MIDI_INTRO, IDC_OPT_SF_LABEL,    IDC_OPT_SOUNDFONT,   IDC_OPT_SF_BROWSE,
                     IDC_OPT_VOICES_LABEL, IDC_OPT_MAX_VOICES, IDC_OPT_VOICES_HELP, IDC_OPT_SINC};

// N is deduced from the array itself, so a page's count always matches its list.
template <int N>
constexpr OptionsPageControls Page(const int (&ids)[N])
{
    return OptionsPageControls{ids, N};
}

// Lambdas without captures that return a reference into the settings, so one binding serves both
// for reading (FillDialog) and for writing (StoreChecks).
#define FLAG(member) [](AppSettings& s) -> bool& { return s.member; }
#define WHOLE(member) [](AppSettings& s) -> int& { return s.member; }

const char* const kRememberTexts[] = {"Off", "5 minutes", "10 minutes", "20 minutes", "30 minutes", "45 minutes",
                                      "60 minutes"};
const char* const kFormatTexts[] = {"WAV (lossless)", "MP3", "OGG Vorbis", "FLAC (lossless)"};
// Item values in kbps. A stored bitrate that is not in the list selects the binding's fallback
// item.
const int kBitrates[] = {128, 160, 192, 224, 256, 320};
const char* const kRateStepTexts[] = {"0.01x", "Semitone"};
const char* const kReverbTexts[] = {"Off", "Freeverb (Musical)", "DX8 (DirectX)", "I3DL2 (Environmental)"};
// Buffer sizes in ms, shown through the binding's "%d ms" format.
const int kBufferSizes[] = {100, 200, 300, 500, 1000, 2000};
const int kUpdatePeriods[] = {5, 10, 20, 50, 100, 200};
const char* const kTempoTexts[] = {"SoundTouch (BASS_FX) - Fast, good for speech",
                                   "Speedy (Google) - Nonlinear speech speedup",
                                   "Signalsmith Stretch - High quality time/pitch"};
const int kFilterLengths[] = {8, 16, 32, 64, 128};
const char* const kInterpolationTexts[] = {"Linear", "Cubic", "Shannon"};
const char* const kPresetTexts[] = {"Default (higher quality)", "Cheaper (lower CPU)"};
// Shared by the lists that store the index of the chosen item. Each binding's count takes only the
// first 2, 3 or 4 of these values.
const int kFirstValues[] = {0, 1, 2, 3};

}  // namespace

// Order must match kOptionsTabNames: 13 pages, 0 through 12.
const OptionsPageControls kOptionsPages[kOptionsPageCount] = {
    Page(kPlayback), Page(kRecording),  Page(kDownloads), Page(kSpeech), Page(kMovement),
    Page(kHotkeys),  Page(kEffects),    Page(kAdvanced),  Page(kYouTube), Page(kSoundTouch),
    Page(kSpeedy),   Page(kSignalsmith), Page(kMidi),
};

// Each box's state is read from and written to one flag. The legacy-volume box and the hotkey
// enable box are not in this table; they are handled separately.
const CheckBinding kCheckBindings[] = {
    {IDC_OPT_ALLOW_AMPLIFY, FLAG(allowAmplify)},
    {IDC_OPT_REMEMBER_STATE, FLAG(rememberState)},
    {IDC_OPT_BRING_TO_FRONT, FLAG(bringToFront)},
    {IDC_OPT_LOAD_FOLDER, FLAG(loadFolder)},
    {IDC_OPT_MINIMIZE_TRAY, FLAG(minimizeToTray)},
    {IDC_OPT_TITLE_IN_WINDOW, FLAG(showTitleInWindow)},
    {IDC_OPT_AUTO_ADVANCE, FLAG(autoAdvance)},
    {IDC_OPT_PLAYLIST_FOLLOW, FLAG(playlistFollow)},
    {IDC_OPT_CHECK_UPDATES, FLAG(checkForUpdates)},
    {IDC_OPT_MULTI_INSTANCE, FLAG(allowMultipleInstances)},
    {IDC_OPT_FILE_TYPES, FLAG(registerFileTypes)},
    {IDC_OPT_DL_BY_FEED, FLAG(organizeByFeed)},
    {IDC_OPT_SPEAK_TRACK, FLAG(speakTrackChange)},
    {IDC_OPT_SPEAK_VOLUME, FLAG(speakVolume)},
    {IDC_OPT_SPEAK_EFFECT, FLAG(speakEffect)},
    // The twelve seek-step rows in their order, then the chapter step.
    {IDC_OPT_SEEK_1S, FLAG(seekStepEnabled[0])},
    {IDC_OPT_SEEK_5S, FLAG(seekStepEnabled[1])},
    {IDC_OPT_SEEK_10S, FLAG(seekStepEnabled[2])},
    {IDC_OPT_SEEK_30S, FLAG(seekStepEnabled[3])},
    {IDC_OPT_SEEK_1M, FLAG(seekStepEnabled[4])},
    {IDC_OPT_SEEK_5M, FLAG(seekStepEnabled[5])},
    {IDC_OPT_SEEK_10M, FLAG(seekStepEnabled[6])},
    {IDC_OPT_SEEK_30M, FLAG(seekStepEnabled[7])},
    {IDC_OPT_SEEK_1H, FLAG(seekStepEnabled[8])},
    {IDC_OPT_SEEK_1T, FLAG(seekStepEnabled[9])},
    {IDC_OPT_SEEK_5T, FLAG(seekStepEnabled[10])},
    {IDC_OPT_SEEK_10T, FLAG(seekStepEnabled[11])},
    {IDC_OPT_CHAPTER_SEEK, FLAG(chapterSeek)},
    // Volume, pitch, tempo and rate.
    {IDC_OPT_FX_VOLUME, FLAG(streamEffectEnabled[0])},
    {IDC_OPT_FX_PITCH, FLAG(streamEffectEnabled[1])},
    {IDC_OPT_FX_TEMPO, FLAG(streamEffectEnabled[2])},
    {IDC_OPT_FX_RATE, FLAG(streamEffectEnabled[3])},
    {IDC_OPT_NO_BATCH_DELAY, FLAG(disableBatchDelay)},
    {IDC_OPT_ST_ANTI_ALIAS, FLAG(soundTouchAntiAlias)},
    {IDC_OPT_ST_QUICK, FLAG(soundTouchQuick)},
    {IDC_OPT_ST_NO_CLICK, FLAG(soundTouchPreventClick)},
    {IDC_OPT_SPEEDY_NONLINEAR, FLAG(speedyNonlinear)},
    {IDC_OPT_SINC, FLAG(midiSincInterp)},
};
// The counts come from the array sizes, so adding a row needs no other change.
const int kCheckBindingCount = static_cast<int>(sizeof kCheckBindings / sizeof kCheckBindings[0]);

// The stored value for each remember item. Example: "20 minutes", item 3, stores 20. A stored 15
// is not in the list, so FillList selects fallback item 0, "Off".
const int kRememberMinutes[7] = {0, 5, 10, 20, 30, 45, 60};
// Same seven items as kVolumeStepPercents. FillTextLists gives each item its index as data.
const char* const kVolumeStepTexts[7] = {"1%", "2%", "5%", "10%", "15%", "20%", "25%"};

// Fields are id, item texts or a printf format for the values, item values, count, fallback item
// and setting. Example: a stored bitrate of 200 is not among the values, so item 2, "192 kbps", is
// selected. The buffer falls back to item 3 (500 ms) and the period to item 4 (100 ms).
const ListBinding kListBindings[] = {
    {IDC_OPT_REMEMBER_POS, kRememberTexts, nullptr, kRememberMinutes, 7, 0, WHOLE(rememberPosMinutes)},
    {IDC_OPT_REC_FORMAT, kFormatTexts, nullptr, kFirstValues, 4, 0, WHOLE(recordingFormat)},
    {IDC_OPT_REC_BITRATE, nullptr, "%d kbps", kBitrates, 6, 2, WHOLE(recordingBitrate)},
    {IDC_OPT_FX_RATE_STEP, kRateStepTexts, nullptr, kFirstValues, 2, 0, WHOLE(rateStepMode)},
    {IDC_OPT_REVERB, kReverbTexts, nullptr, kFirstValues, 4, 0, nullptr},   // through SetReverbAlgorithm
    {IDC_OPT_BUFFER, nullptr, "%d ms", kBufferSizes, 6, 3, WHOLE(bufferSizeMs)},
    {IDC_OPT_PERIOD, nullptr, "%d ms", kUpdatePeriods, 6, 4, WHOLE(updatePeriodMs)},
    {IDC_OPT_TEMPO_ALGORITHM, kTempoTexts, nullptr, kFirstValues, 3, 0, WHOLE(tempoAlgorithm)},
    {IDC_OPT_ST_AA_LENGTH, nullptr, "%d", kFilterLengths, 5, 2, WHOLE(soundTouchFilterLength)},
    {IDC_OPT_ST_INTERP, kInterpolationTexts, nullptr, kFirstValues, 3, 0, WHOLE(soundTouchAlgorithm)},
    {IDC_OPT_SS_PRESET, kPresetTexts, nullptr, kFirstValues, 2, 0, WHOLE(signalsmithPreset)},
};
const int kListBindingCount = static_cast<int>(sizeof kListBindings / sizeof kListBindings[0]);

// Each rule sets the range and what an empty field means; FillNumbers writes float values back
// with no decimals.
const NumberBinding kNumberBindings[] = {
    {IDC_OPT_EQ_BASS, &kEqBassRule, nullptr, &AppSettings::eqBassFreq},
    {IDC_OPT_EQ_MID, &kEqMidRule, nullptr, &AppSettings::eqMidFreq},
    {IDC_OPT_EQ_TREBLE, &kEqTrebleRule, nullptr, &AppSettings::eqTrebleFreq},
    {IDC_OPT_ST_SEQUENCE, &kSequenceRule, &AppSettings::soundTouchSequenceMs, nullptr},
    {IDC_OPT_ST_SEEK_WINDOW, &kSeekWindowRule, &AppSettings::soundTouchSeekWindowMs, nullptr},
    {IDC_OPT_ST_OVERLAP, &kOverlapRule, &AppSettings::soundTouchOverlapMs, nullptr},
    {IDC_OPT_SS_TONALITY, &kTonalityRule, &AppSettings::signalsmithTonalityLimit, nullptr},
    {IDC_OPT_MAX_VOICES, &kMaxVoicesRule, &AppSettings::midiMaxVoices, nullptr},
};
const int kNumberBindingCount = static_cast<int>(sizeof kNumberBindings / sizeof kNumberBindings[0]);

// The last field is the most characters read back from the edit on OK.
const TextBinding kTextBindings[] = {
    {IDC_OPT_DL_PATH, &AppSettings::downloadsPath, 259},
    {IDC_OPT_API_KEY, &AppSettings::youTubeApiKey, 511},
    {IDC_OPT_REC_PATH, &AppSettings::recordingPath, 511},
    {IDC_OPT_REC_TEMPLATE, &AppSettings::recordingTemplate, 511},
    {IDC_OPT_SOUNDFONT, &AppSettings::soundFontPath, 259},
};
const int kTextBindingCount = static_cast<int>(sizeof kTextBindings / sizeof kTextBindings[0]);

// On OK each box enables or disables its effect group; when the dialog opens, each box shows
// whether its group is active.
const GroupCheck kGroupChecks[7] = {
    {IDC_OPT_ECHO, EFFECT_GROUP_ECHO},
    {IDC_OPT_EQ, EFFECT_GROUP_EQ},
    {IDC_OPT_COMPRESSOR, EFFECT_GROUP_COMPRESSOR},
    {IDC_OPT_STEREO_WIDTH, EFFECT_GROUP_STEREO_WIDTH},
    {IDC_OPT_CENTER_CANCEL, EFFECT_GROUP_CENTER_CANCEL},
    {IDC_OPT_CONVOLUTION, EFFECT_GROUP_CONVOLUTION},
    {IDC_OPT_SPATIAL, EFFECT_GROUP_SPATIAL},
};
