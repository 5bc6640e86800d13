// The table of settings keys, and reading, correcting and writing one row.
#include "base/settings_rows.h"
#include "base/l10n.h"
#include "playback/playback_state.h"
#include "online/youtube/youtube.h"
#include "playback/effects/convolution.h"
#include "playback/effects/effects.h"
#include <climits>

namespace {

const WCHAR kPlayback[] = TEXT("Playback");
const WCHAR kAdvanced[] = TEXT("Advanced");
const WCHAR kSoundTouch[] = TEXT("SoundTouch");
const WCHAR kSpeedy[] = TEXT("Speedy");
const WCHAR kSignalsmith[] = TEXT("Signalsmith");
const WCHAR kEffects[] = TEXT("Effects");
const WCHAR kMidi[] = TEXT("MIDI");
const WCHAR kYouTube[] = TEXT("YouTube");
const WCHAR kDownloads[] = TEXT("Downloads");
const WCHAR kRecording[] = TEXT("Recording");
const WCHAR kSpeech[] = TEXT("Speech");
const WCHAR kMovement[] = TEXT("Movement");
const WCHAR kDspEffects[] = TEXT("DSPEffects");
const WCHAR kDspParams[] = TEXT("DSPParams");
const WCHAR kRecentFiles[] = TEXT("RecentFiles");
const WCHAR kVideo[] = TEXT("Video");
const WCHAR kGeneral[] = TEXT("General");

// Ten recent files at most are read and saved; each entry is read into a buffer of 260 characters.
const size_t kMaxRecentFiles = 10;
const size_t kRecentFileChars = 260;
// A key in memory is held to 511 characters, so a hand-typed key that is longer is cut before use.
const size_t kApiKeyChars = 511;
// The stored form of a key is longer than the key itself; it is read whole.
const size_t kStoredApiKeyChars = 4096;
// Read buffer for every float's text; SaveRow switches to exponent form when the formatted text
// would reach this length.
const size_t kFloatChars = 32;

// Every number field is read and written through a double, so one pair of accessors serves bool,
// int and float members alike.
template <typename T>
double ReadField(const T& field)
{
    return static_cast<double>(field);
}
// The RelaxedAtomic overload loads the value instead of converting the wrapper itself.
template <typename T>
double ReadField(const RelaxedAtomic<T>& field)
{
    return static_cast<double>(field.load());
}
// Casts the double back to the member's type: for a bool, any nonzero value gives true; for an
// int, the fraction is dropped, though CheckedInt already hands over whole numbers.
template <typename T>
void WriteField(T& field, double value)
{
    field = static_cast<T>(value);
}
template <typename T>
void WriteField(RelaxedAtomic<T>& field, double value)
{
    field = static_cast<T>(value);
}

// Lambdas reach the member of whichever AppSettings they are given, so the table can be built
// before g_settings exists and ApplySettingDefaults can fill any record; an array element such as
// seekStepEnabled[3] works as well.
#define NUMBER(member)                                                  \
    NumberField{[](const AppSettings& s) { return ReadField(s.member); }, \
                [](AppSettings& s, double v) { WriteField(s.member, v); }}
// Returns a reference, so LoadRow and ApplySettingDefaults assign through it directly.
#define TEXT_OF(member) [](AppSettings& s) -> WString& { return s.member; }

// The base every builder starts from: no accessors, a zero default, an empty default text, no
// check, a zero range, no format, index and chars 0, and loaded with the main settings rather than
// at the window.
SettingRow Row(const WCHAR* section, const WCHAR* key, SettingKind kind)
{
    return SettingRow{section, key, kind, {nullptr, nullptr}, nullptr, 0.0, TEXT(""), SettingCheck::None,
                      0.0,     0.0, nullptr, 0, 0, false};
}

// Default 1 or 0; any nonzero stored integer loads as true, and saving writes "1" or "0".
SettingRow Flag(const WCHAR* section, const WCHAR* key, NumberField field, bool on)
{
    SettingRow r = Row(section, key, SettingKind::Bool);
    r.number = field;
    r.defaultNumber = on ? 1.0 : 0.0;
    return r;
}

// A numeric row with its default and its range check.
SettingRow NumberRow(const WCHAR* section, const WCHAR* key, SettingKind kind, NumberField field, double value,
                     SettingCheck check, double min, double max)
{
    SettingRow r = Row(section, key, kind);
    r.number = field;
    r.defaultNumber = value;
    // The range is consulted only by the Clamp and ResetOutside checks; the other checks ignore
    // it.
    r.check = check;
    r.min = min;
    r.max = max;
    return r;
}

// With the default check None, any integer from the file is kept as it is, as for
// RememberPosMinutes and Bitrate.
SettingRow Whole(const WCHAR* section, const WCHAR* key, NumberField field, int value,
                 SettingCheck check = SettingCheck::None, int min = 0, int max = 0)
{
    return NumberRow(section, key, SettingKind::Int, field, value, check, min, max);
}

// The default is a fraction, while the file holds a whole percentage: VolumeStep 0.02 is saved as
// "2" and read back as 2 / 100.
SettingRow Percent(const WCHAR* section, const WCHAR* key, NumberField field, float value, SettingCheck check,
                   float min = 0, float max = 0)
{
    return NumberRow(section, key, SettingKind::Percent, field, value, check, min, max);
}

// The printf format serves twice: to save the value, and to build the text read in place of a
// missing key.
SettingRow Decimal(const WCHAR* section, const WCHAR* key, NumberField field, float value, const char* format,
                   SettingCheck check = SettingCheck::None, float min = 0, float max = 0)
{
    SettingRow r = NumberRow(section, key, SettingKind::Float, field, value, check, min, max);
    r.format = format;
    r.chars = kFloatChars;
    return r;
}

// chars is the size of the buffer the value is read into, so a longer stored text comes back cut.
SettingRow Text(const WCHAR* section, const WCHAR* key, TextField field, const WCHAR* value, size_t chars,
                SettingKind kind = SettingKind::String)
{
    SettingRow r = Row(section, key, kind);
    r.text = field;
    r.defaultText = value;
    r.chars = chars;
    return r;
}

// For values that are not an AppSettings field reached by accessor; index names the effect group
// or parameter id. Section and key are taken as WString so they can be built at run time by
// Widened.
SettingRow Special(const WString& section, const WString& key, SettingKind kind, int index = 0, size_t chars = 0)
{
    SettingRow r = Row(TEXT(""), TEXT(""), kind);
    r.section = section;
    r.key = key;
    r.index = index;
    r.chars = chars;
    return r;
}

// The keys of the effects engine's tables are ASCII; widened without a system call,
// since the rows are built while g_settings is constructed.
WString Widened(const char* ascii)
{
    WString out;
    // Each byte becomes one WCHAR, which is correct only for ASCII keys.
    for (; *ascii; ++ascii) out += static_cast<WCHAR>(static_cast<unsigned char>(*ascii));
    return out;
}

// Rows marked here are loaded only by LoadDspEffectsAndRecentFiles (LoadSettingRows with true),
// not by LoadSettings; saving takes every row regardless.
SettingRow AtWindow(SettingRow r)
{
    r.atWindow = true;
    return r;
}

// The key comes from g_effectGroupSettingsKeys for this group, and index keeps the group number
// for SetEffectGroupEnabled and IsEffectGroupActive.
SettingRow EffectGroupRow(int group)
{
    return AtWindow(Special(kDspEffects, Widened(g_effectGroupSettingsKeys[group]), SettingKind::EffectGroup, group));
}

// The table's order is the order of loading and of saving, and some checks depend on it: Volume's
// VolumeRange reads allowAmplify, whose row comes earlier, and CurrentSeek and CurrentEffect read
// the flags loaded just above them.
std::vector<SettingRow> BuildRows()
{
    using C = SettingCheck;
    std::vector<SettingRow> rows = {
        Text(kPlayback, TEXT("DeviceName"), TEXT_OF(deviceName), TEXT(""), 256),
        Whole(kPlayback, TEXT("RewindOnPauseMs"), NUMBER(rewindOnPauseMs), 0, C::Clamp, 0, INT_MAX),
        Flag(kPlayback, TEXT("AllowAmplify"), NUMBER(allowAmplify), false),
        Flag(kPlayback, TEXT("RememberState"), NUMBER(rememberState), false),
        Whole(kPlayback, TEXT("RememberPosMinutes"), NUMBER(rememberPosMinutes), 0),
        Flag(kPlayback, TEXT("BringToFront"), NUMBER(bringToFront), true),
        Flag(kPlayback, TEXT("MinimizeToTray"), NUMBER(minimizeToTray), true),
        Flag(kPlayback, TEXT("LoadFolder"), NUMBER(loadFolder), false),
        Flag(kPlayback, TEXT("RegisterFileTypes"), NUMBER(registerFileTypes), false),
        Percent(kPlayback, TEXT("VolumeStep"), NUMBER(volumeStep), 0.02f, C::Clamp, 0.01f, 0.25f),
        Flag(kPlayback, TEXT("ShowTitleInWindow"), NUMBER(showTitleInWindow), true),
        Percent(kPlayback, TEXT("Volume"), NUMBER(volume), 1.0f, C::VolumeRange),
        Decimal(kPlayback, TEXT("Pitch"), NUMBER(pitch), 0.0f, "%.1f", C::Clamp, -12.0f, 12.0f),
        Decimal(kPlayback, TEXT("Tempo"), NUMBER(tempo), 0.0f, "%.1f", C::Clamp, -75.0f, 200.0f),
        Decimal(kPlayback, TEXT("Rate"), NUMBER(rate), 1.0f, "%.2f", C::Clamp, 0.25f, 4.0f),

        Whole(kAdvanced, TEXT("BufferSize"), NUMBER(bufferSizeMs), 500, C::Clamp, 100, 5000),
        Whole(kAdvanced, TEXT("UpdatePeriod"), NUMBER(updatePeriodMs), 100, C::Clamp, 5, 500),
        Whole(kAdvanced, TEXT("TempoAlgorithm"), NUMBER(tempoAlgorithm), 0, C::ResetOutside, 0, 2),
        Flag(kAdvanced, TEXT("LegacyVolume"), NUMBER(legacyVolume), false),
        Flag(kAdvanced, TEXT("DisableBatchDelay"), NUMBER(disableBatchDelay), false),

        Flag(kSoundTouch, TEXT("AntiAliasFilter"), NUMBER(soundTouchAntiAlias), true),
        Whole(kSoundTouch, TEXT("AAFilterLength"), NUMBER(soundTouchFilterLength), 32, C::Clamp, 8, 128),
        Flag(kSoundTouch, TEXT("QuickAlgorithm"), NUMBER(soundTouchQuick), false),
        Whole(kSoundTouch, TEXT("SequenceMs"), NUMBER(soundTouchSequenceMs), 82, C::Clamp, 0, 200),
        Whole(kSoundTouch, TEXT("SeekWindowMs"), NUMBER(soundTouchSeekWindowMs), 28, C::Clamp, 0, 100),
        Whole(kSoundTouch, TEXT("OverlapMs"), NUMBER(soundTouchOverlapMs), 8, C::Clamp, 0, 50),
        Flag(kSoundTouch, TEXT("PreventClick"), NUMBER(soundTouchPreventClick), false),
        Whole(kSoundTouch, TEXT("Algorithm"), NUMBER(soundTouchAlgorithm), 1, C::Clamp, 0, 2),

        Flag(kSpeedy, TEXT("NonlinearSpeedup"), NUMBER(speedyNonlinear), true),
        Whole(kSignalsmith, TEXT("Preset"), NUMBER(signalsmithPreset), 0, C::Clamp, 0, 1),
        Whole(kSignalsmith, TEXT("TonalityLimit"), NUMBER(signalsmithTonalityLimit), 0, C::Clamp, 0, 20000),
        Whole(kEffects, TEXT("ReverbAlgorithm"), NUMBER(reverbAlgorithm), 0, C::Clamp, 0, 3),

        Text(kMidi, TEXT("SoundFont"), TEXT_OF(soundFontPath), TEXT(""), 260),
        Whole(kMidi, TEXT("MaxVoices"), NUMBER(midiMaxVoices), 128, C::Clamp, 1, 1000),
        Flag(kMidi, TEXT("SincInterp"), NUMBER(midiSincInterp), false),

        // Band centres: the Options dialog keeps them in range.
        Decimal(kAdvanced, TEXT("EQBassFreq"), NUMBER(eqBassFreq), 50.0f, "%.1f"),
        Decimal(kAdvanced, TEXT("EQMidFreq"), NUMBER(eqMidFreq), 1000.0f, "%.1f"),
        Decimal(kAdvanced, TEXT("EQTrebleFreq"), NUMBER(eqTrebleFreq), 12000.0f, "%.1f"),

        Special(kYouTube, TEXT("YtdlpPath"), SettingKind::YtdlpPath),
        Special(kYouTube, TEXT("ApiKey"), SettingKind::ApiKey, 0, kStoredApiKeyChars),

        Text(kDownloads, TEXT("Path"), TEXT_OF(downloadsPath), TEXT(""), 512),
        Flag(kDownloads, TEXT("OrganizeByFeed"), NUMBER(organizeByFeed), false),
        Text(kRecording, TEXT("Path"), TEXT_OF(recordingPath), TEXT(""), 512),
        Text(kRecording, TEXT("Template"), TEXT_OF(recordingTemplate), TEXT("%Y-%m-%d_%H-%M-%S"), 512),
        Whole(kRecording, TEXT("Format"), NUMBER(recordingFormat), 0, C::Clamp, 0, 3),
        Whole(kRecording, TEXT("Bitrate"), NUMBER(recordingBitrate), 192),
        Flag(kSpeech, TEXT("TrackChange"), NUMBER(speakTrackChange), false),
        Flag(kSpeech, TEXT("Volume"), NUMBER(speakVolume), true),
        Flag(kSpeech, TEXT("Effect"), NUMBER(speakEffect), true),

        Flag(kPlayback, TEXT("Shuffle"), NUMBER(shuffle), false),
        Flag(kPlayback, TEXT("AutoAdvance"), NUMBER(autoAdvance), true),
        Whole(kPlayback, TEXT("RepeatMode"), NUMBER(repeatMode), 0, C::ResetOutside, 0, 2),
        Flag(kPlayback, TEXT("PlaylistFollow"), NUMBER(playlistFollow), true),
        Flag(kPlayback, TEXT("CheckForUpdates"), NUMBER(checkForUpdates), true),
        Flag(kPlayback, TEXT("AllowMultipleInstances"), NUMBER(allowMultipleInstances), false),

        // One flag per row of g_seekSteps.
        Flag(kMovement, TEXT("Seek1s"), NUMBER(seekStepEnabled[0]), false),
        Flag(kMovement, TEXT("Seek5s"), NUMBER(seekStepEnabled[1]), true),
        Flag(kMovement, TEXT("Seek10s"), NUMBER(seekStepEnabled[2]), false),
        Flag(kMovement, TEXT("Seek30s"), NUMBER(seekStepEnabled[3]), false),
        Flag(kMovement, TEXT("Seek1m"), NUMBER(seekStepEnabled[4]), false),
        Flag(kMovement, TEXT("Seek5m"), NUMBER(seekStepEnabled[5]), false),
        Flag(kMovement, TEXT("Seek10m"), NUMBER(seekStepEnabled[6]), false),
        Flag(kMovement, TEXT("Seek30m"), NUMBER(seekStepEnabled[7]), false),
        Flag(kMovement, TEXT("Seek1h"), NUMBER(seekStepEnabled[8]), false),
        Flag(kMovement, TEXT("Seek1t"), NUMBER(seekStepEnabled[9]), false),
        Flag(kMovement, TEXT("Seek5t"), NUMBER(seekStepEnabled[10]), false),
        Flag(kMovement, TEXT("Seek10t"), NUMBER(seekStepEnabled[11]), false),
        Flag(kMovement, TEXT("ChapterSeek"), NUMBER(chapterSeek), true),
        // The chapter step (12) is saved but never restored.
        Whole(kMovement, TEXT("CurrentSeek"), NUMBER(currentSeek), 1, C::EnabledSeekStep),

        Flag(kEffects, TEXT("Volume"), NUMBER(streamEffectEnabled[0]), true),
        Flag(kEffects, TEXT("Pitch"), NUMBER(streamEffectEnabled[1]), false),
        Flag(kEffects, TEXT("Tempo"), NUMBER(streamEffectEnabled[2]), false),
        Flag(kEffects, TEXT("Rate"), NUMBER(streamEffectEnabled[3]), false),
        Whole(kEffects, TEXT("CurrentEffect"), NUMBER(currentEffect), 0, C::EnabledStreamEffect),
        Whole(kEffects, TEXT("RateStepMode"), NUMBER(rateStepMode), 0, C::ResetOutside, 0, 1),
    };

    // [DSPEffects]: the group flags, with the impulse file before the last group's.
    for (int g = 0; g < kEffectGroupCount; ++g) {
        // The impulse file row is pushed just before the spatial group's flag, so on load the file
        // is already loaded when that group is switched on.
        if (g == EFFECT_GROUP_SPATIAL)
            rows.push_back(AtWindow(Text(kDspEffects, TEXT("ConvolutionIR"), TEXT_OF(convolutionIrPath), TEXT(""),
                                         260, SettingKind::ImpulseResponse)));
        rows.push_back(EffectGroupRow(g));
    }
    // [DSPParams]: the parameters of the effect table that have a key, in id order.
    for (int id = 0; id < kEffectParamCount; ++id) {
        // An id without a table entry, or one whose parameter has no settings key, gets no row and
        // is neither loaded nor saved.
        const EffectParamInfo* info = FindEffectParamInfo(id);
        if (info && info->settingsKey)
            rows.push_back(AtWindow(Special(kDspParams, Widened(info->settingsKey), SettingKind::EffectParam, id,
                                            kFloatChars)));
    }
    // A single row stands for the whole numbered list of keys built from "File".
    rows.push_back(AtWindow(Special(kRecentFiles, TEXT("File"), SettingKind::RecentFiles, 0, kRecentFileChars)));

    // Rows appended after the loops are loaded and saved last, after the effect rows.
    rows.push_back(Flag(kVideo, TEXT("HardwareDecoding"), NUMBER(hardwareDecoding), true));
    rows.push_back(Text(kVideo, TEXT("VideoOutput"), TEXT_OF(videoOutput), TEXT("gpu"), 64));
    // VideoMode is not an AppSettings field; it is read from and set through the YouTube module.
    rows.push_back(Special(kYouTube, TEXT("VideoMode"), SettingKind::VideoMode));
    // The language code is read into a buffer of 8 characters.
    rows.push_back(Special(kGeneral, TEXT("Language"), SettingKind::Language, 0, 8));
    return rows;
}

// The low bound is tested first, so if lo exceeded hi the result would be lo.
int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

int PercentOf(float fraction) { return static_cast<int>(fraction * 100.0f + 0.5f); }

// The first enabled entry of `enabled`, or `fallback` when none is.
int FirstEnabled(const bool* enabled, int count, int fallback)
{
    // Scans from index 0, so the lowest enabled entry wins.
    for (int i = 0; i < count; ++i)
        if (enabled[i]) return i;
    return fallback;
}

// The index is tested against the bounds before the array is read, so a stored -1 or 99 counts as
// not enabled.
bool Enabled(const bool* enabled, int count, int index) { return index >= 0 && index < count && enabled[index]; }

// ResetOutside turns a value out of range into the default (RepeatMode 5 becomes 0), while Clamp
// pulls it to the nearest bound (BufferSize 20 becomes 100). For CurrentSeek the stored chapter
// step 12 fails the bounds test and becomes the first enabled seek step, for example 1 with the
// default flags, or the default 1 when none is enabled.
int CheckedInt(const SettingRow& row, int v, const AppSettings& s)
{
    int fallback = static_cast<int>(row.defaultNumber);
    switch (row.check) {
    case SettingCheck::Clamp: return Clamp(v, static_cast<int>(row.min), static_cast<int>(row.max));
    case SettingCheck::ResetOutside: return v < row.min || v > row.max ? fallback : v;
    case SettingCheck::EnabledSeekStep:
        return Enabled(s.seekStepEnabled, kSeekStepRows, v) ? v
                                                            : FirstEnabled(s.seekStepEnabled, kSeekStepRows, fallback);
    case SettingCheck::EnabledStreamEffect:
        return Enabled(s.streamEffectEnabled, kStreamEffectCount, v)
                   ? v
                   : FirstEnabled(s.streamEffectEnabled, kStreamEffectCount, fallback);
    default: return v;
    }
}

float CheckedFloat(const SettingRow& row, float v, const AppSettings& s)
{
    switch (row.check) {
    case SettingCheck::Clamp: return Clamp(v, static_cast<float>(row.min), static_cast<float>(row.max));
    // The ceiling follows allowAmplify as already loaded: a stored 150 gives 1.0 without
    // amplification and 1.5 with it, and 500 gives 4.0.
    case SettingCheck::VolumeRange: return Clamp(v, 0.0f, s.allowAmplify ? 4.0f : 1.0f);
    default: return v;
    }
}

// An empty stored value, or one that unprotects, sets the key in memory; the key is empty in the
// first case.
void LoadApiKey(IniText& ini, const SettingRow& row)
{
    WString stored = ini.String(row.section.c_str(), row.key.c_str(), TEXT(""), row.chars);
    WString key;
    if (stored.empty() || UnprotectApiKey(stored, key)) {
        g_settings.youTubeApiKey = key;
        return;
    }
    // A key typed into the file by hand: taken as it is, and stored protected at once.
    if (stored.size() > kApiKeyChars) stored.resize(kApiKeyChars);
    // Reached only when unprotecting failed, so the text is taken as a clear key typed by hand.
    g_settings.youTubeApiKey = stored;
    // If protecting fails, the clear text stays in the file in memory as it was; on success the
    // Set changes the file in memory, and LoadSettings then writes it out.
    WString protectedKey = ProtectApiKey(stored);
    if (!protectedKey.empty()) ini.Set(row.section.c_str(), row.key.c_str(), protectedKey);
    // Only this local copy is wiped; g_settings keeps its own. stored is never empty at this
    // point, so &stored[0] is valid.
    SecureZeroMemory(&stored[0], stored.size() * sizeof(WCHAR));
}

void SaveApiKey(IniText& ini, const SettingRow& row)
{
    const WString& key = g_settings.youTubeApiKey;
    // An empty key is saved as an empty value, which clears any protected key stored before.
    if (key.empty()) {
        ini.Set(row.section.c_str(), row.key.c_str(), WString());
        return;
    }
    // Never written in clear: when protection fails the stored value is left alone.
    WString protectedKey = ProtectApiKey(key);
    // Any earlier stored form stays in place until a protection succeeds.
    if (!protectedKey.empty()) ini.Set(row.section.c_str(), row.key.c_str(), protectedKey);
}

void LoadRow(IniText& ini, const SettingRow& row)
{
    AppSettings& s = g_settings;
    const WCHAR* section = row.section.c_str();
    const WCHAR* key = row.key.c_str();
    switch (row.kind) {
    // The default is passed as 1 or 0, and any nonzero value, "2" for example, loads as true.
    case SettingKind::Bool: row.number.set(s, ini.Int(section, key, row.defaultNumber != 0 ? 1 : 0) != 0); break;
    case SettingKind::Int:
        row.number.set(s, CheckedInt(row, ini.Int(section, key, static_cast<int>(row.defaultNumber)), s));
        break;
    case SettingKind::Percent: {
        // A stored "150" becomes 1.5 before the check; a missing key reads as the default's
        // percentage.
        float fraction = ini.Int(section, key, PercentOf(static_cast<float>(row.defaultNumber))) / 100.0f;
        row.number.set(s, CheckedFloat(row, fraction, s));
        break;
    }
    case SettingKind::Float: {
        // A missing key reads as its default's text; a value without a number as 0.
        WString fallback = WStrPrintf(row.format, row.defaultNumber);
        float v = SettingFloat(ini.String(section, key, fallback.c_str(), row.chars));
        row.number.set(s, CheckedFloat(row, v, s));
        break;
    }
    case SettingKind::String: row.text(s) = ini.String(section, key, row.defaultText, row.chars); break;
    case SettingKind::ImpulseResponse:
        row.text(s) = ini.String(section, key, row.defaultText, row.chars);
        // A file that cannot be loaded leaves the reverb without an impulse; nothing is said.
        if (!row.text(s).empty()) LoadImpulseResponse(row.text(s));
        break;
    case SettingKind::YtdlpPath:
        // The stored path is not used: the tool is looked for anew at every start.
        SetYtdlpPath(DetectYtdlpPath());
        break;
    case SettingKind::ApiKey: LoadApiKey(ini, row); break;
    case SettingKind::VideoMode: SetYouTubeVideoMode(ini.Int(section, key, 0) != 0); break;
    case SettingKind::Language:
        s.language = WideToUtf8(ini.String(section, key, TEXT(""), row.chars));
        // An empty code is replaced by the detected language before SetLanguage, so the next save
        // writes the detected code.
        if (s.language.empty()) s.language = DetectUiLanguage();
        SetLanguage(s.language.c_str());
        break;
    // A missing key reads as 0, so that group loads switched off.
    case SettingKind::EffectGroup: SetEffectGroupEnabled(row.index, ini.Int(section, key, 0) != 0); break;
    case SettingKind::EffectParam:
        // An empty or unreadable value loads the parameter's default, not the value in effect.
        SetEffectParam(row.index, ParseEffectParamSetting(row.index, ini.String(section, key, TEXT(""), row.chars)));
        break;
    case SettingKind::RecentFiles: {
        std::vector<WString>& recent = RecentFiles();
        recent.clear();
        // At most ten entries are read; empty ones are dropped, so gaps in the numbering close up.
        for (WString& file : ini.Numbered(section, key, static_cast<int>(kMaxRecentFiles), row.chars))
            if (!file.empty()) recent.push_back(std::move(file));
        break;
    }
    }
}

WString FlagText(bool on) { return on ? TEXT("1") : TEXT("0"); }

void SaveRow(IniText& ini, const SettingRow& row)
{
    AppSettings& s = g_settings;
    const WCHAR* section = row.section.c_str();
    const WCHAR* key = row.key.c_str();
    switch (row.kind) {
    case SettingKind::Bool: ini.Set(section, key, FlagText(row.number.get(s) != 0)); break;
    // Saved as %d, with any fraction dropped.
    case SettingKind::Int: ini.Set(section, key, WStrPrintf("%d", static_cast<int>(row.number.get(s)))); break;
    case SettingKind::Percent:
        ini.Set(section, key, WStrPrintf("%d", PercentOf(static_cast<float>(row.number.get(s)))));
        break;
    case SettingKind::Float: {
        // Narrowed to float first, so the printed text is the value the float field actually
        // holds.
        double v = static_cast<double>(static_cast<float>(row.number.get(s)));
        WString text = WStrPrintf(row.format, v);
        // A value too long for the buffer it is read into (a huge one typed into the file)
        // would come back cut: it is saved in exponent form, which reads back the same.
        if (text.size() >= row.chars) text = WStrPrintf("%.9g", v);
        ini.Set(section, key, text);
        break;
    }
    case SettingKind::String:
    case SettingKind::ImpulseResponse: ini.Set(section, key, row.text(s)); break;
    // Saves the path detected at this start, even though loading ignores what is stored.
    case SettingKind::YtdlpPath: ini.Set(section, key, GetYtdlpPath()); break;
    case SettingKind::ApiKey: SaveApiKey(ini, row); break;
    case SettingKind::VideoMode: ini.Set(section, key, FlagText(GetYouTubeVideoMode())); break;
    case SettingKind::Language: ini.Set(section, key, Utf8ToWide(s.language)); break;
    case SettingKind::EffectGroup:
        ini.Set(section, key,
                FlagText(row.index == EFFECT_GROUP_REVERB ? s.reverbAlgorithm > 0 : IsEffectGroupActive(row.index)));
        break;
    case SettingKind::EffectParam: ini.Set(section, key, FormatEffectParamSetting(row.index)); break;
    case SettingKind::RecentFiles: {
        // The section is emptied first, so no older entry is left behind.
        std::vector<std::pair<WString, WString>> entries;
        const std::vector<WString>& recent = RecentFiles();
        // Never more than ten, numbered from 0 by NumberedKey.
        for (size_t i = 0; i < recent.size() && i < kMaxRecentFiles; ++i)
            entries.emplace_back(NumberedKey(row.key.c_str(), i), recent[i]);
        // Replacing the whole section drops keys from an earlier, longer list.
        ini.ReplaceSection(section, std::move(entries));
        break;
    }
    }
}

}  // namespace

// Built once, on the first call, and shared by every later call; AppSettings' constructor makes
// that first call.
const std::vector<SettingRow>& SettingRows()
{
    static const std::vector<SettingRow> rows = BuildRows();
    return rows;
}

// The defaults live only in the table, so the constructor and ApplySettingDefaults cannot drift
// apart.
AppSettings::AppSettings() { ApplySettingDefaults(*this); }

void ApplySettingDefaults(AppSettings& settings)
{
    // Number rows have a setter and text rows a text accessor; special rows have neither, so this
    // loop sets no default for them.
    for (const SettingRow& row : SettingRows()) {
        if (row.number.set) row.number.set(settings, row.defaultNumber);
        if (row.text) row.text(settings) = row.defaultText;
    }
}

void LoadSettingRows(IniText& ini, bool atWindow)
{
    // false loads the rows LoadSettings needs; true loads the rows marked AtWindow, read later by
    // LoadDspEffectsAndRecentFiles.
    for (const SettingRow& row : SettingRows())
        if (row.atWindow == atWindow) LoadRow(ini, row);
}

void SaveSettingRows(IniText& ini)
{
    // Every row is saved, whatever its atWindow mark, in the table's order.
    for (const SettingRow& row : SettingRows()) SaveRow(ini, row);
}
