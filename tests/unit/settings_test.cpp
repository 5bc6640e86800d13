// The settings file: location, every key's default, range and correction on load,
// the saved bytes, UTF-16 text, the protected API key and the yt-dlp search.
#include "gtest_win.h"
#include "base/l10n.h"
#include "base/paths.h"
#include "playback/playback_state.h"
#include "base/settings.h"
#include "base/settings_rows.h"
#include "playback/player.h"
#include "online/youtube/youtube.h"
#include "unit/support/ini_files.h"
#include "read_file.h"
#include "win_thread.h"
#include "playback/effects/effects.h"
#include <shlobj.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace {

// One key line of a saved file. The equality operator lets whole vectors be compared with
// EXPECT_EQ, and the stream operator below makes gtest print a mismatch as "[Section] Key=Value".
struct Entry {
    std::string section, key, value;
    bool operator==(const Entry& o) const { return section == o.section && key == o.key && value == o.value; }
};

std::ostream& operator<<(std::ostream& os, const Entry& e)
{
    return os << "[" << e.section << "] " << e.key << "=" << e.value;
}

// The entries of a saved file, in file order; the file must be UTF-16LE with a mark.
std::vector<Entry> ParseIni(const std::string& bytes)
{
    std::vector<Entry> out;
    // FF FE is the UTF-16LE byte-order mark. A file without it is reported as a failure and yields
    // no entries, so every later lookup in that test reads "<missing>".
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0) {
        ADD_FAILURE() << "settings file is not UTF-16LE with a byte-order mark";
        return out;
    }
    // The bytes after the mark are taken as UTF-16 code units; integer division drops an odd
    // trailing byte.
    WString wide(reinterpret_cast<const WCHAR*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    // Converting to UTF-8 lets the expectations be written as UTF-8 byte strings such as
    // "Caf\xC3\xA9".
    std::string text = WideToUtf8(wide), section;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // A file written with CRLF leaves a '\r' at the end of each piece split on '\n', and it is
        // removed here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] == '[') {
            // The name runs up to the first ']'. If there is none, find gives npos, and npos - 1
            // as a length takes the rest of the line.
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        size_t eq = line.find('=');
        // The key is everything before the first '=' and the value everything after it, so
        // playlist values holding '=' stay whole. Lines without '=' are ignored.
        if (eq != std::string::npos) out.push_back({section, line.substr(0, eq), line.substr(eq + 1)});
    }
    return out;
}

// Returns the first match in file order. "<missing>" cannot be a saved value, so a test can tell
// an absent key from one saved empty.
std::string ValueOf(const std::vector<Entry>& entries, const std::string& section, const std::string& key)
{
    for (const Entry& e : entries)
        if (e.section == section && e.key == key) return e.value;
    return "<missing>";
}

// Each test starts with no installed marker, a default settings record, no settings file, no
// recent files and English. TearDown also turns the video mode off, so that no test's globals
// reach the next one.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The installed.txt marker beside the executable moves the settings to the roaming folder,
        // as PortableAndInstalledLocationsAreIndependent shows. It is deleted before
        // ResolveIniPath, so ini_ is always the portable file.
        installedMarker_ = JoinPath(GetExeDirectory(), TEXT("installed.txt"));
        DeleteFileW(installedMarker_.c_str());
        g_settings = AppSettings();
        ini_ = ResolveIniPath();
        RemoveIni(ini_);
        RecentFiles().clear();
        SetLanguage("en");
    }
    void TearDown() override
    {
        RemoveIni(ini_);
        DeleteFileW(installedMarker_.c_str());
        RecentFiles().clear();
        SetLanguage("en");
        SetYouTubeVideoMode(false);
        g_settings = AppSettings();
    }
    // An empty text means no file at all, which is the defaults path. Any other text is written as
    // UTF-16 first. Both loaders run because recent files and DSP effects are not read by
    // LoadSettings alone.
    void LoadFrom(const std::string& iniText)
    {
        RemoveIni(ini_);
        if (!iniText.empty()) WriteBytes(ini_, Utf16File(iniText));
        LoadSettings();
        LoadDspEffectsAndRecentFiles();
    }
    // Saves the current record and returns the entries of the file that the save produced.
    std::vector<Entry> SaveAndRead()
    {
        SaveSettings();
        return ParseIni(ReadWholeFile(ini_));
    }

    WString ini_;
    WString installedMarker_;
};

}  // namespace

// The whole saved file is compared in order, except DSPParams, whose rows come from the effect
// table and are counted in DspParamsLoadTableDefaultsForEmptyValues.
TEST_F(SettingsFile, FreshSaveHoldsEveryKeyWithItsDefaultInOrder)
{
    LoadFrom("");
    std::vector<Entry> got = SaveAndRead();
    // The expected yt-dlp path is whatever the load detected on this machine, because loading
    // publishes the detected path whatever the file held.
    std::string ytdlp = WideToUtf8(GetYtdlpPath());
    std::vector<Entry> want = {
        {"Playback", "DeviceName", ""}, {"Playback", "RewindOnPauseMs", "0"}, {"Playback", "AllowAmplify", "0"},
        {"Playback", "RememberState", "0"}, {"Playback", "RememberPosMinutes", "0"},
        {"Playback", "BringToFront", "1"}, {"Playback", "MinimizeToTray", "1"}, {"Playback", "LoadFolder", "0"},
        {"Playback", "RegisterFileTypes", "0"}, {"Playback", "VolumeStep", "2"},
        {"Playback", "ShowTitleInWindow", "1"}, {"Playback", "Volume", "100"}, {"Playback", "Pitch", "0.0"},
        {"Playback", "Tempo", "0.0"}, {"Playback", "Rate", "1.00"}, {"Playback", "Shuffle", "0"},
        {"Playback", "AutoAdvance", "1"}, {"Playback", "RepeatMode", "0"}, {"Playback", "PlaylistFollow", "1"},
        {"Playback", "CheckForUpdates", "1"}, {"Playback", "AllowMultipleInstances", "0"},
        {"Advanced", "BufferSize", "500"}, {"Advanced", "UpdatePeriod", "100"}, {"Advanced", "TempoAlgorithm", "0"},
        {"Advanced", "LegacyVolume", "0"}, {"Advanced", "DisableBatchDelay", "0"},
        {"Advanced", "EQBassFreq", "50.0"}, {"Advanced", "EQMidFreq", "1000.0"},
        {"Advanced", "EQTrebleFreq", "12000.0"},
        {"SoundTouch", "AntiAliasFilter", "1"}, {"SoundTouch", "AAFilterLength", "32"},
        {"SoundTouch", "QuickAlgorithm", "0"}, {"SoundTouch", "SequenceMs", "82"},
        {"SoundTouch", "SeekWindowMs", "28"}, {"SoundTouch", "OverlapMs", "8"}, {"SoundTouch", "PreventClick", "0"},
        {"SoundTouch", "Algorithm", "1"},
        {"Speedy", "NonlinearSpeedup", "1"},
        {"Signalsmith", "Preset", "0"}, {"Signalsmith", "TonalityLimit", "0"},
        {"Effects", "ReverbAlgorithm", "0"}, {"Effects", "Volume", "1"}, {"Effects", "Pitch", "0"},
        {"Effects", "Tempo", "0"}, {"Effects", "Rate", "0"}, {"Effects", "CurrentEffect", "0"},
        {"Effects", "RateStepMode", "0"},
        {"MIDI", "SoundFont", ""}, {"MIDI", "MaxVoices", "128"}, {"MIDI", "SincInterp", "0"},
        {"YouTube", "YtdlpPath", ytdlp}, {"YouTube", "ApiKey", ""}, {"YouTube", "VideoMode", "0"},
        {"Downloads", "Path", ""}, {"Downloads", "OrganizeByFeed", "0"},
        {"Recording", "Path", ""}, {"Recording", "Template", "%Y-%m-%d_%H-%M-%S"}, {"Recording", "Format", "0"},
        {"Recording", "Bitrate", "192"},
        {"Speech", "TrackChange", "0"}, {"Speech", "Volume", "1"}, {"Speech", "Effect", "1"},
        {"Movement", "Seek1s", "0"}, {"Movement", "Seek5s", "1"}, {"Movement", "Seek10s", "0"},
        {"Movement", "Seek30s", "0"}, {"Movement", "Seek1m", "0"}, {"Movement", "Seek5m", "0"},
        {"Movement", "Seek10m", "0"}, {"Movement", "Seek30m", "0"}, {"Movement", "Seek1h", "0"},
        {"Movement", "Seek1t", "0"}, {"Movement", "Seek5t", "0"}, {"Movement", "Seek10t", "0"},
        {"Movement", "ChapterSeek", "1"}, {"Movement", "CurrentSeek", "1"},
        {"DSPEffects", "Reverb", "0"}, {"DSPEffects", "Echo", "0"}, {"DSPEffects", "EQ", "0"},
        {"DSPEffects", "Compressor", "0"}, {"DSPEffects", "StereoWidth", "0"}, {"DSPEffects", "CenterCancel", "0"},
        {"DSPEffects", "Convolution", "0"}, {"DSPEffects", "ConvolutionIR", ""}, {"DSPEffects", "SpatialAudio", "0"},
        {"Video", "HardwareDecoding", "1"}, {"Video", "VideoOutput", "gpu"},
        {"General", "Language", "en"},
    };
    // DSPParams entries are dropped before the comparison, and every other section keeps its file
    // order.
    std::vector<Entry> withoutParams;
    for (const Entry& e : got)
        if (e.section != "DSPParams") withoutParams.push_back(e);
    EXPECT_EQ(withoutParams, want);
}

