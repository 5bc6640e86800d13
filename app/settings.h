// The settings record g_settings and the settings file "Quorvelline.ini":
// where it lives, loading every key with its default and range, and saving.
#pragma once
#include "app/text.h"
#include "app/relaxed_atomic.h"
#include <string>

const int kSeekStepRows = 12;      // [Movement] Seek1s .. Seek10t
const int kStreamEffectCount = 4;  // [Effects] Volume, Pitch, Tempo, Rate

struct AppSettings {
    WString iniPath;

    // [Playback]
    WString deviceName;
    int rewindOnPauseMs = 0;
    bool allowAmplify = false;
    bool rememberState = false;
    int rememberPosMinutes = 0;
    bool bringToFront = true;
    bool minimizeToTray = true;
    bool loadFolder = false;
    bool registerFileTypes = false;
    float volumeStep = 0.02f;   // fraction; stored as a whole percentage
    bool showTitleInWindow = true;
    RelaxedAtomic<float> volume = 1.0f;   // factor, stored as a whole percentage; read by the volume DSP
    float pitch = 0.0f;         // semitones
    float tempo = 0.0f;         // percent change
    float rate = 1.0f;          // factor

    // [Advanced]
    int bufferSizeMs = 500;
    int updatePeriodMs = 100;
    int tempoAlgorithm = 0;     // 0 SoundTouch, 1 Speedy, 2 Signalsmith
    RelaxedAtomic<bool> legacyVolume = false;   // read by the volume DSP on the mixing thread
    bool disableBatchDelay = false;

    // [SoundTouch]
    bool soundTouchAntiAlias = true;
    int soundTouchFilterLength = 32;
    bool soundTouchQuick = false;
    int soundTouchSequenceMs = 82;
    int soundTouchSeekWindowMs = 28;
    int soundTouchOverlapMs = 8;
    bool soundTouchPreventClick = false;
    int soundTouchAlgorithm = 1;

    // [Speedy]
    bool speedyNonlinear = true;

    // [Signalsmith]
    int signalsmithPreset = 0;
    int signalsmithTonalityLimit = 0;

    // [Effects]
    int reverbAlgorithm = 0;    // 0 off, 1 Freeverb, 2 DX8 Reverb, 3 I3DL2 Reverb

    // [MIDI]
    WString soundFontPath;
    int midiMaxVoices = 128;
    bool midiSincInterp = false;

    // [Advanced] equaliser band centres, Hz
    float eqBassFreq = 50.0f;
    float eqMidFreq = 1000.0f;
    float eqTrebleFreq = 12000.0f;

    // [YouTube]. ytdlpPath is shared with worker threads: read and replace it
    // only through GetYtdlpPath / SetYtdlpPath.
    WString ytdlpPath;
    WString youTubeApiKey;      // kept in memory in clear, stored protected

    // [Downloads]
    WString downloadsPath;
    bool organizeByFeed = false;

    // [Recording]
    WString recordingPath;
    WString recordingTemplate = TEXT("%Y-%m-%d_%H-%M-%S");
    int recordingFormat = 0;    // 0 WAV, 1 MP3, 2 OGG, 3 FLAC
    int recordingBitrate = 192;

    // [Speech]
    bool speakTrackChange = false;
    bool speakVolume = true;
    bool speakEffect = true;

    // [Playback], second group
    bool shuffle = false;
    bool autoAdvance = true;
    int repeatMode = 0;         // 0 off, 1 track, 2 all
    bool playlistFollow = true;
    bool checkForUpdates = true;
    bool allowMultipleInstances = false;

    // [Movement]
    bool seekStepEnabled[kSeekStepRows] = {false, true, false, false, false, false,
                                           false, false, false, false, false, false};
    bool chapterSeek = true;
    int currentSeek = 1;        // 0 .. 11 a seek-step row, 12 the chapter step

    // [Effects], stream effects in the adjustable cycle
    bool streamEffectEnabled[kStreamEffectCount] = {true, false, false, false};
    int currentEffect = 0;
    int rateStepMode = 0;       // 0 steps of 0.01x, 1 semitone factor

    // [Video]
    bool hardwareDecoding = true;
    WString videoOutput = TEXT("gpu");

    // [General]
    std::string language;       // "en", "fr" or whatever the file held

    // [Hotkeys] (loaded and saved with the hotkey list)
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

// Profile helpers over g_settings.iniPath. Every write first makes sure the file
// exists and holds UTF-16 text, so characters outside the ANSI code page survive.
int IniReadInt(const WCHAR* section, const WCHAR* key, int defaultValue);
// A count of entries read from the file, held to 0 .. maxCount so a damaged file
// cannot make a loader read keys for minutes.
int IniReadCount(const WCHAR* section, const WCHAR* key, int maxCount);
// A float read from text; a missing, empty, non-numeric or non-finite value gives the default.
float IniReadFloat(const WCHAR* section, const WCHAR* key, float defaultValue);
WString IniReadString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, size_t bufferChars);
void IniWriteString(const WCHAR* section, const WCHAR* key, const WString& value);
void IniWriteInt(const WCHAR* section, const WCHAR* key, int value);
void IniWriteBool(const WCHAR* section, const WCHAR* key, bool value);
void IniClearSection(const WCHAR* section);
// Creates the settings file with a UTF-16LE byte-order mark when it is missing, and
// turns an existing ANSI file into UTF-16 text with the same content.
void EnsureUnicodeIniFile();
