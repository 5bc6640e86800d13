// The settings record g_settings and the settings file "Quorvelline.ini":
// where it lives, loading every key with its default and range, and saving.
#pragma once
#include "app/text.h"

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

    // [Advanced]
    bool disableBatchDelay = false;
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