// Each case: the file as the user left it, then what loading made of it, as saved.
TEST_F(SettingsFile, LoadCorrectsValuesAndSaveWritesTheCorrectedOnes)
{
    // Only the listed keys are checked for each case. Volume is kept in percent: 250 stays only
    // with AllowAmplify, and 900 is held at 400. "  12.54xyz" reads as 12.54 and is saved with one
    // decimal as 12.5. ReverbAlgorithm=9 is held at 3 and turns the Reverb effect on. For the seek
    // steps, CurrentSeek counts Seek1s as 0 through Seek10t as 11. Index 3 (Seek30s) when switched
    // off moves to 4 when Seek1m is on, and 5 moves to 11 when only Seek10t is on. Keys without a
    // range rule, such as RememberPosMinutes and Bitrate, keep negative values.
    struct Case {
        const char* ini;
        std::vector<std::pair<std::string, std::string>> saved;   // "Section/Key" -> value
    } cases[] = {
        {"[Playback]\nVolume=250\nAllowAmplify=0\n", {{"Playback/Volume", "100"}}},
        {"[Playback]\nVolume=250\nAllowAmplify=1\n", {{"Playback/Volume", "250"}, {"Playback/AllowAmplify", "1"}}},
        {"[Playback]\nVolume=900\nAllowAmplify=7\n", {{"Playback/Volume", "400"}, {"Playback/AllowAmplify", "1"}}},
        {"[Playback]\nVolume=-5\n", {{"Playback/Volume", "0"}}},
        {"[Playback]\nVolumeStep=0\n", {{"Playback/VolumeStep", "1"}}},
        {"[Playback]\nVolumeStep=50\n", {{"Playback/VolumeStep", "25"}}},
        {"[Playback]\nVolumeStep=7\n", {{"Playback/VolumeStep", "7"}}},
        {"[Playback]\nTempo=abc\n", {{"Playback/Tempo", "0.0"}}},
        {"[Playback]\nTempo=-90\n", {{"Playback/Tempo", "-75.0"}}},
        {"[Playback]\nTempo=  12.54xyz\n", {{"Playback/Tempo", "12.5"}}},
        {"[Playback]\nTempo=500\n", {{"Playback/Tempo", "200.0"}}},
        {"[Playback]\nPitch=20\n", {{"Playback/Pitch", "12.0"}}},
        {"[Playback]\nPitch=-3.25\n", {{"Playback/Pitch", "-3.2"}}},
        // A value without a number is 0, then held to its range; a missing key is the default.
        {"[Playback]\nRate=abc\n", {{"Playback/Rate", "0.25"}}},
        {"[Playback]\nRate=\n", {{"Playback/Rate", "0.25"}}},
        {"[Playback]\nRate=nan\n", {{"Playback/Rate", "0.25"}}},
        {"[Playback]\nRate=inf\n", {{"Playback/Rate", "0.25"}}},
        {"[Playback]\nRate=1e999\n", {{"Playback/Rate", "0.25"}}},
        {"[Playback]\nPitch=abc\n", {{"Playback/Pitch", "0.0"}, {"Playback/Rate", "1.00"}}},
        {"[Playback]\nRate=0.1\n", {{"Playback/Rate", "0.25"}}},
        {"[Playback]\nRate=10\n", {{"Playback/Rate", "4.00"}}},
        {"[Playback]\nRate=1.5\n", {{"Playback/Rate", "1.50"}}},
        {"[Playback]\nRewindOnPauseMs=-5\n", {{"Playback/RewindOnPauseMs", "0"}}},
        {"[Playback]\nRewindOnPauseMs=750\n", {{"Playback/RewindOnPauseMs", "750"}}},
        {"[Playback]\nRememberPosMinutes=-3\n", {{"Playback/RememberPosMinutes", "-3"}}},
        {"[Playback]\nRepeatMode=-1\n", {{"Playback/RepeatMode", "0"}}},
        {"[Playback]\nRepeatMode=3\n", {{"Playback/RepeatMode", "0"}}},
        {"[Playback]\nRepeatMode=2\n", {{"Playback/RepeatMode", "2"}}},
        {"[Playback]\nShuffle=5\nBringToFront=0\n", {{"Playback/Shuffle", "1"}, {"Playback/BringToFront", "0"}}},
        {"[Playback]\nDeviceName=Speakers (USB)\n", {{"Playback/DeviceName", "Speakers (USB)"}}},
        {"[Advanced]\nBufferSize=50\nUpdatePeriod=1\n", {{"Advanced/BufferSize", "100"}, {"Advanced/UpdatePeriod", "5"}}},
        {"[Advanced]\nBufferSize=99999\nUpdatePeriod=999\n",
         {{"Advanced/BufferSize", "5000"}, {"Advanced/UpdatePeriod", "500"}}},
        {"[Advanced]\nTempoAlgorithm=3\n", {{"Advanced/TempoAlgorithm", "0"}}},
        {"[Advanced]\nTempoAlgorithm=-1\n", {{"Advanced/TempoAlgorithm", "0"}}},
        {"[Advanced]\nTempoAlgorithm=2\n", {{"Advanced/TempoAlgorithm", "2"}}},
        {"[Advanced]\nEQBassFreq=abc\nEQMidFreq=99999\nEQTrebleFreq=8000.26\n",
         {{"Advanced/EQBassFreq", "0.0"}, {"Advanced/EQMidFreq", "99999.0"}, {"Advanced/EQTrebleFreq", "8000.3"}}},
        // Too long for the 31 characters a number is read in ("%.1f" of 1e35 has 38): in
        // exponent form, which reads back as the same value instead of one cut short.
        {"[Advanced]\nEQBassFreq=1e35\nEQMidFreq=-1e30\n",
         {{"Advanced/EQBassFreq", "1.00000004e+35"}, {"Advanced/EQMidFreq", "-1.00000002e+30"}}},
        {"[SoundTouch]\nAAFilterLength=4\nSequenceMs=300\nSeekWindowMs=-1\nOverlapMs=51\nAlgorithm=9\n",
         {{"SoundTouch/AAFilterLength", "8"}, {"SoundTouch/SequenceMs", "200"}, {"SoundTouch/SeekWindowMs", "0"},
          {"SoundTouch/OverlapMs", "50"}, {"SoundTouch/Algorithm", "2"}}},
        {"[SoundTouch]\nAAFilterLength=500\n", {{"SoundTouch/AAFilterLength", "128"}}},
        {"[Signalsmith]\nPreset=2\nTonalityLimit=30000\n",
         {{"Signalsmith/Preset", "1"}, {"Signalsmith/TonalityLimit", "20000"}}},
        {"[Signalsmith]\nPreset=-1\nTonalityLimit=-1\n",
         {{"Signalsmith/Preset", "0"}, {"Signalsmith/TonalityLimit", "0"}}},
        {"[Effects]\nReverbAlgorithm=9\n", {{"Effects/ReverbAlgorithm", "3"}, {"DSPEffects/Reverb", "1"}}},
        {"[Effects]\nReverbAlgorithm=-2\n", {{"Effects/ReverbAlgorithm", "0"}, {"DSPEffects/Reverb", "0"}}},
        {"[MIDI]\nMaxVoices=0\n", {{"MIDI/MaxVoices", "1"}}},
        {"[MIDI]\nMaxVoices=5000\n", {{"MIDI/MaxVoices", "1000"}}},
        {"[Recording]\nFormat=7\nBitrate=-1\n", {{"Recording/Format", "3"}, {"Recording/Bitrate", "-1"}}},
        {"[Recording]\nFormat=-1\nTemplate=take_%H\n", {{"Recording/Format", "0"}, {"Recording/Template", "take_%H"}}},
        {"[Movement]\nCurrentSeek=12\n", {{"Movement/CurrentSeek", "1"}}},
        {"[Movement]\nCurrentSeek=-1\n", {{"Movement/CurrentSeek", "1"}}},
        {"[Movement]\nCurrentSeek=3\nSeek5s=0\nSeek30s=0\nSeek1m=1\n", {{"Movement/CurrentSeek", "4"}}},
        {"[Movement]\nCurrentSeek=3\nSeek5s=0\nSeek30s=1\n", {{"Movement/CurrentSeek", "3"}}},
        {"[Movement]\nCurrentSeek=3\nSeek5s=0\n", {{"Movement/CurrentSeek", "1"}, {"Movement/Seek5s", "0"}}},
        {"[Movement]\nCurrentSeek=5\nSeek10t=1\nSeek5s=0\n", {{"Movement/CurrentSeek", "11"}}},
        {"[Effects]\nCurrentEffect=5\n", {{"Effects/CurrentEffect", "0"}}},
        {"[Effects]\nCurrentEffect=2\nTempo=1\n", {{"Effects/CurrentEffect", "2"}}},
        {"[Effects]\nCurrentEffect=2\nVolume=0\nPitch=1\n", {{"Effects/CurrentEffect", "1"}}},
        {"[Effects]\nCurrentEffect=3\nVolume=0\n", {{"Effects/CurrentEffect", "0"}, {"Effects/Volume", "0"}}},
        {"[Effects]\nRateStepMode=2\n", {{"Effects/RateStepMode", "0"}}},
        {"[Effects]\nRateStepMode=1\n", {{"Effects/RateStepMode", "1"}}},
        {"[Video]\nHardwareDecoding=0\nVideoOutput=x11\n", {{"Video/HardwareDecoding", "0"}, {"Video/VideoOutput", "x11"}}},
        {"[YouTube]\nVideoMode=1\n", {{"YouTube/VideoMode", "1"}}},
        {"[YouTube]\nYtdlpPath=C:\\nowhere\\yt-dlp.exe\n", {{"YouTube/YtdlpPath", ""}}},
        {"[General]\nLanguage=de\n", {{"General/Language", "de"}}},
        {"[General]\nLanguage=fr\n", {{"General/Language", "fr"}}},
        {"[General]\nLanguage=\n", {{"General/Language", "en"}}},
        {"[General]\nLanguage=verylongcode\n", {{"General/Language", "verylon"}}},
        {"[DSPEffects]\nConvolutionIR=C:\\ir\\hall.wav\n", {{"DSPEffects/ConvolutionIR", "C:\\ir\\hall.wav"}}},
    };
    // The record and the video mode are reset for each case, so a value loaded by one case cannot
    // stand in for a default in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        g_settings = AppSettings();
        SetYouTubeVideoMode(false);
        LoadFrom(c.ini);
        std::vector<Entry> got = SaveAndRead();
        for (const auto& kv : c.saved) {
            size_t slash = kv.first.find('/');
            std::string section = kv.first.substr(0, slash), key = kv.first.substr(slash + 1);
            std::string expected = kv.second;
            // A yt-dlp path that does not exist is not saved back; the detected path is, so the
            // expectation is read at run time.
            if (kv.first == "YouTube/YtdlpPath") expected = WideToUtf8(GetYtdlpPath());
            EXPECT_EQ(ValueOf(got, section, key), expected) << kv.first;
        }
    }
}

