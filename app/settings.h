// The settings record g_settings and the settings file "Quorvelline.ini":
// where it lives, loading every key with its default and range, and saving.
#pragma once
#include "app/text.h"
#include "app/relaxed_atomic.h"

struct AppSettings {
    WString iniPath;

    // [Playback]
    bool rememberState = false;
    bool bringToFront = true;
    bool minimizeToTray = true;
    bool loadFolder = false;
    bool registerFileTypes = false;
    bool shuffle = false;
    bool allowMultipleInstances = false;
    bool allowAmplify = false;
    RelaxedAtomic<float> volume = 1.0f;   // factor; read by the volume DSP on the mixing thread
    float pitch = 0.0f;                   // semitones
    float tempo = 0.0f;                   // percent change
    float rate = 1.0f;                    // factor

    // [Advanced]
    bool disableBatchDelay = false;
    RelaxedAtomic<bool> legacyVolume = false;   // read by the volume DSP on the mixing thread
    float eqBassFreq = 50.0f;
    float eqMidFreq = 1000.0f;
    float eqTrebleFreq = 12000.0f;

    // [Effects]
    int reverbAlgorithm = 0;   // 0 off, 1 Freeverb, 2 DX8 Reverb, 3 I3DL2 Reverb
};

extern AppSettings g_settings;

bool IsInstalledCopy();
WString ResolveIniPath();   // sets and returns g_settings.iniPath
void LoadSettings();
void SaveSettings();
void LoadDspEffectsAndRecentFiles();

// Profile helpers over g_settings.iniPath.
int IniReadInt(const WCHAR* section, const WCHAR* key, int defaultValue);
WString IniReadString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, size_t bufferChars);
void IniWriteString(const WCHAR* section, const WCHAR* key, const WString& value);
void IniWriteInt(const WCHAR* section, const WCHAR* key, int value);
void IniWriteBool(const WCHAR* section, const WCHAR* key, bool value);
void IniClearSection(const WCHAR* section);
