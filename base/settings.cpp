// Settings file location, loading and saving through the rows of settings_rows,
// the one-key profile helpers, the protected API key and the yt-dlp search.
#include "base/settings.h"
#include "base/ini_text.h"
#include "base/paths.h"
#include "base/portable.h"
#include "base/settings_rows.h"
#include "base/speech_queue.h"
#include "base/l10n.h"
#include "base/system_error.h"
#include <shlobj.h>
#include <wincrypt.h>
#include <cmath>
#include <vector>

AppSettings g_settings;

namespace {

const size_t kApiKeyChars = 511;

SRWLOCK g_ytdlpLock = SRWLOCK_INIT;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool IsAbsoluteFolder(const WString& p)
{
    if (p.size() >= 3 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' &&
        (p[2] == '\\' || p[2] == '/'))
        return true;
    return p.size() >= 3 && (p[0] == '\\' || p[0] == '/') && (p[1] == '\\' || p[1] == '/');
}

WString EnvironmentValue(const WCHAR* name)
{
    DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return WString();
    std::vector<WCHAR> buf(n + 1);
    n = GetEnvironmentVariableW(name, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0 || n >= buf.size()) return WString();
    return WString(buf.data(), n);
}

}  // namespace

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

int IniReadCount(const WCHAR* section, const WCHAR* key, int maxCount)
{
    return Clamp(IniReadInt(section, key, 0), 0, maxCount);
}

float SettingFloat(const WString& text)
{
    std::string s = WideToUtf8(text);
    double v = StrtodC(s.c_str(), nullptr);
    // Not a value a setting can hold (NaN, infinity, beyond a float): no number either.
    if (!std::isfinite(v) || std::fabs(v) > 3.0e38) return 0.0f;
    return static_cast<float>(v);
}

WString IniReadString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, size_t bufferChars)
{
    std::vector<WCHAR> buf(bufferChars ? bufferChars : 1);
    DWORD n = GetPrivateProfileStringW(section, key, defaultValue, buf.data(), static_cast<DWORD>(buf.size()),
                                       g_settings.iniPath.c_str());
    if (n >= buf.size()) n = static_cast<DWORD>(buf.size() - 1);
    return WString(buf.data(), n);
}

// The profile functions rewrite the file in place, line by line, for every key: a
// program killed meanwhile leaves it cut short. One key is set like a whole save:
// in memory, and the file written as a new one put in place.
void IniWriteString(const WCHAR* section, const WCHAR* key, const WString& value)
{
    IniWriteKeys(section, {{key, value}});
}

void IniWriteKeys(const WCHAR* section, const std::vector<std::pair<WString, WString>>& keys)
{
    IniFileLock locked;
    IniText ini;
    if (ini.Read(g_settings.iniPath) == IniFileState::Unreadable) return;
    for (const auto& kv : keys) ini.Set(section, kv.first.c_str(), kv.second);
    WriteSettingsFile(ini);
}

namespace {
bool g_saveFailureSaid = false;
}

bool WriteSettingsFile(const IniText& ini)
{
    if (ini.Write(g_settings.iniPath)) {
        g_saveFailureSaid = false;
        return true;
    }
    DWORD error = GetLastError();
    if (!g_saveFailureSaid) {
        g_saveFailureSaid = true;
        SpeakWide(WStrPrintf(TranslateUtf8("The settings could not be saved: %s"),
                             WideToUtf8(SystemErrorText(error)).c_str()),
                  false);
    }
    return false;
}

WString GetYtdlpPath()
{
    AcquireSRWLockShared(&g_ytdlpLock);
    WString copy = g_settings.ytdlpPath;
    ReleaseSRWLockShared(&g_ytdlpLock);
    return copy;
}

void SetYtdlpPath(const WString& path)
{
    WString copy = path;
    AcquireSRWLockExclusive(&g_ytdlpLock);
    g_settings.ytdlpPath.swap(copy);
    ReleaseSRWLockExclusive(&g_ytdlpLock);
}