// Percent values become fractions in memory: Volume 250 is 2.5 and VolumeStep 5 is 0.05.
// CurrentSeek=9 names Seek1h, which is off, and Seek1s is the one step turned on, so the index
// becomes 0.
TEST_F(SettingsFile, LoadedValuesInMemory)
{
    LoadFrom("[Playback]\nVolume=250\nAllowAmplify=1\nVolumeStep=5\nRate=0.5\n[General]\nLanguage=de\n"
             "[Movement]\nSeek1s=1\nSeek5s=0\nCurrentSeek=9\n");
    EXPECT_FLOAT_EQ(float(g_settings.volume), 2.5f);
    EXPECT_FLOAT_EQ(g_settings.volumeStep, 0.05f);
    EXPECT_FLOAT_EQ(g_settings.rate, 0.5f);
    EXPECT_EQ(g_settings.language, "de");
    EXPECT_STREQ(GetUiLanguage(), "en");   // any code but "fr" is English
    EXPECT_EQ(g_settings.currentSeek, 0);
    LoadFrom("[General]\nLanguage=fr\n");
    EXPECT_STREQ(GetUiLanguage(), "fr");
    LoadFrom("[YouTube]\nVideoMode=1\n");
    EXPECT_TRUE(GetYouTubeVideoMode());
}

// Keys the settings rows do not know, inside a known section or in sections of their own, are
// still in the file after SaveSettings, next to the rows it writes.
TEST_F(SettingsFile, UnknownKeysAndSectionsSurviveASave)
{
    LoadFrom("[Playback]\nVolume=50\nFutureKey=keep me\n[Custom]\nAnswer=42\n[Hotkeys]\nCount=2\nHotkey0=2,65,3\n");
    std::vector<Entry> got = SaveAndRead();
    EXPECT_EQ(ValueOf(got, "Playback", "FutureKey"), "keep me");
    EXPECT_EQ(ValueOf(got, "Custom", "Answer"), "42");
    EXPECT_EQ(ValueOf(got, "Hotkeys", "Hotkey0"), "2,65,3");
    EXPECT_EQ(ValueOf(got, "Playback", "Volume"), "50");
}

// The device name holds a snowman and Japanese characters, and the sound font path an emoji that
// needs a surrogate pair. No single ANSI code page holds them all, so they come back only if the
// file is UTF-16.
TEST_F(SettingsFile, NewFileIsUtf16AndKeepsCharactersOutsideTheAnsiCodePage)
{
    ASSERT_FALSE(PathExists(ini_));
    LoadSettings();
    g_settings.deviceName = u"Haut-parleurs \u2603 \u97F3\u697D";
    g_settings.soundFontPath = u"C:\\Sons\\\u00C9t\u00E9 \U0001F3B5.sf2";
    RecentFiles() = {u"C:\\\u97F3\u697D\\\u00DF.mp3", u"C:\\plain.ogg"};
    SaveSettings();
    std::string bytes = ReadWholeFile(ini_);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));

    // The record and the recent list are cleared before the second load, so each compared value
    // can only have come from the file.
    g_settings = AppSettings();
    RecentFiles().clear();
    LoadSettings();
    LoadDspEffectsAndRecentFiles();
    EXPECT_EQ(g_settings.deviceName, WString(u"Haut-parleurs \u2603 \u97F3\u697D"));
    EXPECT_EQ(g_settings.soundFontPath, WString(u"C:\\Sons\\\u00C9t\u00E9 \U0001F3B5.sf2"));
    ASSERT_EQ(RecentFiles().size(), 2u);
    EXPECT_EQ(RecentFiles()[0], WString(u"C:\\\u97F3\u697D\\\u00DF.mp3"));
}

