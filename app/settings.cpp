// Settings file location, loading and saving, the protected API key and the
// yt-dlp search.
#include "app/settings.h"
#include "app/portable.h"
#include "app/l10n.h"
#include "app/paths.h"
#include "app/playback_state.h"
#include "online/youtube/youtube.h"
#include "playback/convolution.h"
#include "playback/effects.h"
#include <shlobj.h>
#include <wincrypt.h>
#include <cmath>
#include <cstdlib>
#include <vector>

// The single settings object. LoadSettings fills it from the file at iniPath, and SaveSettings
// writes it back.
AppSettings g_settings;

namespace {

// Section names in the settings file. Each is passed as-is to the profile functions.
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
const WCHAR kVideo[] = TEXT("Video");
const WCHAR kGeneral[] = TEXT("General");
const WCHAR kDspEffects[] = TEXT("DSPEffects");
const WCHAR kRecentFiles[] = TEXT("RecentFiles");

// One key per seek row, in the order of seekStepEnabled. LoadSettings and SaveSettings walk both
// arrays by the same index.
const WCHAR* const kSeekStepKeys[kSeekStepRows] = {
    TEXT("Seek1s"), TEXT("Seek5s"), TEXT("Seek10s"), TEXT("Seek30s"), TEXT("Seek1m"), TEXT("Seek5m"),
    TEXT("Seek10m"), TEXT("Seek30m"), TEXT("Seek1h"), TEXT("Seek1t"), TEXT("Seek5t"), TEXT("Seek10t")};
// One key per stream effect, in the order of streamEffectEnabled and currentEffect.
const WCHAR* const kStreamEffectKeys[kStreamEffectCount] = {TEXT("Volume"), TEXT("Pitch"), TEXT("Tempo"),
                                                            TEXT("Rate")};

// The recent files are read and written as File0 to File9.
const size_t kMaxRecentFiles = 10;
// The longest key kept, in characters. Longer keys are cut to this length by LoadApiKey and
// UnprotectApiKey.
const size_t kApiKeyChars = 511;
// The stored form of a key is longer than the key itself; it is read whole.
const size_t kStoredApiKeyBuffer = 4096;

// Guards ytdlpPath alone. GetYtdlpPath takes it shared and SetYtdlpPath takes it exclusive, so
// readers on other threads never see the string half replaced.
SRWLOCK g_ytdlpLock = SRWLOCK_INIT;

// Both overloads return lo for values below the range and hi for values above it. Example:
// Clamp(7000, 100, 5000) gives 5000.
int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Parses a float the way the file is written: "C" locale, leading blanks
// skipped, trailing text ignored. False when no finite number starts the text.
bool ParseFloat(const WString& text, float& out)
{
    // The wide text is converted to UTF-8 before parsing.
    std::string s = WideToUtf8(text);
    const char* begin = s.c_str();
    char* end = nullptr;
    double v = StrtodC(begin, &end);
    // A magnitude above 3.0e38 is refused, so the cast to float cannot overflow. "1e39" fails, and
    // the caller keeps its default.
    if (end == begin || !std::isfinite(v) || std::fabs(v) > 3.0e38) return false;
    out = static_cast<float>(v);
    return true;
}

// Formats with the given printf pattern: "%.1f" of 2.0 gives "2.0".
WString FloatText(const char* format, double value) { return WStrPrintf(format, value); }

// Rounds a fraction to a whole percent: 0.02 gives 2 and 1.5 gives 150. This is the unit
// LoadSettings divides by 100.
int PercentOf(float fraction) { return static_cast<int>(fraction * 100.0f + 0.5f); }

// The first enabled entry of `enabled`, or `fallback` when none is.
int FirstEnabled(const bool* enabled, int count, int fallback)
{
    for (int i = 0; i < count; ++i)
        if (enabled[i]) return i;
    return fallback;
}

// The key name of effect group `group`, taken from g_effectGroupSettingsKeys and widened. `group`
// must be a valid index into that table.
WString GroupKey(int group) { return Utf8ToWide(g_effectGroupSettingsKeys[group]); }

bool IsAbsoluteFolder(const WString& p)
{
    if (p.size() >= 3 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' &&
        (p[2] == '\\' || p[2] == '/'))
        return true;
    return p.size() >= 3 && (p[0] == '\\' || p[0] == '/') && (p[1] == '\\' || p[1] == '/');
}

WString EnvironmentValue(const WCHAR* name)
{
    // The first call returns the size needed, including the NUL, and the second returns the length
    // without it. A missing or empty variable gives an empty string, as does a second result that
    // no longer fits the buffer.
    DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return WString();
    std::vector<WCHAR> buf(n + 1);
    n = GetEnvironmentVariableW(name, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0 || n >= buf.size()) return WString();
    return WString(buf.data(), n);
}

bool ReadWholeFile(HANDLE file, std::string& bytes)
{
    LARGE_INTEGER size;
    // Files over 64 MiB are refused. The file is read from its current position, which for a
    // freshly opened handle is the start.
    if (!GetFileSizeEx(file, &size) || size.QuadPart > 64 * 1024 * 1024) return false;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    // An empty file is not read at all and counts as success with no bytes.
    if (!bytes.empty() && (!ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr) ||
                           got != bytes.size()))
        return false;
    return true;
}

