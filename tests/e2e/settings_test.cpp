// The settings file across runs of the real program: defaults written at exit,
// values changed by hand obeyed at the next start, the installed copy's location
// and the interface language detected from the locale.
#include "gtest_win.h"
#include "e2e/support/driver.h"
#include "e2e/support/unix_locale.h"
#include <shlobj.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace e2e;

namespace {

bool StartsWithUtf16Mark(const WString& path)
{
    std::string bytes = ReadFileBytes(path);
    return bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0;
}

WString RoamingIniPath()
{
    WCHAR roaming[MAX_PATH] = {0};
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, roaming);
    return WString(roaming) + u"\\Quorvelline\\Quorvelline.ini";
}

std::string ReadIniAt(const WString& path, const char* section, const char* key)
{
    WCHAR buf[1024];
    DWORD n = GetPrivateProfileStringW(W(section).c_str(), W(key).c_str(), u"<missing>", buf, 1024, path.c_str());
    return U8(WString(buf, n));
}

void RunAndClose(const PortableCopy& copy, const StartOptions& options = StartOptions())
{
    App app = Start(copy, options);
    ASSERT_NE(app.window, nullptr);
    Close(app.window);
    ASSERT_EQ(WaitForExit(app), 0);
}

}  // namespace

TEST(Settings, FirstRunWritesDefaultsAndHandEditedValuesAreObeyedAndCorrected)
{
    PortableCopy copy("r\xC3\xA9glages-\xE2\x98\x83");
    RunAndClose(copy);
    ASSERT_TRUE(PathExists(copy.IniPath()));
    EXPECT_TRUE(StartsWithUtf16Mark(copy.IniPath()));
    struct Key { const char* section; const char* key; const char* value; } defaults[] = {
        {"Playback", "Volume", "100"}, {"Playback", "VolumeStep", "2"}, {"Playback", "Rate", "1.00"},
        {"Playback", "AllowMultipleInstances", "0"}, {"Playback", "BringToFront", "1"},
        {"Advanced", "BufferSize", "500"}, {"Advanced", "EQTrebleFreq", "12000.0"},
        {"SoundTouch", "AAFilterLength", "32"}, {"Speedy", "NonlinearSpeedup", "1"},
        {"Signalsmith", "Preset", "0"}, {"Effects", "ReverbAlgorithm", "0"}, {"Effects", "Volume", "1"},
        {"MIDI", "MaxVoices", "128"}, {"YouTube", "ApiKey", ""}, {"YouTube", "VideoMode", "0"},
        {"Downloads", "OrganizeByFeed", "0"}, {"Recording", "Template", "%Y-%m-%d_%H-%M-%S"},
        {"Speech", "Volume", "1"}, {"Movement", "Seek5s", "1"}, {"Movement", "CurrentSeek", "1"},
        {"DSPEffects", "SpatialAudio", "0"}, {"Video", "VideoOutput", "gpu"}, {"General", "Language", "en"},
    };
    for (const Key& k : defaults) EXPECT_EQ(copy.ReadIni(k.section, k.key, "<missing>"), k.value) << k.key;

    // Edited by hand: out-of-range values and a second instance allowed.
    copy.WriteIni("Playback", "AllowMultipleInstances", "1");
    copy.WriteIni("Playback", "Volume", "250");
    copy.WriteIni("Playback", "Tempo", "fast");
    copy.WriteIni("Movement", "CurrentSeek", "12");
    copy.WriteIni("Playback", "DeviceName", "Haut-parleurs \xE2\x99\xAB");
    App first = Start(copy);
    ASSERT_NE(first.window, nullptr);
    App second = Start(copy);
    EXPECT_NE(second.window, nullptr);   // not handed over: a second window of its own
    EXPECT_NE(second.window, first.window);
    if (second.window) Close(second.window);
    EXPECT_EQ(WaitForExit(second), 0);
    Close(first.window);
    EXPECT_EQ(WaitForExit(first), 0);
    EXPECT_EQ(copy.ReadIni("Playback", "Volume"), "100");
    EXPECT_EQ(copy.ReadIni("Playback", "Tempo"), "0.0");
    EXPECT_EQ(copy.ReadIni("Movement", "CurrentSeek"), "1");
    EXPECT_EQ(copy.ReadIni("Playback", "AllowMultipleInstances"), "1");
    EXPECT_EQ(copy.ReadIni("Playback", "DeviceName"), "Haut-parleurs \xE2\x99\xAB");
}

TEST(Settings, InstalledCopyKeepsItsSettingsInTheRoamingFolder)
{
    PortableCopy copy("install\xC3\xA9");
    WString roamingIni = RoamingIniPath();
    DeleteFileW(roamingIni.c_str());
    copy.MakeFile("installed.txt", "");
    RunAndClose(copy);
    EXPECT_FALSE(PathExists(copy.IniPath()));
    ASSERT_TRUE(PathExists(roamingIni));
    EXPECT_TRUE(StartsWithUtf16Mark(roamingIni));
    EXPECT_EQ(ReadIniAt(roamingIni, "Playback", "AllowMultipleInstances"), "0");

    // The start-up reads AllowMultipleInstances where the settings live.
    WritePrivateProfileStringW(u"Playback", u"AllowMultipleInstances", u"1", roamingIni.c_str());
    App first = Start(copy);
    ASSERT_NE(first.window, nullptr);
    App second = Start(copy);
    EXPECT_NE(second.window, nullptr);
    if (second.window) Close(second.window);
    EXPECT_EQ(WaitForExit(second), 0);
    Close(first.window);
    EXPECT_EQ(WaitForExit(first), 0);

    // Without the marker the copy is portable again, with a file of its own.
    DeleteFileW(copy.Path("installed.txt").c_str());
    RunAndClose(copy);
    EXPECT_EQ(copy.ReadIni("Playback", "AllowMultipleInstances"), "0");
    EXPECT_EQ(ReadIniAt(roamingIni, "Playback", "AllowMultipleInstances"), "1");
    DeleteFileW(roamingIni.c_str());
}