TEST_F(SettingsFile, ExistingAnsiFileIsReadAndTurnedIntoUtf16OnWrite)
{
    // "Caf\xE9" is "Café" in the ANSI code page.
    WriteBytes(ini_, "[Playback]\r\nDeviceName=Caf\xE9\r\nVolume=40\r\n[Custom]\r\nNote=na\xEFve\r\n");
    // The file has no byte-order mark, so its bytes are read through the ANSI code page.
    LoadSettings();
    EXPECT_EQ(g_settings.deviceName, WString(u"Caf\u00E9"));
    RecentFiles() = {u"C:\\\u97F3\u697D.mp3"};
    // After the save, the same characters come out of ParseIni as UTF-8. A Japanese recent file,
    // which ANSI could not hold, shows the new file is UTF-16, and the unknown [Custom] section is
    // converted along with the rest.
    std::vector<Entry> got = SaveAndRead();
    EXPECT_EQ(ValueOf(got, "Playback", "DeviceName"), "Caf\xC3\xA9");
    EXPECT_EQ(ValueOf(got, "Playback", "Volume"), "40");
    EXPECT_EQ(ValueOf(got, "Custom", "Note"), "na\xC3\xAFve");
    EXPECT_EQ(ValueOf(got, "RecentFiles", "File0"), "C:\\\xE9\x9F\xB3\xE6\xA5\xBD.mp3");
}

// Another program reading the file while the program saves (an editor, a virus
// scanner, the profile functions of a second instance) does not lose the save.
TEST_F(SettingsFile, SaveIsWrittenWhileAnotherProgramHoldsTheFileOpen)
{
    LoadFrom("[Custom]\nAnswer=42\n");
    // The handle lets others read and write but lacks FILE_SHARE_DELETE. While it is open, other
    // opens that ask for delete access fail, yet both the settings save and the playback-state
    // save must still reach the file.
    HANDLE reader = CreateFileW(ini_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    g_settings.shuffle = true;
    SaveSettings();
    // With rememberState set, SavePlaybackState writes the playlist as Track0, Track1 and so on;
    // Track1 checks the second item.
    g_player.playlist = {u"C:\\a.mp3", u"C:\\b.mp3"};
    g_settings.rememberState = true;
    SavePlaybackState();
    CloseHandle(reader);
    std::vector<Entry> got = ParseIni(ReadWholeFile(ini_));
    EXPECT_EQ(ValueOf(got, "Playback", "Shuffle"), "1");
    EXPECT_EQ(ValueOf(got, "Playlist", "Track1"), "C:\\b.mp3");
    EXPECT_EQ(ValueOf(got, "Custom", "Answer"), "42");
    // The global playlist is emptied so later tests do not start with these items.
    g_player.playlist.clear();
}

TEST_F(SettingsFile, ApiKeyIsStoredProtectedAndLoadsBack)
{
    const WString key = u"AIzaSyD-TestKey_0123456789abcdefghijk";
    LoadSettings();
    g_settings.youTubeApiKey = key;
    SaveSettings();
    std::string bytes = ReadWholeFile(ini_);
    std::string stored = ValueOf(ParseIni(bytes), "YouTube", "ApiKey");
    // The saved value is not empty, so the checks below have something to search through.
    EXPECT_FALSE(stored.empty());
    // Not in the file as UTF-16, as UTF-8, nor as plain Base64 of the key.
    std::string wideKey(reinterpret_cast<const char*>(key.data()), key.size() * 2);
    std::string narrowKey = WideToUtf8(key);
    EXPECT_EQ(bytes.find(wideKey), std::string::npos);
    EXPECT_EQ(bytes.find(narrowKey), std::string::npos);
    // The first 12 characters are searched as well, so a value that kept only part of the key in
    // plain form would also fail.
    EXPECT_EQ(bytes.find(narrowKey.substr(0, 12)), std::string::npos);
    // The Base64 search runs on the file converted to UTF-8, because in the raw file that text
    // would sit as UTF-16 code units.
    EXPECT_EQ(WideToUtf8(WString(reinterpret_cast<const WCHAR*>(bytes.data() + 2), (bytes.size() - 2) / 2))
                  .find("QUl6YVN5RC1UZXN0S2V5"),   // Base64 of "AIzaSyD-TestKey"
              std::string::npos);

    // A fresh record proves the key comes back from the file and not from memory.
    g_settings = AppSettings();
    LoadSettings();
    EXPECT_EQ(g_settings.youTubeApiKey, key);

    // An empty key stays empty.
    g_settings.youTubeApiKey.clear();
    // ProtectApiKey gives an empty result for an empty key, so an empty value is saved and loads
    // back empty.
    std::vector<Entry> got = SaveAndRead();
    EXPECT_EQ(ValueOf(got, "YouTube", "ApiKey"), "");
    LoadSettings();
    EXPECT_TRUE(g_settings.youTubeApiKey.empty());
}

TEST_F(SettingsFile, PlainApiKeyIsAcceptedOnceAndStoredProtected)
{
    // A value that UnprotectApiKey rejects is taken as a plain key, even one that is valid Base64
    // like the second, which RoundTripsAndRejectsForeignText lists as foreign text.
    for (const char* plain : {"AIzaSyPlainTextKey123", "QUJD"}) {   // the second is Base64 of "ABC"
        SCOPED_TRACE(plain);
        LoadFrom(std::string("[YouTube]\nApiKey=") + plain + "\n");
        EXPECT_EQ(WideToUtf8(g_settings.youTubeApiKey), plain);
        // Rewritten protected right away, before any save.
        std::string stored = ValueOf(ParseIni(ReadWholeFile(ini_)), "YouTube", "ApiKey");
        EXPECT_NE(stored, plain);
        EXPECT_EQ(stored.find(plain), std::string::npos);
        g_settings = AppSettings();
        // The now protected value loads back as the same plain key.
        LoadSettings();
        EXPECT_EQ(WideToUtf8(g_settings.youTubeApiKey), plain);
    }
}

TEST(ApiKeyProtection, RoundTripsAndRejectsForeignText)
{
    WString key = u"k\u00E9y-\u2603-0123456789";
    WString stored = ProtectApiKey(key);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.find(u"0123456789"), WString::npos);
    // Profile values are single lines, so a CR or LF in the protected text would break the entry.
    EXPECT_EQ(stored.find_first_of(u"\r\n"), WString::npos);   // one line in the file
    WString back;
    EXPECT_TRUE(UnprotectApiKey(stored, back));
    EXPECT_EQ(back, key);
    // Empty text, text that is not Base64 and Base64 that was never protected all return false.
    for (const char16_t* foreign : {u"", u"not base64 at all!", u"QUJD", u"AIzaSyPlain"}) {
        WString out = u"unchanged";
        EXPECT_FALSE(UnprotectApiKey(foreign, out)) << WideToUtf8(WString(foreign));
    }
    WString damaged = stored;
    // The middle character is swapped between 'A' and 'B', so it always changes. UnprotectApiKey
    // must then refuse the text instead of handing back a different key.
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == u'A' ? u'B' : u'A';
    EXPECT_FALSE(UnprotectApiKey(damaged, back));
    EXPECT_TRUE(ProtectApiKey(WString()).empty());
}