bool WriteAll(HANDLE file, const void* data, DWORD bytes)
{
    DWORD written = 0;
    // True only when the call succeeded and every byte was written.
    return WriteFile(file, data, bytes, &written, nullptr) && written == bytes;
}

void LoadApiKey()
{
    // Read through a 4096-character buffer, because IniReadString cuts anything longer.
    WString stored = IniReadString(kYouTube, TEXT("ApiKey"), TEXT(""), kStoredApiKeyBuffer);
    WString key;
    // An empty stored value leaves the key empty, since UnprotectApiKey is not reached. A value
    // that unprotects becomes the key.
    if (stored.empty() || UnprotectApiKey(stored, key)) {
        g_settings.youTubeApiKey = key;
        return;
    }
    // A key typed into the file by hand: taken as it is, and stored protected at once.
    if (stored.size() > kApiKeyChars) stored.resize(kApiKeyChars);
    g_settings.youTubeApiKey = stored;
    WString protectedKey = ProtectApiKey(stored);
    if (!protectedKey.empty()) IniWriteString(kYouTube, TEXT("ApiKey"), protectedKey);
    // The clear copy is wiped before `stored` goes out of scope. It cannot be empty here, because
    // the empty case returned above.
    SecureZeroMemory(&stored[0], stored.size() * sizeof(WCHAR));
}

void SaveApiKey()
{
    const WString& key = g_settings.youTubeApiKey;
    if (key.empty()) {
        // An empty key clears the stored value instead of protecting an empty string.
        IniWriteString(kYouTube, TEXT("ApiKey"), WString());
        return;
    }
    // Never written in clear: when protection fails the stored value is left alone.
    WString protectedKey = ProtectApiKey(key);
    if (!protectedKey.empty()) IniWriteString(kYouTube, TEXT("ApiKey"), protectedKey);
}

}  // namespace

// A copy counts as installed when installed.txt sits beside the executable.
bool IsInstalledCopy()
{
    return PathExists(JoinPath(GetExeDirectory(), TEXT("installed.txt")));
}

// Installed copies keep their settings in a folder under the roaming application-data folder.
// Other copies keep them beside the executable, as do installed ones when that folder cannot be
// found. A failed CreateDirectoryW, as when the folder already exists, is ignored.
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

// Turns a settings file without a mark at its start into UTF-16 text led by the two bytes of kBom.
// A file that starts with one of the three marks checked below is left as it is. A missing file is
// created by OPEN_ALWAYS and then gets only the mark.
void EnsureUnicodeIniFile()
{
    const WString& path = g_settings.iniPath;
    if (path.empty()) return;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    static const unsigned char kBom[2] = {0xFF, 0xFE};
    std::string bytes;
    // A file over 64 MiB, or one that cannot be read, is left unchanged.
    if (ReadWholeFile(file, bytes)) {
        bool hasBom = (bytes.size() >= 2 && ((static_cast<unsigned char>(bytes[0]) == 0xFF &&
                                              static_cast<unsigned char>(bytes[1]) == 0xFE) ||
                                             (static_cast<unsigned char>(bytes[0]) == 0xFE &&
                                              static_cast<unsigned char>(bytes[1]) == 0xFF))) ||
                      (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0);
        if (!hasBom) {
            // Without a mark the profile functions read the file in the ANSI code page,
            // so that is the content to keep.
            WString text;
            if (!bytes.empty()) {
                // Converts in two passes, the first for the character count and the second to fill
                // `text`. A conversion error closes the file untouched.
                int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
                if (n <= 0) {
                    CloseHandle(file);
                    return;
                }
                text.resize(static_cast<size_t>(n));
                MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], n);
            }
            LARGE_INTEGER zero = {};
            // Writes from the start, the mark first and then the text, and then ends the file
            // where the writes stopped. If a write fails, SetEndOfFile is not called.
            if (SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) && WriteAll(file, kBom, sizeof kBom) &&
                (text.empty() ||
                 WriteAll(file, text.data(), static_cast<DWORD>(text.size() * sizeof(WCHAR)))))
                SetEndOfFile(file);
        }
    }
    CloseHandle(file);
}