TEST(Settings, MissingLanguageIsDetectedFromTheLocaleAndKept)
{
    struct Case { const char* locale; const char* language; } cases[] = {
        {"fr_FR.UTF-8", "fr"}, {"fr_CA.UTF-8", "fr"}, {"en_US.UTF-8", "en"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        PortableCopy copy("lang");
        UnixLocale locale(c.locale);
        RunAndClose(copy);
        EXPECT_EQ(copy.ReadIni("General", "Language"), c.language);
    }
    // Once stored, the choice no longer follows the locale.
    PortableCopy copy("lang-kept");
    copy.WriteIni("General", "Language", "de");
    UnixLocale locale("fr_FR.UTF-8");
    RunAndClose(copy);
    EXPECT_EQ(copy.ReadIni("General", "Language"), "de");
}

namespace {

std::string Utf16Bytes(const std::string& utf8)
{
    WString wide = W(utf8);
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    return bytes;
}

std::vector<WString> SectionLines(const WString& path, const char* section)
{
    std::vector<WCHAR> buf(4 << 20);
    DWORD n = GetPrivateProfileSectionW(W(section).c_str(), buf.data(), static_cast<DWORD>(buf.size()), path.c_str());
    std::vector<WString> lines;
    for (const WCHAR* p = buf.data(); p < buf.data() + n && *p; p += lstrlenW(p) + 1) lines.push_back(p);
    return lines;
}

}  // namespace

// A settings file an editor saved as UTF-8 without a byte-order mark: its accents,
// Greek and Japanese survive the run, and the file the program leaves is UTF-16.
TEST(Settings, Utf8FileWithoutMarkKeepsItsTextThroughARun)
{
    PortableCopy copy("utf8");
    const std::string folder = "C:\\Enregistrements\\Caf\xC3\xA9 \xCE\x97\xCF\x87\xCE\xB5\xCE\xAF\xCE\xBF "
                               "\xE9\x9F\xB3\xE6\xA5\xBD";   // "Café Ηχείο 音楽"
    copy.MakeFile("Quorvelline.ini", "[Recording]\r\nPath=" + folder +
                                         "\r\n[Playback]\r\nVolume=35\r\n[Notes]\r\nMine=na\xC3\xAFve \xCE\xB1\r\n");
    RunAndClose(copy);
    EXPECT_TRUE(StartsWithUtf16Mark(copy.IniPath()));
    EXPECT_EQ(copy.ReadIni("Recording", "Path"), folder);
    EXPECT_EQ(copy.ReadIni("Playback", "Volume"), "35");
    EXPECT_EQ(copy.ReadIni("Notes", "Mine"), "na\xC3\xAFve \xCE\xB1");
}

// Ten thousand saved playlist items: restored at start, kept through a shuffle (a
// save) and the exit, which finishes in its usual time, whole and in order. None of
// them exists: the restored item fails and the next ten are tried, as for any item
// that fails, so the last one tried is current.
TEST(Settings, LongSavedPlaylistSurvivesARunWithASaveAndTheExit)
{
    PortableCopy copy("long-playlist");
    const int items = 10000;
    std::vector<std::string> paths;
    std::string ini = "[Playback]\r\nRememberState=1\r\nShuffle=0\r\n[State]\r\nTrackCount=10000\r\n"
                      "CurrentTrack=4321\r\n[Playlist]\r\n";
    for (int i = 0; i < items; ++i) {
        char path[160];
        snprintf(path, sizeof path, "C:\\absent\\\xCE\xA4\xCF\x81\xCE\xB1\xCE\xB3 %d\\%05d caf\xC3\xA9=%d.mp3", i / 100,
                 i, i % 7);
        paths.push_back(path);
        ini += "Track" + std::to_string(i) + "=" + path + "\r\n";
    }
    copy.MakeFile("Quorvelline.ini", Utf16Bytes(ini));

    App app = Start(copy);
    ASSERT_NE(app.window, nullptr);
    PostCommand(app.window, 215);   // Shuffle, which saves the settings
    EXPECT_TRUE(WaitUntil(10000, [&] { return copy.ReadIni("Playback", "Shuffle") == "1"; }));
    Close(app.window);
    ASSERT_EQ(WaitForExit(app), 0);

    std::vector<WString> lines = SectionLines(copy.IniPath(), "Playlist");
    ASSERT_EQ(lines.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) ASSERT_EQ(U8(lines[i]), "Track" + std::to_string(i) + "=" + paths[i]);
    EXPECT_EQ(copy.ReadIni("State", "TrackCount"), "10000");
    EXPECT_EQ(copy.ReadIni("State", "CurrentTrack"), "4331");
    EXPECT_EQ(copy.ReadIni("State", "LastFile"), paths[4331]);
    EXPECT_EQ(copy.ReadIni("Playback", "Shuffle"), "1");
}