// Without the marker, the settings file sits beside the executable. With it, the settings file is
// in the program's folder under the roaming application data folder, which the load creates. Each
// file keeps its own Volume: 0.3 in the portable one, 0.7 in the roaming one, saved as "70".
TEST_F(SettingsFile, PortableAndInstalledLocationsAreIndependent)
{
    EXPECT_EQ(ini_, JoinPath(GetExeDirectory(), TEXT("Quorvelline.ini")));
    EXPECT_FALSE(IsInstalledCopy());
    LoadSettings();
    g_settings.volume = 0.3f;
    SaveSettings();

    WCHAR roaming[MAX_PATH];
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, roaming)));
    WString roamingIni = JoinPath(JoinPath(roaming, TEXT("Quorvelline")), TEXT("Quorvelline.ini"));
    // The roaming file is removed first, so the default Volume of 1.0 checked below cannot come
    // from an earlier run.
    RemoveIni(roamingIni);
    WriteBytes(installedMarker_, "");
    EXPECT_TRUE(IsInstalledCopy());
    g_settings = AppSettings();
    LoadSettings();
    EXPECT_EQ(g_settings.iniPath, roamingIni);
    EXPECT_TRUE(IsDirectoryPath(JoinPath(roaming, TEXT("Quorvelline"))));
    EXPECT_FLOAT_EQ(float(g_settings.volume), 1.0f);   // the roaming file is a different one
    g_settings.volume = 0.7f;
    SaveSettings();
    EXPECT_EQ(ValueOf(ParseIni(ReadWholeFile(roamingIni)), "Playback", "Volume"), "70");

    // With the marker gone, the portable file is used again and still holds 0.3.
    DeleteFileW(installedMarker_.c_str());
    g_settings = AppSettings();
    LoadSettings();
    EXPECT_EQ(g_settings.iniPath, ini_);
    EXPECT_FLOAT_EQ(float(g_settings.volume), 0.3f);
    RemoveIni(roamingIni);
}

TEST_F(SettingsFile, RecentFilesLoadClosingGapsAndSaveAtMostTen)
{
    // File1 is empty and is skipped, closing the gap, and File10 lies past the ten keys read, so
    // two files load.
    LoadFrom("[RecentFiles]\nFile0=C:\\a.mp3\nFile1=\nFile2=C:\\c.mp3\nFile10=C:\\ignored.mp3\n");
    ASSERT_EQ(RecentFiles().size(), 2u);
    EXPECT_EQ(RecentFiles()[0], WString(u"C:\\a.mp3"));
    EXPECT_EQ(RecentFiles()[1], WString(u"C:\\c.mp3"));

    RecentFiles().clear();
    // Twelve files are given, and only File0 to File9 are saved.
    for (int i = 0; i < 12; ++i) RecentFiles().push_back(WStrPrintf("C:\\f%d.mp3", i));
    std::vector<Entry> got = SaveAndRead();
    std::vector<std::string> files;
    for (const Entry& e : got)
        if (e.section == "RecentFiles") files.push_back(e.key + "=" + e.value);
    ASSERT_EQ(files.size(), 10u);   // the section was emptied first: File10 is gone
    EXPECT_EQ(files.front(), "File0=C:\\f0.mp3");
    EXPECT_EQ(files.back(), "File9=C:\\f9.mp3");
}

TEST_F(SettingsFile, DspParamsLoadTableDefaultsForEmptyValues)
{
    // The two rows are found by settings key, so the test follows the table's ranges and defaults
    // instead of copying numbers.
    const EffectParamInfo* echo = nullptr;
    const EffectParamInfo* hfRatio = nullptr;
    for (const EffectParamInfo& row : g_effectParamTable) {
        if (row.settingsKey && std::string(row.settingsKey) == "EchoDelay") echo = &row;
        if (row.settingsKey && std::string(row.settingsKey) == "DX8ReverbHFRatio") hfRatio = &row;
    }
    // FAIL ends the test here, so nothing below dereferences a null row.
    if (!echo || !hfRatio) FAIL() << "the effect parameter table has no EchoDelay or DX8ReverbHFRatio row";
    // A quarter of the way into the range is well inside it, so no clamping can hide a value that
    // failed to load. It is written with two decimals, hence the 0.01 tolerance.
    float inside = echo->min + (echo->max - echo->min) / 4;
    LoadFrom("[DSPParams]\nEchoDelay=" + StrPrintf("%.2f", inside) + "\n");
    EXPECT_NEAR(GetEffectParamValue(echo->id), inside, 0.01);
    // Moving the parameter to its maximum first means a default seen after the next load can only
    // have come from that load.
    SetEffectParam(echo->id, echo->max);
    LoadFrom("[DSPParams]\nEchoDelay=\nDX8ReverbHFRatio=abc\n");
    EXPECT_FLOAT_EQ(GetEffectParamValue(echo->id), echo->defaultValue);
    // A value without a number is 0, held to the parameter's range.
    EXPECT_FLOAT_EQ(GetEffectParamValue(hfRatio->id), (std::max)(0.0f, hfRatio->min));
    std::vector<Entry> got = SaveAndRead();
    // EchoDelay is saved with two decimals and DX8ReverbHFRatio with three, each in its row's own
    // format.
    EXPECT_EQ(ValueOf(got, "DSPParams", "EchoDelay"), StrPrintf("%.2f", echo->defaultValue));
    EXPECT_EQ(ValueOf(got, "DSPParams", "DX8ReverbHFRatio"), StrPrintf("%.3f", (std::max)(0.0f, hfRatio->min)));
    int params = 0;
    for (const Entry& e : got) params += e.section == "DSPParams";
    // Every parameter row is saved, so the section holds 34 entries.
    EXPECT_EQ(params, 34);
}

// IniReadCount holds a count to between 0 and the given maximum: 2,000,000,000 becomes 100000, -7
// becomes 0, 12 stays, and a missing key reads 0.
TEST_F(SettingsFile, CountsReadFromTheFileAreCapped)
{
    LoadFrom("[State]\nTrackCount=2000000000\n[Hotkeys]\nCount=-7\n[Presets]\nCount=12\n");
    EXPECT_EQ(IniReadCount(TEXT("State"), TEXT("TrackCount"), 100000), 100000);
    EXPECT_EQ(IniReadCount(TEXT("Hotkeys"), TEXT("Count"), 1000), 0);
    EXPECT_EQ(IniReadCount(TEXT("Presets"), TEXT("Count"), 1000), 12);
    EXPECT_EQ(IniReadCount(TEXT("Presets"), TEXT("Missing"), 1000), 0);
}

