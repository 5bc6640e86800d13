// Settings file location, loading and saving.
#include "app/settings.h"
#include "app/paths.h"
#include <shlobj.h>
#include <vector>

AppSettings g_settings;

bool IsInstalledCopy()
{
    return PathExists(JoinPath(GetExeDirectory(), TEXT("installed.txt")));
}

WString ResolveIniPath()
{
    WCHAR roaming[MAX_PATH] = {0};
    if (IsInstalledCopy() && SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, roaming))) {
        WString folder = JoinPath(roaming, TEXT("Quorvelline"));
        CreateDirectoryW(folder.c_str(), nullptr);
        g_settings.iniPath = JoinPath(folder, TEXT("Quorvelline.ini"));
    } else {
        g_settings.iniPath = JoinPath(GetExeDirectory(), TEXT("Quorvelline.ini"));
    }
    return g_settings.iniPath;
}

int IniReadInt(const WCHAR* section, const WCHAR* key, int defaultValue)
{
    return static_cast<int>(GetPrivateProfileIntW(section, key, defaultValue, g_settings.iniPath.c_str()));
}

WString IniReadString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, size_t bufferChars)
{
    std::vector<WCHAR> buf(bufferChars ? bufferChars : 1);
    DWORD n = GetPrivateProfileStringW(section, key, defaultValue, buf.data(), static_cast<DWORD>(buf.size()),
                                       g_settings.iniPath.c_str());
    return WString(buf.data(), n);
}

void IniWriteString(const WCHAR* section, const WCHAR* key, const WString& value)
{
    WritePrivateProfileStringW(section, key, value.c_str(), g_settings.iniPath.c_str());
}

void IniWriteInt(const WCHAR* section, const WCHAR* key, int value)
{
    IniWriteString(section, key, WStrPrintf("%d", value));
}

void IniWriteBool(const WCHAR* section, const WCHAR* key, bool value)
{
    IniWriteString(section, key, value ? TEXT("1") : TEXT("0"));
}

void IniClearSection(const WCHAR* section)
{
    const WCHAR empty[2] = {0, 0};
    WritePrivateProfileSectionW(section, empty, g_settings.iniPath.c_str());
}

void LoadSettings()
{
    ResolveIniPath();
    AppSettings& s = g_settings;
    const WCHAR* pb = TEXT("Playback");
    s.rememberState = IniReadInt(pb, TEXT("RememberState"), 0) != 0;
    s.bringToFront = IniReadInt(pb, TEXT("BringToFront"), 1) != 0;
    s.minimizeToTray = IniReadInt(pb, TEXT("MinimizeToTray"), 1) != 0;
    s.loadFolder = IniReadInt(pb, TEXT("LoadFolder"), 0) != 0;
    s.registerFileTypes = IniReadInt(pb, TEXT("RegisterFileTypes"), 0) != 0;
    s.disableBatchDelay = IniReadInt(TEXT("Advanced"), TEXT("DisableBatchDelay"), 0) != 0;
    s.shuffle = IniReadInt(pb, TEXT("Shuffle"), 0) != 0;
    s.allowMultipleInstances = IniReadInt(pb, TEXT("AllowMultipleInstances"), 0) != 0;
}

void SaveSettings()
{
    const AppSettings& s = g_settings;
    const WCHAR* pb = TEXT("Playback");
    IniWriteBool(pb, TEXT("RememberState"), s.rememberState);
    IniWriteBool(pb, TEXT("BringToFront"), s.bringToFront);
    IniWriteBool(pb, TEXT("MinimizeToTray"), s.minimizeToTray);
    IniWriteBool(pb, TEXT("LoadFolder"), s.loadFolder);
    IniWriteBool(pb, TEXT("RegisterFileTypes"), s.registerFileTypes);
    IniWriteBool(TEXT("Advanced"), TEXT("DisableBatchDelay"), s.disableBatchDelay);
    IniWriteBool(pb, TEXT("Shuffle"), s.shuffle);
    IniWriteBool(pb, TEXT("AllowMultipleInstances"), s.allowMultipleInstances);
}

void LoadDspEffectsAndRecentFiles() {}