int IniReadInt(const WCHAR* section, const WCHAR* key, int defaultValue)
{
    // A missing key gives defaultValue. The API returns a UINT, which is cast back to int here.
    return static_cast<int>(GetPrivateProfileIntW(section, key, defaultValue, g_settings.iniPath.c_str()));
}

int IniReadCount(const WCHAR* section, const WCHAR* key, int maxCount)
{
    // A missing key gives 0, and larger counts are cut to maxCount.
    return Clamp(IniReadInt(section, key, 0), 0, maxCount);
}

float IniReadFloat(const WCHAR* section, const WCHAR* key, float defaultValue)
{
    float v = defaultValue;
    // Reads at most 31 characters. Missing, empty or unparsable text gives defaultValue: "abc"
    // stored for Pitch gives 0.
    WString text = IniReadString(section, key, TEXT(""), 32);
    if (text.empty() || !ParseFloat(text, v)) return defaultValue;
    return v;
}

WString IniReadString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, size_t bufferChars)
{
    // A bufferChars of 0 still gets one element, so the API has room for the NUL.
    std::vector<WCHAR> buf(bufferChars ? bufferChars : 1);
    DWORD n = GetPrivateProfileStringW(section, key, defaultValue, buf.data(), static_cast<DWORD>(buf.size()),
                                       g_settings.iniPath.c_str());
    // The count is capped at one below the buffer size, so the text is at most bufferChars - 1
    // characters: Language, read with 8, keeps 7.
    if (n >= buf.size()) n = static_cast<DWORD>(buf.size() - 1);
    return WString(buf.data(), n);
}

void IniWriteString(const WCHAR* section, const WCHAR* key, const WString& value)
{
    // Every write first makes sure the file carries its mark, so the profile API stores the value
    // as UTF-16 text.
    EnsureUnicodeIniFile();
    WritePrivateProfileStringW(section, key, value.c_str(), g_settings.iniPath.c_str());
}

void IniWriteInt(const WCHAR* section, const WCHAR* key, int value)
{
    // Stored as decimal text, such as "-3".
    IniWriteString(section, key, WStrPrintf("%d", value));
}

void IniWriteBool(const WCHAR* section, const WCHAR* key, bool value)
{
    // Flags are stored as "1" or "0". The readers in LoadSettings treat any non-zero integer as
    // true.
    IniWriteString(section, key, value ? TEXT("1") : TEXT("0"));
}

void IniClearSection(const WCHAR* section)
{
    EnsureUnicodeIniFile();
    const WCHAR empty[2] = {0, 0};
    // The value is an empty double-NUL list, which leaves the section with no keys.
    WritePrivateProfileSectionW(section, empty, g_settings.iniPath.c_str());
}

WString GetYtdlpPath()
{
    // Returns a copy made under the shared lock, so the caller never holds a reference into a
    // string that SetYtdlpPath replaces.
    AcquireSRWLockShared(&g_ytdlpLock);
    WString copy = g_settings.ytdlpPath;
    ReleaseSRWLockShared(&g_ytdlpLock);
    return copy;
}

void SetYtdlpPath(const WString& path)
{
    // The copy is made outside the lock and swapped in. The exclusive lock is held only for the
    // swap, and the old string is freed after the release, when `copy` goes out of scope.
    WString copy = path;
    AcquireSRWLockExclusive(&g_ytdlpLock);
    g_settings.ytdlpPath.swap(copy);
    ReleaseSRWLockExclusive(&g_ytdlpLock);
}

WString DetectYtdlpPath()
{
    // Fixed places are checked first: the program's folder under local application data, then lib
    // under the executable's folder, then the executable's folder itself. The first that exists is
    // returned as a full path.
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
    // Splitting on ';' with start <= size gives one last piece after a trailing ';' or an empty
    // PATH. That piece is empty, and the absolute test skips it.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(';', start);
        if (end == WString::npos) end = path.size();
        WString folder = path.substr(start, end - start);
        start = end + 1;
        while (!folder.empty() && (folder.front() == ' ' || folder.front() == '"')) folder.erase(0, 1);
        while (!folder.empty() && (folder.back() == ' ' || folder.back() == '"')) folder.pop_back();
        // Spaces and quotes around each entry have been trimmed by now, so "C:\Tools" with its
        // quotes is tested as C:\Tools.
        if (!IsAbsoluteFolder(folder)) continue;
        WString candidate = JoinPath(folder, TEXT("yt-dlp.exe"));
        // Candidates of MAX_PATH characters or more are passed over. When no entry matches, the
        // result is empty.
        if (candidate.size() < MAX_PATH && PathExists(candidate)) return GetFullPath(candidate);
    }
    return WString();
}