namespace {

// A folder under the temporary folder, removed with its files at the end of the test.
struct TempFolder {
    WString path;
    // The folder name may hold non-ASCII characters, as the planted one does, so that the search
    // is tried on such a path.
    explicit TempFolder(const WString& name)
    {
        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path = JoinPath(temp, name);
        CreateDirectoryW(path.c_str(), nullptr);
    }
    // Only the yt-dlp.exe that the tests place is deleted. RemoveDirectoryW removes only an empty
    // folder, so any other file left behind keeps the folder in place.
    ~TempFolder()
    {
        DeleteFileW(JoinPath(path, TEXT("yt-dlp.exe")).c_str());
        RemoveDirectoryW(path.c_str());
    }
};

// Creates or overwrites the file with two bytes, enough for it to exist where the search looks.
void Touch(const WString& path) { WriteBytes(path, "MZ"); }

// A file moved out of the way for one test and put back at its end.
struct SetAside {
    // moved records whether the file was there to move, so the destructor restores only a file
    // that existed. MOVEFILE_REPLACE_EXISTING lets an .aside left by an earlier run be
    // overwritten.
    explicit SetAside(const WString& file)
        : path(file), aside(file + u".aside"),
          moved(MoveFileExW(path.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE)
    {
    }
    ~SetAside()
    {
        if (moved) MoveFileExW(aside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    WString path, aside;
    bool moved;
};

}  // namespace

TEST(YtdlpSearch, FixedPlacesInOrderThenAbsolutePathEntriesNeverTheCurrentFolder)
{
    // The build puts the yt-dlp bridge in the lib folder beside the tests: it is set
    // aside while the search is tried without it.
    SetAside built(JoinPath(GetExeDirectory(), TEXT("lib\\yt-dlp.exe")));
    TempFolder planted(u"qv-planted-\u00E9");
    TempFolder onPath(u"qv-onpath");
    Touch(JoinPath(planted.path, TEXT("yt-dlp.exe")));
    WCHAR oldCwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, oldCwd);
    // 32767 characters is the largest value an environment variable can hold. The string is then
    // cut to the length the call returned, which excludes the terminator.
    WString oldPath(32767, 0);
    oldPath.resize(GetEnvironmentVariableW(TEXT("PATH"), &oldPath[0], 32767));
    // The current folder now holds a copy, so any search that looked there would find it.
    SetCurrentDirectoryW(planted.path.c_str());

    // Only the current folder (and relative entries that lead to it) hold a copy: none is found.
    SetEnvironmentVariableW(TEXT("PATH"), (oldPath + u";.;.\\;\"\";yt-sub").c_str());
    EXPECT_EQ(DetectYtdlpPath(), WString());

    // An absolute PATH entry, quoted, is found, with its full path.
    Touch(JoinPath(onPath.path, TEXT("yt-dlp.exe")));
    // "." comes first and the quoted absolute entry last. Only the absolute one counts, and the
    // result is the bare full path without the quotes.
    SetEnvironmentVariableW(TEXT("PATH"), (u".;" + oldPath + u";\"" + onPath.path + u"\"").c_str());
    EXPECT_EQ(DetectYtdlpPath(), JoinPath(onPath.path, TEXT("yt-dlp.exe")));

    // The program's folder wins over PATH, its lib folder over that, the per-user copy over all.
    WString exeCopy = JoinPath(GetExeDirectory(), TEXT("yt-dlp.exe"));
    WString libFolder = JoinPath(GetExeDirectory(), TEXT("lib"));
    WString libCopy = JoinPath(libFolder, TEXT("yt-dlp.exe"));
    WCHAR local[MAX_PATH];
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local)));
    WString userFolder = JoinPath(local, TEXT("Quorvelline"));
    WString userCopy = JoinPath(userFolder, TEXT("yt-dlp.exe"));
    // Whether lib existed is remembered, so the cleanup removes only a folder this test created.
    bool libExisted = IsDirectoryPath(libFolder);
    CreateDirectoryW(libFolder.c_str(), nullptr);
    CreateDirectoryW(userFolder.c_str(), nullptr);
    // Each copy added in turn must take over from the one before: the program's folder, then its
    // lib folder, then the per-user folder.
    Touch(exeCopy);
    EXPECT_EQ(DetectYtdlpPath(), exeCopy);
    Touch(libCopy);
    EXPECT_EQ(DetectYtdlpPath(), libCopy);
    Touch(userCopy);
    EXPECT_EQ(DetectYtdlpPath(), userCopy);

    // LoadSettings publishes the detected path, whatever the file held.
    g_settings = AppSettings();
    // The record is reset before this load, so the path GetYtdlpPath reports can only come from
    // the search.
    LoadSettings();
    EXPECT_EQ(GetYtdlpPath(), userCopy);

    DeleteFileW(userCopy.c_str());
    DeleteFileW(libCopy.c_str());
    DeleteFileW(exeCopy.c_str());
    if (!libExisted) RemoveDirectoryW(libFolder.c_str());
    SetEnvironmentVariableW(TEXT("PATH"), oldPath.c_str());
    SetCurrentDirectoryW(oldCwd);
    g_settings = AppSettings();
}

namespace {
const WString kOldYtdlp = u"C:\\old\\yt-dlp.exe";
// The two paths differ in length and content, so a read that mixed parts of both would equal
// neither.
const WString kNewYtdlp = u"C:\\Users\\someone\\AppData\\Local\\Quorvelline\\a-much-longer-name\\yt-dlp.exe";
std::atomic<bool> g_stopReaders{false};
std::atomic<int> g_badReads{0};

DWORD WINAPI ReadYtdlpPathLoop(void*)
{
    while (!g_stopReaders.load()) {
        WString p = GetYtdlpPath();
        // Any value other than the two complete paths counts as a bad read.
        if (p != kOldYtdlp && p != kNewYtdlp) g_badReads++;
    }
    return 0;
}
}  // namespace

// Worker threads read the path while the updater's thread replaces it.
TEST(YtdlpPath, ReadersSeeTheOldOrTheNewPathWhole)
{
    SetYtdlpPath(kOldYtdlp);
    HANDLE readers[3];
    for (HANDLE& h : readers) h = CreateThread(nullptr, 0, ReadYtdlpPathLoop, nullptr, 0, nullptr);
    // 20000 alternating writes from this thread run while the three readers loop. The stop flag is
    // then set and all three are waited for before their handles are closed.
    for (int i = 0; i < 20000; ++i) SetYtdlpPath(i % 2 ? kNewYtdlp : kOldYtdlp);
    g_stopReaders = true;
    WaitForMultipleObjects(3, readers, TRUE, INFINITE);
    for (HANDLE h : readers) CloseHandle(h);
    EXPECT_EQ(g_badReads.load(), 0);
    // The published path is emptied so later tests do not see it.
    SetYtdlpPath(WString());
}

namespace {

// "Section/Key" of a row, for the messages of the row tests.
std::string RowName(const SettingRow& row) { return WideToUtf8(row.section) + "/" + WideToUtf8(row.key); }

// Rows with neither a number getter nor a text accessor have no field to compare; they are checked
// only for being saved once and in order.
bool HasField(const SettingRow& row) { return row.number.get || row.text; }

// Number fields are floats, ints and bools: compared at float precision.
float Held(const SettingRow& row, const AppSettings& s) { return static_cast<float>(row.number.get(s)); }
float Default(const SettingRow& row) { return static_cast<float>(row.defaultNumber); }

// What a saved text means for a row, read here independently of the program's reader.
double SavedNumber(const SettingRow& row, const std::string& text)
{
    // strtod reads the leading number of the saved text. Percent rows are saved times 100, so
    // Volume 1.0 saved as "100" reads back as 1.0.
    double v = strtod(text.c_str(), nullptr);
    return row.kind == SettingKind::Percent ? v / 100.0 : v;
}

// The precision a row keeps through its save format.
double Tolerance(const SettingRow& row)
{
    // The tolerance is half of the last digit each format keeps: a percent saved as a whole number
    // keeps 0.01, "%.1f" keeps 0.1, and other floats two decimals. Ints and bools must match
    // exactly.
    if (row.kind == SettingKind::Percent) return 0.005;
    if (row.kind == SettingKind::Float) return std::string(row.format) == "%.1f" ? 0.05 : 0.005;
    return 0;
}

}  // namespace

