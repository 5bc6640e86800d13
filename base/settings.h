// The settings record g_settings and the settings file "Quorvelline.ini":
// where it lives, loading every key with its default and range, and saving.
#pragma once
#include "base/text.h"
#include "base/relaxed_atomic.h"
#include <string>
#include <utility>
#include <vector>

const int kSeekStepRows = 12;      // [Movement] Seek1s .. Seek10t
const int kStreamEffectCount = 4;  // [Effects] Volume, Pitch, Tempo, Rate

// The settings record. Every field with a key in the settings file takes its
// default from the rows of base/settings_rows.cpp, which also read and save it.
struct AppSettings {
    AppSettings();

    WString iniPath;

    // [Playback]
    WString deviceName;
    int rewindOnPauseMs{};
    bool allowAmplify{};
    bool rememberState{};
    int rememberPosMinutes{};
    bool bringToFront{};
    bool minimizeToTray{};
    bool loadFolder{};
    bool registerFileTypes{};
    float volumeStep{};         // fraction; stored as a whole percentage
    bool showTitleInWindow{};
    RelaxedAtomic<float> volume;   // factor, stored as a whole percentage; read by the volume DSP
    float pitch{};              // semitones
    float tempo{};              // percent change
    float rate{};               // factor

    // [Advanced]
    int bufferSizeMs{};
    int updatePeriodMs{};
    int tempoAlgorithm{};       // 0 SoundTouch, 1 Speedy, 2 Signalsmith
    RelaxedAtomic<bool> legacyVolume;   // read by the volume DSP on the mixing thread
    bool disableBatchDelay{};

    // [SoundTouch]
    bool soundTouchAntiAlias{};
    int soundTouchFilterLength{};
    bool soundTouchQuick{};
    int soundTouchSequenceMs{};
    int soundTouchSeekWindowMs{};
    int soundTouchOverlapMs{};
    bool soundTouchPreventClick{};
    int soundTouchAlgorithm{};

    // [Speedy]
    bool speedyNonlinear{};

    // [Signalsmith]
    int signalsmithPreset{};
    int signalsmithTonalityLimit{};

    // [Effects]
    int reverbAlgorithm{};      // 0 off, 1 Freeverb, 2 DX8 Reverb, 3 I3DL2 Reverb

    // [MIDI]
    WString soundFontPath;
    int midiMaxVoices{};
    bool midiSincInterp{};

    // [Advanced] equaliser band centres, Hz
    float eqBassFreq{};
    float eqMidFreq{};
    float eqTrebleFreq{};

    // [YouTube]. ytdlpPath is shared with worker threads: read and replace it
    // only through GetYtdlpPath / SetYtdlpPath.
    WString ytdlpPath;
    WString youTubeApiKey;      // kept in memory in clear, stored protected

    // [Downloads]
    WString downloadsPath;
    bool organizeByFeed{};

    // [Recording]
    WString recordingPath;
    WString recordingTemplate;
    int recordingFormat{};      // 0 WAV, 1 MP3, 2 OGG, 3 FLAC
    int recordingBitrate{};

    // [Speech]
    bool speakTrackChange{};
    bool speakVolume{};
    bool speakEffect{};

    // [Playback], second group
    bool shuffle{};
    bool autoAdvance{};
    int repeatMode{};           // 0 off, 1 track, 2 all
    bool playlistFollow{};
    bool checkForUpdates{};
    bool allowMultipleInstances{};

    // [Movement]
    bool seekStepEnabled[kSeekStepRows]{};
    bool chapterSeek{};
    int currentSeek{};          // 0 .. 11 a seek-step row, 12 the chapter step

    // [Effects], stream effects in the adjustable cycle
    bool streamEffectEnabled[kStreamEffectCount]{};
    int currentEffect{};
    int rateStepMode{};         // 0 steps of 0.01x, 1 semitone factor

    // [Video]
    bool hardwareDecoding{};
    WString videoOutput;

    // [General]
    std::string language;       // "en", "fr" or whatever the file held

    // [Hotkeys] (loaded and saved with the hotkey list, not by the settings rows)
    bool hotkeysEnabled = true;

    // [DSPEffects]
    WString convolutionIrPath;
};

extern AppSettings g_settings;

bool IsInstalledCopy();
WString ResolveIniPath();   // sets and returns g_settings.iniPath
void LoadSettings();
void SaveSettings();
void LoadDspEffectsAndRecentFiles();

// The yt-dlp path, safe to read from any thread and to replace from the updater's.
WString GetYtdlpPath();
void SetYtdlpPath(const WString& path);
// The yt-dlp search of the start-up: the per-user copy, the program's lib folder,
// the program's folder, then the absolute folders of PATH (never the current folder).
WString DetectYtdlpPath();

// The API key in its stored form (protected for the current user, Base64) and back.
// Protecting gives an empty text when it fails; unprotecting gives false for a text
// that is not such a form.
WString ProtectApiKey(const WString& key);
bool UnprotectApiKey(const WString& stored, WString& key);

// Profile helpers over g_settings.iniPath, for keys read or written one at a time.
// Every write first makes sure the file exists and holds UTF-16 text, so characters
// outside the ANSI code page survive.
int IniReadInt(const WCHAR* section, const WCHAR* key, int defaultValue);
// A count of entries read from the file, held to 0 .. maxCount so a damaged file
// cannot make a loader read keys for minutes.
int IniReadCount(const WCHAR* section, const WCHAR* key, int maxCount);
// The number a stored float text starts with: "C" locale, leading blanks skipped,
// trailing text ignored; 0 when no finite number starts the text.
float SettingFloat(const WString& text);
WString IniReadString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, size_t bufferChars);
// Writes change the file in memory and put a new file in its place (UTF-16LE with its
// mark), so that a write cut short leaves the old file whole.
void IniWriteString(const WCHAR* section, const WCHAR* key, const WString& value);
// Several keys of one section in one write, each as IniWriteString sets it.
void IniWriteKeys(const WCHAR* section, const std::vector<std::pair<WString, WString>>& keys);

class IniText;
// Writes `ini` as the settings file, replacing it whole. A write that fails (a full disk,
// a folder that cannot be written) leaves the file as it was and is said with its reason,
// "The settings could not be saved: ...", once until a write succeeds again.
bool WriteSettingsFile(const IniText& ini);