// Encrypts the UTF-8 form with the system's data protection API for the current user, with prompts
// forbidden, and returns the result as base64 text without line breaks. Any failure gives an empty
// string, which SaveApiKey and LoadApiKey take as "store nothing".
WString ProtectApiKey(const WString& key)
{
    std::string plain = WideToUtf8(key);
    if (plain.empty()) return WString();
    DATA_BLOB in = {static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(&plain[0])};
    DATA_BLOB out = {0, nullptr};
    BOOL ok = CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    // The clear copy is wiped right after the call, whether or not the encryption succeeded.
    SecureZeroMemory(&plain[0], plain.size());
    if (!ok) return WString();
    WString text;
    DWORD chars = 0;
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    // The first call gets the character count and the second fills the buffer. Trailing CR, LF and
    // NUL characters are then trimmed from the text.
    if (CryptBinaryToStringW(out.pbData, out.cbData, flags, nullptr, &chars) && chars > 0) {
        std::vector<WCHAR> buf(chars + 1);
        if (CryptBinaryToStringW(out.pbData, out.cbData, flags, buf.data(), &chars)) text.assign(buf.data(), chars);
    }
    // The blob from CryptProtectData is freed with LocalFree, as that API requires.
    LocalFree(out.pbData);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == 0)) text.pop_back();
    return text;
}

// False for empty text, text that is not base64, or a blob that this user cannot unprotect. `key`
// is set only on success.
bool UnprotectApiKey(const WString& stored, WString& key)
{
    if (stored.empty()) return false;
    DWORD bytes = 0;
    // The base64 text is measured first, and then decoded into a buffer of exactly that size.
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
    // Both the decrypted blob and the UTF-8 copy are wiped before they are released.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    key = Utf8ToWide(plain);
    if (!plain.empty()) SecureZeroMemory(&plain[0], plain.size());
    if (key.size() > kApiKeyChars) key.resize(kApiKeyChars);
    return true;
}