// Driven by the table: each row's default is what a new record holds, what an empty
// file loads, lies in the row's range, is saved once in the row's order and reads back.
TEST_F(SettingsFile, EveryRowsDefaultIsHeldLoadedSavedAndReadBack)
{
    // Defaults are checked in three places: a new record, the record after loading no file, and
    // the text that was saved.
    LoadFrom("");
    const AppSettings fresh;
    std::vector<Entry> saved = SaveAndRead();
    std::map<std::string, size_t> position;   // "section/key" -> index in the file
    // Each "section/key" may appear only once in the file; its index is kept to check the rows'
    // order below.
    for (size_t i = 0; i < saved.size(); ++i) {
        std::string name = saved[i].section + "/" + saved[i].key;
        EXPECT_EQ(position.count(name), 0u) << name << " saved twice";
        position[name] = i;
    }
    std::map<std::string, size_t> lastInSection;
    std::map<std::string, int> rowsOfKey;
    for (const SettingRow& row : SettingRows()) {
        SCOPED_TRACE(RowName(row));
        // The recent-files row writes nothing when there are no recent files, so it has no entry
        // to find.
        if (row.kind == SettingKind::RecentFiles) continue;   // no entry without recent files
        std::string section = WideToUtf8(row.section);
        EXPECT_EQ(++rowsOfKey[RowName(row)], 1) << "two rows for one key";
        ASSERT_EQ(position.count(RowName(row)), 1u) << "not saved";
        size_t at = position[RowName(row)];
        // Within one section, each row must be saved after the row before it in the table.
        if (lastInSection.count(section)) {
            EXPECT_GT(at, lastInSection[section]) << "saved out of the rows' order";
        }
        lastInSection[section] = at;
        if (!HasField(row)) continue;
        const std::string& text = saved[at].value;
        if (row.text) {
            EXPECT_EQ(row.text(g_settings), WString(row.defaultText));
            // The text accessor takes a non-const record, because the next test writes through it.
            EXPECT_EQ(row.text(const_cast<AppSettings&>(fresh)), WString(row.defaultText));
            EXPECT_EQ(text, WideToUtf8(row.defaultText));
            continue;
        }
        EXPECT_EQ(Held(row, fresh), Default(row));
        EXPECT_EQ(Held(row, g_settings), Default(row));
        EXPECT_NEAR(SavedNumber(row, text), row.defaultNumber, Tolerance(row)) << text;
        if (row.kind == SettingKind::Bool) {
            EXPECT_TRUE(text == "0" || text == "1") << text;
        }
        // Only rows that clamp or reset outside a range must have a default inside it.
        if (row.check == SettingCheck::Clamp || row.check == SettingCheck::ResetOutside) {
            EXPECT_GE(row.defaultNumber, row.min);
            EXPECT_LE(row.defaultNumber, row.max);
        }
    }

    // The saved defaults, loaded over a record holding other values, give the defaults again.
    for (const SettingRow& row : SettingRows())
        if (row.number.set) row.number.set(g_settings, row.defaultNumber + 1);
    // Every number field is set to its default plus 1 before this load. The load must bring each
    // one back to the default in the file, showing it reads every row instead of keeping what
    // memory held.
    LoadSettings();
    LoadDspEffectsAndRecentFiles();
    for (const SettingRow& row : SettingRows())
        if (row.number.get) {
            EXPECT_EQ(Held(row, g_settings), Default(row)) << RowName(row);
        }
}

// Driven by the table: every row given a value other than its default keeps it
// through a save and a load, so no two rows share a field or a key.
TEST_F(SettingsFile, EveryRowKeepsAChangedValueThroughASaveAndALoad)
{
    LoadFrom("");
    std::map<std::string, double> numbers;
    std::map<std::string, WString> texts;
    // n differs for every row, so rows with no range rule each get a value of their own, and two
    // rows sharing a field or a key would overwrite each other.
    int n = 0;
    for (const SettingRow& row : SettingRows()) {
        ++n;
        double v = row.defaultNumber;
        switch (row.kind) {
        // Bools are flipped. That turns AllowAmplify on, which the 2.5 Volume below needs, and it
        // is asserted after the loop.
        case SettingKind::Bool: v = row.defaultNumber != 0 ? 0 : 1; break;
        case SettingKind::Int:
            // Ranged ints take the maximum, or the minimum when the default already is the
            // maximum, so the value always differs from the default.
            if (row.check == SettingCheck::Clamp || row.check == SettingCheck::ResetOutside)
                v = row.defaultNumber == row.max ? row.min : row.max;
            else if (row.check == SettingCheck::EnabledSeekStep)
                v = 3;   // Seek30s: every flag was turned the other way above, so it is on
            else if (row.check == SettingCheck::EnabledStreamEffect)
                v = 2;   // Tempo, likewise
            else
                v = row.defaultNumber + 7 + n;
            break;
        // Volume gets 2.5, above 1.0, which survives only while amplification is allowed. Other
        // percent rows take their maximum.
        case SettingKind::Percent: v = row.check == SettingCheck::VolumeRange ? 2.5 : row.max; break;
        // Clamped floats take their minimum; the others take twice the default plus 0.5, which
        // differs from the default even when it is 0.
        case SettingKind::Float: v = row.check == SettingCheck::Clamp ? row.min : row.defaultNumber * 2 + 0.5; break;
        case SettingKind::String:
        case SettingKind::ImpulseResponse:
            // Text rows get a path-like value built from the key's first five characters plus an
            // accented and a Japanese character, so each row's text is distinct and not ASCII.
            texts[RowName(row)] = Utf8ToWide("C:\\" + WideToUtf8(row.key).substr(0, 5) + " \xC3\xA9\xE9\x9F\xB3");
            row.text(g_settings) = texts[RowName(row)];
            continue;
        // Rows of any other kind keep their defaults and are not compared.
        default: continue;
        }
        numbers[RowName(row)] = v;
        row.number.set(g_settings, v);
    }
    ASSERT_TRUE(g_settings.allowAmplify);   // so that Volume may be 2.5
    SaveSettings();
    // A fresh record before the load means every compared value must come from the file.
    g_settings = AppSettings();
    LoadSettings();
    LoadDspEffectsAndRecentFiles();
    for (const SettingRow& row : SettingRows()) {
        if (numbers.count(RowName(row))) {
            EXPECT_NEAR(row.number.get(g_settings), numbers[RowName(row)], Tolerance(row)) << RowName(row);
        }
        if (texts.count(RowName(row))) {
            EXPECT_EQ(row.text(g_settings), texts[RowName(row)]) << RowName(row);
        }
    }
}

// An editor's UTF-8 file without a byte-order mark keeps its text, Greek and Japanese
// included, through the load and the save, after which it is UTF-16 with its mark.
TEST_F(SettingsFile, Utf8FileWithoutMarkKeepsItsTextThroughASave)
{
    const std::string device = "Caf\xC3\xA9 \xCE\x97\xCF\x87\xCE\xB5\xCE\xAF\xCE\xBF";   // "Café Ηχείο"
    const std::string recent = "C:\\\xE9\x9F\xB3\xE6\xA5\xBD\\\xCE\xB1.mp3";              // "C:\音楽\α.mp3"
    WriteBytes(ini_, "[Playback]\r\nDeviceName=" + device + "\r\nVolume=40\r\n[RecentFiles]\r\nFile0=" + recent +
                         "\r\n[Custom]\r\nNote=na\xC3\xAFve \xE4\xB8\xAD\r\n");
    // The file has no mark and its bytes are valid UTF-8, so they are read as UTF-8 instead of
    // through the ANSI code page.
    LoadSettings();
    LoadDspEffectsAndRecentFiles();
    EXPECT_EQ(g_settings.deviceName, Utf8ToWide(device));
    EXPECT_FLOAT_EQ(float(g_settings.volume), 0.4f);
    ASSERT_EQ(RecentFiles().size(), 1u);
    EXPECT_EQ(RecentFiles()[0], Utf8ToWide(recent));

    // After the save, the file must start with the UTF-16LE mark and hold the same characters, the
    // unknown [Custom] section included.
    SaveSettings();
    std::string bytes = ReadWholeFile(ini_);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));
    std::vector<Entry> got = ParseIni(bytes);
    EXPECT_EQ(ValueOf(got, "Playback", "DeviceName"), device);
    EXPECT_EQ(ValueOf(got, "RecentFiles", "File0"), recent);
    EXPECT_EQ(ValueOf(got, "Custom", "Note"), "na\xC3\xAFve \xE4\xB8\xAD");
    // And the next start reads the same.
    g_settings = AppSettings();
    LoadSettings();
    EXPECT_EQ(g_settings.deviceName, Utf8ToWide(device));
}