WString DetectYtdlpPath()
{
    std::vector<WString> candidates;
    WCHAR local[MAX_PATH] = {0};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local)))
        candidates.push_back(JoinPath(JoinPath(local, TEXT("Quorvelline")), TEXT("yt-dlp.exe")));
    WString exeDir = GetExeDirectory();
    candidates.push_back(JoinPath(exeDir, TEXT("lib\\yt-dlp.exe")));
    candidates.push_back(JoinPath(exeDir, TEXT("yt-dlp.exe")));
    for (const WString& c : candidates)
        if (PathExists(c)) return GetFullPath(c);

    // The folders of PATH, in order. A relative entry would name a folder under the
    // current one (the folder of a file opened from the shell), so it is skipped.
    WString path = EnvironmentValue(TEXT("PATH"));
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(';', start);
        if (end == WString::npos) end = path.size();
        WString folder = path.substr(start, end - start);
        start = end + 1;
        while (!folder.empty() && (folder.front() == ' ' || folder.front() == '"')) folder.erase(0, 1);
        while (!folder.empty() && (folder.back() == ' ' || folder.back() == '"')) folder.pop_back();
        if (!IsAbsoluteFolder(folder)) continue;
        WString candidate = JoinPath(folder, TEXT("yt-dlp.exe"));
        if (candidate.size() < MAX_PATH && PathExists(candidate)) return GetFullPath(candidate);
    }
    return WString();
}

WString ProtectApiKey(const WString& key)
{
    std::string plain = WideToUtf8(key);
    if (plain.empty()) return WString();
    DATA_BLOB in = {static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(&plain[0])};
    DATA_BLOB out = {0, nullptr};
    BOOL ok = CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    SecureZeroMemory(&plain[0], plain.size());
    if (!ok) return WString();
    WString text;
    DWORD chars = 0;
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    if (CryptBinaryToStringW(out.pbData, out.cbData, flags, nullptr, &chars) && chars > 0) {
        std::vector<WCHAR> buf(chars + 1);
        if (CryptBinaryToStringW(out.pbData, out.cbData, flags, buf.data(), &chars)) text.assign(buf.data(), chars);
    }
    LocalFree(out.pbData);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == 0)) text.pop_back();
    return text;
}

bool UnprotectApiKey(const WString& stored, WString& key)
{
    if (stored.empty()) return false;
    DWORD bytes = 0;
    if (!CryptStringToBinaryW(stored.c_str(), static_cast<DWORD>(stored.size()), CRYPT_STRING_BASE64, nullptr,
                              &bytes, nullptr, nullptr) ||
        bytes == 0)
        return false;
    std::vector<BYTE> blob(bytes);
    if (!CryptStringToBinaryW(stored.c_str(), static_cast<DWORD>(stored.size()), CRYPT_STRING_BASE64, blob.data(),
                              &bytes, nullptr, nullptr))
        return false;
    DATA_BLOB in = {bytes, blob.data()};
    DATA_BLOB out = {0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
    std::string plain(reinterpret_cast<const char*>(out.pbData), out.cbData);
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    key = Utf8ToWide(plain);
    if (!plain.empty()) SecureZeroMemory(&plain[0], plain.size());
    if (key.size() > kApiKeyChars) key.resize(kApiKeyChars);
    return true;
}

void LoadSettings()
{
    const WString& path = ResolveIniPath();
    RemoveStaleIniWrites(path);
    IniFileLock locked;
    IniText ini;
    IniFileState state = ini.Read(path);
    LoadSettingRows(ini, false);
    // A file the profile functions would misread (no UTF-16 mark) is rewritten as
    // UTF-16 at once, and so is a plain API key that was just protected.
    if (state == IniFileState::Read && (ini.Changed() || !ini.IsUtf16())) ini.Write(path);
}

void LoadDspEffectsAndRecentFiles()
{
    IniText ini;
    ini.Read(g_settings.iniPath);
    LoadSettingRows(ini, true);
}

void SaveSettings()
{
    // The file is read once, every key set in memory, and the file written once.
    // A file that exists but cannot be read is left alone rather than replaced.
    IniFileLock locked;
    IniText ini;
    if (ini.Read(g_settings.iniPath) == IniFileState::Unreadable) return;
    SaveSettingRows(ini);
    WriteSettingsFile(ini);
}