void LoadSettings()
{
    // Resolved first, because every IniRead call below reads from g_settings.iniPath.
    ResolveIniPath();
    AppSettings& s = g_settings;

    s.deviceName = IniReadString(kPlayback, TEXT("DeviceName"), TEXT(""), 256);
    s.rewindOnPauseMs = IniReadInt(kPlayback, TEXT("RewindOnPauseMs"), 0);
    // A negative rewind is read as 0.
    if (s.rewindOnPauseMs < 0) s.rewindOnPauseMs = 0;
    // AllowAmplify is read before Volume because it sets Volume's upper bound.
    s.allowAmplify = IniReadInt(kPlayback, TEXT("AllowAmplify"), 0) != 0;
    s.rememberState = IniReadInt(kPlayback, TEXT("RememberState"), 0) != 0;
    s.rememberPosMinutes = IniReadInt(kPlayback, TEXT("RememberPosMinutes"), 0);
    s.bringToFront = IniReadInt(kPlayback, TEXT("BringToFront"), 1) != 0;
    s.minimizeToTray = IniReadInt(kPlayback, TEXT("MinimizeToTray"), 1) != 0;
    s.loadFolder = IniReadInt(kPlayback, TEXT("LoadFolder"), 0) != 0;
    s.registerFileTypes = IniReadInt(kPlayback, TEXT("RegisterFileTypes"), 0) != 0;
    // Stored as a whole percent: 2 gives 0.02, and 50 is cut to 0.25.
    s.volumeStep = Clamp(IniReadInt(kPlayback, TEXT("VolumeStep"), 2) / 100.0f, 0.01f, 0.25f);
    s.showTitleInWindow = IniReadInt(kPlayback, TEXT("ShowTitleInWindow"), 1) != 0;
    // A stored 150 gives 1.5 with amplification allowed and 1.0 without it.
    s.volume = Clamp(IniReadInt(kPlayback, TEXT("Volume"), 100) / 100.0f, 0.0f, s.allowAmplify ? 4.0f : 1.0f);
    s.pitch = Clamp(IniReadFloat(kPlayback, TEXT("Pitch"), 0.0f), -12.0f, 12.0f);
    s.tempo = Clamp(IniReadFloat(kPlayback, TEXT("Tempo"), 0.0f), -75.0f, 200.0f);
    // The rate is a factor between 0.25 and 4. Pitch and tempo are read as floats and clamped
    // above it.
    s.rate = Clamp(IniReadFloat(kPlayback, TEXT("Rate"), 1.0f), 0.25f, 4.0f);

    s.bufferSizeMs = Clamp(IniReadInt(kAdvanced, TEXT("BufferSize"), 500), 100, 5000);
    s.updatePeriodMs = Clamp(IniReadInt(kAdvanced, TEXT("UpdatePeriod"), 100), 5, 500);
    s.tempoAlgorithm = IniReadInt(kAdvanced, TEXT("TempoAlgorithm"), 0);
    // Values outside 0 to 2 fall back to 0.
    if (s.tempoAlgorithm < 0 || s.tempoAlgorithm > 2) s.tempoAlgorithm = 0;
    s.legacyVolume = IniReadInt(kAdvanced, TEXT("LegacyVolume"), 0) != 0;
    s.disableBatchDelay = IniReadInt(kAdvanced, TEXT("DisableBatchDelay"), 0) != 0;

    s.soundTouchAntiAlias = IniReadInt(kSoundTouch, TEXT("AntiAliasFilter"), 1) != 0;
    s.soundTouchFilterLength = Clamp(IniReadInt(kSoundTouch, TEXT("AAFilterLength"), 32), 8, 128);
    s.soundTouchQuick = IniReadInt(kSoundTouch, TEXT("QuickAlgorithm"), 0) != 0;
    s.soundTouchSequenceMs = Clamp(IniReadInt(kSoundTouch, TEXT("SequenceMs"), 82), 0, 200);
    s.soundTouchSeekWindowMs = Clamp(IniReadInt(kSoundTouch, TEXT("SeekWindowMs"), 28), 0, 100);
    s.soundTouchOverlapMs = Clamp(IniReadInt(kSoundTouch, TEXT("OverlapMs"), 8), 0, 50);
    s.soundTouchPreventClick = IniReadInt(kSoundTouch, TEXT("PreventClick"), 0) != 0;
    // Each SoundTouch value is clamped to its own range. An AAFilterLength of 4 reads as 8.
    s.soundTouchAlgorithm = Clamp(IniReadInt(kSoundTouch, TEXT("Algorithm"), 1), 0, 2);

    s.speedyNonlinear = IniReadInt(kSpeedy, TEXT("NonlinearSpeedup"), 1) != 0;
    s.signalsmithPreset = Clamp(IniReadInt(kSignalsmith, TEXT("Preset"), 0), 0, 1);
    s.signalsmithTonalityLimit = Clamp(IniReadInt(kSignalsmith, TEXT("TonalityLimit"), 0), 0, 20000);
    s.reverbAlgorithm = Clamp(IniReadInt(kEffects, TEXT("ReverbAlgorithm"), 0), 0, 3);

    s.soundFontPath = IniReadString(kMidi, TEXT("SoundFont"), TEXT(""), 260);
    s.midiMaxVoices = Clamp(IniReadInt(kMidi, TEXT("MaxVoices"), 128), 1, 1000);
    s.midiSincInterp = IniReadInt(kMidi, TEXT("SincInterp"), 0) != 0;

    s.eqBassFreq = IniReadFloat(kAdvanced, TEXT("EQBassFreq"), 50.0f);
    s.eqMidFreq = IniReadFloat(kAdvanced, TEXT("EQMidFreq"), 1000.0f);
    s.eqTrebleFreq = IniReadFloat(kAdvanced, TEXT("EQTrebleFreq"), 12000.0f);

    // The stored YtdlpPath is not used: the tool is looked for anew at every start.
    SetYtdlpPath(DetectYtdlpPath());

    LoadApiKey();
    s.downloadsPath = IniReadString(kDownloads, TEXT("Path"), TEXT(""), 512);
    s.organizeByFeed = IniReadInt(kDownloads, TEXT("OrganizeByFeed"), 0) != 0;
    s.recordingPath = IniReadString(kRecording, TEXT("Path"), TEXT(""), 512);
    s.recordingTemplate = IniReadString(kRecording, TEXT("Template"), TEXT("%Y-%m-%d_%H-%M-%S"), 512);
    s.recordingFormat = Clamp(IniReadInt(kRecording, TEXT("Format"), 0), 0, 3);
    s.recordingBitrate = IniReadInt(kRecording, TEXT("Bitrate"), 192);
    s.speakTrackChange = IniReadInt(kSpeech, TEXT("TrackChange"), 0) != 0;
    s.speakVolume = IniReadInt(kSpeech, TEXT("Volume"), 1) != 0;
    s.speakEffect = IniReadInt(kSpeech, TEXT("Effect"), 1) != 0;

    s.shuffle = IniReadInt(kPlayback, TEXT("Shuffle"), 0) != 0;
    s.autoAdvance = IniReadInt(kPlayback, TEXT("AutoAdvance"), 1) != 0;
    s.repeatMode = IniReadInt(kPlayback, TEXT("RepeatMode"), 0);
    // Values outside 0 to 2 fall back to 0.
    if (s.repeatMode < 0 || s.repeatMode > 2) s.repeatMode = 0;
    s.playlistFollow = IniReadInt(kPlayback, TEXT("PlaylistFollow"), 1) != 0;
    s.checkForUpdates = IniReadInt(kPlayback, TEXT("CheckForUpdates"), 1) != 0;
    s.allowMultipleInstances = IniReadInt(kPlayback, TEXT("AllowMultipleInstances"), 0) != 0;

    // Only row 1 is on by default, because i == 1 converts to a default of 1 for that row and 0
    // for the others.
    for (int i = 0; i < kSeekStepRows; ++i) s.seekStepEnabled[i] = IniReadInt(kMovement, kSeekStepKeys[i], i == 1) != 0;
    s.chapterSeek = IniReadInt(kMovement, TEXT("ChapterSeek"), 1) != 0;
    // A stored row that is out of range or switched off moves to the lowest enabled row, or to row
    // 1 when none is enabled.
    s.currentSeek = IniReadInt(kMovement, TEXT("CurrentSeek"), 1);
    if (s.currentSeek < 0 || s.currentSeek >= kSeekStepRows || !s.seekStepEnabled[s.currentSeek])
        s.currentSeek = FirstEnabled(s.seekStepEnabled, kSeekStepRows, 1);

    for (int i = 0; i < kStreamEffectCount; ++i)
        s.streamEffectEnabled[i] = IniReadInt(kEffects, kStreamEffectKeys[i], i == 0) != 0;
    s.currentEffect = IniReadInt(kEffects, TEXT("CurrentEffect"), 0);
    // As with the seek rows, a stored effect that is out of range or off moves to the first
    // enabled one, or to 0.
    if (s.currentEffect < 0 || s.currentEffect >= kStreamEffectCount || !s.streamEffectEnabled[s.currentEffect])
        s.currentEffect = FirstEnabled(s.streamEffectEnabled, kStreamEffectCount, 0);
    s.rateStepMode = IniReadInt(kEffects, TEXT("RateStepMode"), 0);
    if (s.rateStepMode < 0 || s.rateStepMode > 1) s.rateStepMode = 0;

    s.hardwareDecoding = IniReadInt(kVideo, TEXT("HardwareDecoding"), 1) != 0;
    s.videoOutput = IniReadString(kVideo, TEXT("VideoOutput"), TEXT("gpu"), 64);
    // The video mode is not kept in g_settings and goes straight to SetYouTubeVideoMode.
    // SaveSettings reads it back from GetYouTubeVideoMode.
    SetYouTubeVideoMode(IniReadInt(kYouTube, TEXT("VideoMode"), 0) != 0);

    // At most 7 characters are read. An empty value is replaced by DetectUiLanguage, and the
    // result goes to SetLanguage.
    s.language = WideToUtf8(IniReadString(kGeneral, TEXT("Language"), TEXT(""), 8));
    if (s.language.empty()) s.language = DetectUiLanguage();
    SetLanguage(s.language.c_str());
}