// The yt-dlp updater writes its key from its own thread while the user interface
// saves: each write reads the file and puts a new one in place, so two at once must
// not lose each other's keys nor share a new file.
TEST_F(SettingsFile, WritesFromTwoThreadsAtOnceKeepEveryKey)
{
    LoadFrom("[Playback]\nVolume=50\n");
    // The other thread writes 40 Worker keys. This thread writes Interface keys except on every
    // eighth turn (0, 8, 16, 24, 32), where it runs a whole SaveSettings instead. That is why the
    // check below skips those Interface keys.
    const int kEach = 40;
    {
        WinThread other([&] {
            for (int i = 0; i < kEach; ++i) IniWriteString(TEXT("Worker"), WStrPrintf("K%d", i).c_str(), TEXT("w"));
        });
        for (int i = 0; i < kEach; ++i) {
            if (i % 8 == 0) SaveSettings();
            else IniWriteString(TEXT("Interface"), WStrPrintf("K%d", i).c_str(), TEXT("u"));
        }
    }
    // The file is read only after the block that holds the thread object has ended.
    std::vector<Entry> got = ParseIni(ReadWholeFile(ini_));
    for (int i = 0; i < kEach; ++i) {
        EXPECT_EQ(ValueOf(got, "Worker", "K" + std::to_string(i)), "w") << i;
        if (i % 8) {
            EXPECT_EQ(ValueOf(got, "Interface", "K" + std::to_string(i)), "u") << i;
        }
    }
    // Volume from the starting file must also survive every save and one-key write.
    EXPECT_EQ(ValueOf(got, "Playback", "Volume"), "50");
}

// The one-key helpers turn such a file into UTF-16 by the same reading.
TEST_F(SettingsFile, OneKeyWriteReadsAUtf8FileWithoutMarkAsUtf8)
{
    // The starting file is UTF-8 without a mark, and the one-key write below is the first thing to
    // touch it.
    WriteBytes(ini_, "[Custom]\r\nNote=Caf\xC3\xA9 \xCE\xA9 \xE9\x9F\xB3\r\n");
    IniWriteString(TEXT("Other"), TEXT("Key"), TEXT("1"));
    std::vector<Entry> got = ParseIni(ReadWholeFile(ini_));
    EXPECT_EQ(ValueOf(got, "Custom", "Note"), "Caf\xC3\xA9 \xCE\xA9 \xE9\x9F\xB3");
    EXPECT_EQ(ValueOf(got, "Other", "Key"), "1");
    // IniReadString, given a 64-character buffer, reads the converted text back as the same
    // characters.
    EXPECT_EQ(IniReadString(TEXT("Custom"), TEXT("Note"), TEXT(""), 64), WString(u"Caf\u00E9 \u03A9 \u97F3"));
}

namespace {

// Ten thousand playlist items of the kinds a user has: accents, Greek and Japanese
// names, '=' and ';' inside, a bracket first, stream addresses with queries, long paths.
std::vector<WString> LongPlaylist()
{
    std::vector<WString> items;
    // The items cycle through six kinds. Kind 4 starts with ';' and holds "[TrackN]=", text that a
    // line-based reader could take for a comment or a section. Kind 5 has a path longer than
    // MAX_PATH.
    for (int i = 0; i < 10000; ++i) {
        switch (i % 6) {
        case 0: items.push_back(WStrPrintf("C:\\Music\\Album %d\\%05d caf\u00E9.mp3", i / 12, i)); break;
        case 1:
            items.push_back(WStrPrintf("D:\\\u03A4\u03C1\u03B1\u03B3\u03BF\u03CD\u03B4\u03B9\\%d a=b;c.ogg", i));
            break;
        case 2: items.push_back(WStrPrintf("E:\\\u97F3\u697D\\[%d] \u6B4C.flac", i)); break;
        case 3: items.push_back(WStrPrintf("http://radio.example/stream?id=%d&fmt=mp3", i)); break;
        case 4: items.push_back(WStrPrintf(";[Track%d]=x.wav", i)); break;
        default: items.push_back(WString(u"C:\\") + WString(300, u'a') + WStrPrintf("\\%d.mp3", i)); break;
        }
    }
    return items;
}

}  // namespace

// The playlist goes out as one section and comes back whole and in order; what the
// profile functions read of the file is the same, and other sections are untouched.
TEST_F(SettingsFile, LongPlaylistComesBackWholeAndInOrder)
{
    // The starting file holds playlist keys and a TrackCount from a bigger list. After the save,
    // neither may remain: the section must match the new list line for line, and TrackCount must
    // read 10000.
    LoadFrom("[Custom]\nAnswer=42\n[Playlist]\nTrack0=old\nTrack20000=stale\n[State]\nTrackCount=20001\n");
    g_settings.rememberState = true;
    const std::vector<WString> items = LongPlaylist();
    g_player.playlist = items;
    g_player.currentIndex = 1234;
    SavePlaybackState();
    SaveSettings();

    // 4 << 20 characters is room for ten thousand lines of about 330 characters each, the longest
    // kind included.
    std::vector<WCHAR> section(4 << 20);
    // The section comes back as NUL-separated "key=value" strings ending in an empty one; n is the
    // number of characters copied.
    DWORD n = GetPrivateProfileSectionW(u"Playlist", section.data(), static_cast<DWORD>(section.size()), ini_.c_str());
    std::vector<WString> lines;
    for (const WCHAR* p = section.data(); p < section.data() + n && *p; p += lstrlenW(p) + 1) lines.push_back(p);
    ASSERT_EQ(lines.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i)
        ASSERT_EQ(lines[i], WStrPrintf("Track%zu=", i) + items[i]) << i;
    std::vector<Entry> got = ParseIni(ReadWholeFile(ini_));
    EXPECT_EQ(ValueOf(got, "State", "TrackCount"), "10000");
    EXPECT_EQ(ValueOf(got, "State", "CurrentTrack"), "1234");
    EXPECT_EQ(ValueOf(got, "State", "LastFile"), WideToUtf8(items[1234]));
    EXPECT_EQ(ValueOf(got, "Custom", "Answer"), "42");

    g_player.playlist.clear();
    g_player.currentIndex = -1;
    double position = -1;
    // Loading the saved state must restore the whole list, the current index and a position of 0.
    ASSERT_TRUE(LoadSavedPlaylist(position));
    EXPECT_TRUE(g_player.playlist == items);
    EXPECT_EQ(g_player.currentIndex, 1234);
    EXPECT_EQ(position, 0.0);

    // Saving again with nothing changed leaves the file as it is, byte for byte.
    std::string before = ReadWholeFile(ini_);
    SavePlaybackState();
    SaveSettings();
    EXPECT_TRUE(ReadWholeFile(ini_) == before);
    g_player.playlist.clear();
    g_player.currentIndex = -1;
}

TEST_F(SettingsFile, SavedCurrentTrackOutsideThePlaylistRestoresTheFirstItem)
{
    // An index below 0, one past the end, and one that is not a number all restore the first item.
    // The empty Track1 is dropped, so two items remain, and LastPosition still comes back as 12.5.
    for (const char* current : {"-1", "99", "x"}) {
        SCOPED_TRACE(current);
        LoadFrom(std::string("[State]\nTrackCount=3\nCurrentTrack=") + current +
                 "\nLastPosition=12.5\n[Playlist]\nTrack0=C:\\a.mp3\nTrack1=\nTrack2=C:\\c.mp3\n");
        double position = 0;
        ASSERT_TRUE(LoadSavedPlaylist(position));
        EXPECT_EQ(g_player.playlist, std::vector<WString>({u"C:\\a.mp3", u"C:\\c.mp3"}));
        EXPECT_EQ(g_player.currentIndex, 0);
        EXPECT_DOUBLE_EQ(position, 12.5);
    }
    // With no tracks, LastFile alone restores a one-item playlist; with neither, LoadSavedPlaylist
    // returns false.
    LoadFrom("[State]\nTrackCount=0\nLastFile=C:\\only.mp3\n");
    double position = 0;
    ASSERT_TRUE(LoadSavedPlaylist(position));
    EXPECT_EQ(g_player.playlist, std::vector<WString>({u"C:\\only.mp3"}));
    LoadFrom("[State]\nTrackCount=0\n");
    EXPECT_FALSE(LoadSavedPlaylist(position));
    g_player.playlist.clear();
    g_player.currentIndex = -1;
}