// Reads from iniPath, which LoadSettings resolves.
void LoadDspEffectsAndRecentFiles()
{
    // Each effect group is off unless its key holds a non-zero number.
    for (int g = 0; g < kEffectGroupCount; ++g)
        SetEffectGroupEnabled(g, IniReadInt(kDspEffects, GroupKey(g).c_str(), 0) != 0);

    g_settings.convolutionIrPath = IniReadString(kDspEffects, TEXT("ConvolutionIR"), TEXT(""), 260);
    // The impulse response file is loaded only when a path is stored.
    if (!g_settings.convolutionIrPath.empty()) LoadImpulseResponse(g_settings.convolutionIrPath);

    // An empty or unreadable value loads the parameter's default, not the value in effect.
    LoadEffectParamsFromSettings();

    std::vector<WString>& recent = RecentFiles();
    recent.clear();
    // Reads File0 to File9 in order. Empty or missing entries are skipped, so the list closes up.
    for (size_t i = 0; i < kMaxRecentFiles; ++i) {
        WString file = IniReadString(kRecentFiles, WStrPrintf("File%zu", i).c_str(), TEXT(""), 260);
        if (!file.empty()) recent.push_back(file);
    }
}

// Writes every field back in the form LoadSettings reads: fractions as whole percents, floats as
// fixed-point text and flags as 1 or 0. Each write goes through IniWriteString, which checks the
// file's mark first.
void SaveSettings()
{
    const AppSettings& s = g_settings;

    IniWriteString(kPlayback, TEXT("DeviceName"), s.deviceName);
    IniWriteInt(kPlayback, TEXT("RewindOnPauseMs"), s.rewindOnPauseMs);
    IniWriteBool(kPlayback, TEXT("AllowAmplify"), s.allowAmplify);
    IniWriteBool(kPlayback, TEXT("RememberState"), s.rememberState);
    IniWriteInt(kPlayback, TEXT("RememberPosMinutes"), s.rememberPosMinutes);
    IniWriteBool(kPlayback, TEXT("BringToFront"), s.bringToFront);
    IniWriteBool(kPlayback, TEXT("MinimizeToTray"), s.minimizeToTray);
    IniWriteBool(kPlayback, TEXT("LoadFolder"), s.loadFolder);
    IniWriteBool(kPlayback, TEXT("RegisterFileTypes"), s.registerFileTypes);
    // 0.02 is written as 2, the unit LoadSettings divides by 100.
    IniWriteInt(kPlayback, TEXT("VolumeStep"), PercentOf(s.volumeStep));
    IniWriteBool(kPlayback, TEXT("ShowTitleInWindow"), s.showTitleInWindow);
    IniWriteInt(kPlayback, TEXT("Volume"), PercentOf(s.volume));
    // Pitch and tempo keep one decimal and rate keeps two, so 1.25 is written as "1.25".
    IniWriteString(kPlayback, TEXT("Pitch"), FloatText("%.1f", s.pitch));
    IniWriteString(kPlayback, TEXT("Tempo"), FloatText("%.1f", s.tempo));
    IniWriteString(kPlayback, TEXT("Rate"), FloatText("%.2f", s.rate));

    IniWriteInt(kAdvanced, TEXT("BufferSize"), s.bufferSizeMs);
    IniWriteInt(kAdvanced, TEXT("UpdatePeriod"), s.updatePeriodMs);
    IniWriteInt(kAdvanced, TEXT("TempoAlgorithm"), s.tempoAlgorithm);
    IniWriteBool(kAdvanced, TEXT("LegacyVolume"), s.legacyVolume);
    IniWriteBool(kAdvanced, TEXT("DisableBatchDelay"), s.disableBatchDelay);

    IniWriteBool(kSoundTouch, TEXT("AntiAliasFilter"), s.soundTouchAntiAlias);
    IniWriteInt(kSoundTouch, TEXT("AAFilterLength"), s.soundTouchFilterLength);
    IniWriteBool(kSoundTouch, TEXT("QuickAlgorithm"), s.soundTouchQuick);
    IniWriteInt(kSoundTouch, TEXT("SequenceMs"), s.soundTouchSequenceMs);
    IniWriteInt(kSoundTouch, TEXT("SeekWindowMs"), s.soundTouchSeekWindowMs);
    IniWriteInt(kSoundTouch, TEXT("OverlapMs"), s.soundTouchOverlapMs);
    IniWriteBool(kSoundTouch, TEXT("PreventClick"), s.soundTouchPreventClick);
    IniWriteInt(kSoundTouch, TEXT("Algorithm"), s.soundTouchAlgorithm);

    IniWriteBool(kSpeedy, TEXT("NonlinearSpeedup"), s.speedyNonlinear);
    IniWriteInt(kSignalsmith, TEXT("Preset"), s.signalsmithPreset);
    IniWriteInt(kSignalsmith, TEXT("TonalityLimit"), s.signalsmithTonalityLimit);
    IniWriteInt(kEffects, TEXT("ReverbAlgorithm"), s.reverbAlgorithm);

    IniWriteString(kMidi, TEXT("SoundFont"), s.soundFontPath);
    IniWriteInt(kMidi, TEXT("MaxVoices"), s.midiMaxVoices);
    IniWriteBool(kMidi, TEXT("SincInterp"), s.midiSincInterp);

    IniWriteString(kAdvanced, TEXT("EQBassFreq"), FloatText("%.1f", s.eqBassFreq));
    IniWriteString(kAdvanced, TEXT("EQMidFreq"), FloatText("%.1f", s.eqMidFreq));
    IniWriteString(kAdvanced, TEXT("EQTrebleFreq"), FloatText("%.1f", s.eqTrebleFreq));

    // The path in use is written, even though LoadSettings detects it again at each start.
    IniWriteString(kYouTube, TEXT("YtdlpPath"), GetYtdlpPath());
    // SaveApiKey writes only the protected form of the key, or an empty value.
    SaveApiKey();

    IniWriteString(kDownloads, TEXT("Path"), s.downloadsPath);
    IniWriteBool(kDownloads, TEXT("OrganizeByFeed"), s.organizeByFeed);
    IniWriteString(kRecording, TEXT("Path"), s.recordingPath);
    IniWriteString(kRecording, TEXT("Template"), s.recordingTemplate);
    IniWriteInt(kRecording, TEXT("Format"), s.recordingFormat);
    IniWriteInt(kRecording, TEXT("Bitrate"), s.recordingBitrate);
    IniWriteBool(kSpeech, TEXT("TrackChange"), s.speakTrackChange);
    IniWriteBool(kSpeech, TEXT("Volume"), s.speakVolume);
    IniWriteBool(kSpeech, TEXT("Effect"), s.speakEffect);

    IniWriteBool(kPlayback, TEXT("Shuffle"), s.shuffle);
    IniWriteBool(kPlayback, TEXT("AutoAdvance"), s.autoAdvance);
    IniWriteInt(kPlayback, TEXT("RepeatMode"), s.repeatMode);
    IniWriteBool(kPlayback, TEXT("PlaylistFollow"), s.playlistFollow);
    IniWriteBool(kPlayback, TEXT("CheckForUpdates"), s.checkForUpdates);
    IniWriteBool(kPlayback, TEXT("AllowMultipleInstances"), s.allowMultipleInstances);

    for (int i = 0; i < kSeekStepRows; ++i) IniWriteBool(kMovement, kSeekStepKeys[i], s.seekStepEnabled[i]);
    IniWriteBool(kMovement, TEXT("ChapterSeek"), s.chapterSeek);
    IniWriteInt(kMovement, TEXT("CurrentSeek"), s.currentSeek);

    for (int i = 0; i < kStreamEffectCount; ++i) IniWriteBool(kEffects, kStreamEffectKeys[i], s.streamEffectEnabled[i]);
    IniWriteInt(kEffects, TEXT("CurrentEffect"), s.currentEffect);
    IniWriteInt(kEffects, TEXT("RateStepMode"), s.rateStepMode);

    for (int g = 0; g < kEffectGroupCount; ++g) {
        // ConvolutionIR is written once, when the loop reaches the spatial group.
        if (g == EFFECT_GROUP_SPATIAL) IniWriteString(kDspEffects, TEXT("ConvolutionIR"), s.convolutionIrPath);
        // The reverb group's flag follows reverbAlgorithm, where 0 means off, rather than
        // IsEffectGroupActive.
        bool on = g == EFFECT_GROUP_REVERB ? s.reverbAlgorithm > 0 : IsEffectGroupActive(g);
        IniWriteBool(kDspEffects, GroupKey(g).c_str(), on);
    }
    SaveEffectParamsToSettings();

    // Cleared first, so that a shorter list leaves no old FileN keys behind. At most ten entries
    // are written, in list order.
    IniClearSection(kRecentFiles);
    const std::vector<WString>& recent = RecentFiles();
    for (size_t i = 0; i < recent.size() && i < kMaxRecentFiles; ++i)
        IniWriteString(kRecentFiles, WStrPrintf("File%zu", i).c_str(), recent[i]);

    IniWriteBool(kVideo, TEXT("HardwareDecoding"), s.hardwareDecoding);
    IniWriteString(kVideo, TEXT("VideoOutput"), s.videoOutput);
    IniWriteBool(kYouTube, TEXT("VideoMode"), GetYouTubeVideoMode());
    // Stored as wide text and read back with WideToUtf8 in LoadSettings.
    IniWriteString(kGeneral, TEXT("Language"), Utf8ToWide(s.language));
}
