// The audio engine end to end with two test devices: the device named in the
// settings (or the default when it is absent), switching devices, the device menu,
// and the Loaded Plugins box with and without the add-on files.
#include "gtest_win.h"
#include "wav_files.h"
#include "support/dialog_controls.h"
#include "support/driver.h"
#include <cstdio>

using namespace e2e;

namespace {

const int kLoadedPlugins = 109;
const int kDeviceMenu = 237;

struct Devices {
    PortableCopy& copy;
    WString speakers, headphones;
    explicit Devices(PortableCopy& c) : copy(c), speakers(c.Path("speakers.wav")), headphones(c.Path("headphones.wav")) {}
    StartOptions Options(const WString& transcript) const {
        StartOptions o;
        o.env["QUORVELLINE_AUDIO_DEVICES"] = "Speakers=" + UnixPath(speakers) + ";Headphones=" + UnixPath(headphones);
        SpeechEnv(o, transcript);
        return o;
    }
};

bool Grows(const WString& wav) {
    long long before = -1;
    if (!WaitUntil(5000, [&] { return (before = wav::DataBytes(wav)) >= 0; })) return false;
    return WaitUntil(3000, [&] { return wav::DataBytes(wav) > before; });
}

std::string BoxText(const std::vector<std::string>& texts) {
    std::string all;
    for (auto& t : texts) all += t + "|";
    return all;
}

}  // namespace

TEST(AudioDevices, AnAbsentOrBrokenNamedDeviceStartsOnTheDefault)
{
    PortableCopy copy("absent-device");
    Devices d(copy);
    // Absent: the default device plays and the name is kept for when it comes back.
    copy.WriteIni("Playback", "DeviceName", "Gone Card");
    WString transcript = copy.Path("speech.txt");
    App app = Start(copy, d.Options(transcript));
    ASSERT_NE(app.window, nullptr);
    EXPECT_TRUE(Grows(d.speakers));            // the first device is the default
    EXPECT_FALSE(PathExists(d.headphones));
    PostCommand(app.window, 215);              // toggling shuffle saves the settings
    ASSERT_TRUE(WaitForSpeech(transcript, "Shuffle on"));
    EXPECT_EQ(copy.ReadIni("Playback", "DeviceName", "unset"), "Gone Card");
    Close(app.window);
    ASSERT_EQ(WaitForExit(app), 0);

    // Present but failing to start: the default device plays and the name is forgotten.
    copy.WriteIni("Playback", "DeviceName", "Headphones");
    StartOptions o = d.Options(copy.Path("speech2.txt"));
    o.env["QUORVELLINE_AUDIO_DEVICES"] = "Speakers=" + UnixPath(d.speakers) + ";Headphones=/nonexistent/folder/h.wav";
    App second = Start(copy, o);
    ASSERT_NE(second.window, nullptr);
    EXPECT_TRUE(Grows(d.speakers));
    PostCommand(second.window, 215);
    ASSERT_TRUE(WaitForSpeech(copy.Path("speech2.txt"), "Shuffle off"));
    EXPECT_EQ(copy.ReadIni("Playback", "DeviceName", "unset"), "");
    Close(second.window);
    ASSERT_EQ(WaitForExit(second), 0);
}

// No device starts, neither the named one nor the default: the user is told under the
// program's caption, and the program ends without a window, a settings file written or
// a database made.
TEST(AudioDevices, WhenNoDeviceStartsTheProgramSaysSoAndEnds)
{
    PortableCopy copy("no-device");
    copy.WriteIni("Playback", "DeviceName", "Headphones");
    // What the user kept: the saved playlist, the recent files and an effect setting.
    copy.WriteIni("State", "TrackCount", "2");
    copy.WriteIni("Playlist", "Track0", "C:\\music\\one.mp3");
    copy.WriteIni("Playlist", "Track1", "C:\\music\\two.mp3");
    copy.WriteIni("RecentFiles", "File0", "C:\\music\\recent.mp3");
    copy.WriteIni("DSPParams", "ReverbMix", "75");
    StartOptions o;
    o.env["QUORVELLINE_AUDIO_DEVICES"] = "Speakers=/nonexistent/folder/s.wav;Headphones=/nonexistent/folder/h.wav";
    o.waitForWindow = false;
    App app = Start(copy, o);
    // The boxes come one after the other; a box just answered may still be listed.
    std::vector<std::string> seen;
    EXPECT_TRUE(WaitUntil(30000, [&] {
        std::string box = BoxText(DismissDialogs(app.pid));
        if (!box.empty() && (seen.empty() || seen.back() != box)) seen.push_back(box);
        for (HWND w : MainWindows()) EXPECT_FALSE(IsWindowVisible(w));   // one being made, never shown
        return !IsRunning(app);
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"Quorvelline|Failed to initialize BASS audio library.|",
                                              "Quorvelline|Failed to create window.|"}));
    EXPECT_EQ(WaitForExit(app), 1);
    EXPECT_EQ(copy.ReadIni("Playback", "DeviceName", "unset"), "Headphones");
    // A start that never made its window saves nothing over what was kept.
    EXPECT_EQ(copy.ReadIni("State", "TrackCount", "unset"), "2");
    EXPECT_EQ(copy.ReadIni("Playlist", "Track0", "unset"), "C:\\music\\one.mp3");
    EXPECT_EQ(copy.ReadIni("Playlist", "Track1", "unset"), "C:\\music\\two.mp3");
    EXPECT_EQ(copy.ReadIni("RecentFiles", "File0", "unset"), "C:\\music\\recent.mp3");
    EXPECT_EQ(copy.ReadIni("DSPParams", "ReverbMix", "unset"), "75");
    EXPECT_FALSE(PathExists(copy.Path("Quorvelline.db")));   // the database comes after the audio
}

TEST(AudioDevices, TheNamedDeviceIsUsedAndSwitchingMovesTheOutput)
{
    PortableCopy copy("switch-device");
    Devices d(copy);
    copy.WriteIni("Playback", "DeviceName", "Headphones");
    WString transcript = copy.Path("speech.txt");
    App app = Start(copy, d.Options(transcript));
    ASSERT_NE(app.window, nullptr);
    EXPECT_TRUE(Grows(d.headphones));
    EXPECT_FALSE(PathExists(d.speakers));

    // The device menu opens (its items are checked by the unit test); Escape on the
    // keyboard closes it. The window is in front, so the menu it shows has the keyboard.
    ASSERT_TRUE(BringToFront(app.window));
    PostCommand(app.window, kDeviceMenu);
    ASSERT_NE(WaitForPopupMenu(5000), nullptr);
    ASSERT_TRUE(MenuKeys(transcript, {{VK_ESCAPE, nullptr}})) << "Escape left the menu open";

    size_t seen = ReadSpeech(transcript).size();
    PostCommand(app.window, 5001);
    ASSERT_TRUE(WaitForSpeech(transcript, "Switched to Speakers", 5000, seen));
    EXPECT_TRUE(Grows(d.speakers));
    long long headphones = wav::DataBytes(d.headphones);
    Sleep(300);
    EXPECT_EQ(wav::DataBytes(d.headphones), headphones);   // the old device is closed
    EXPECT_EQ(copy.ReadIni("Playback", "DeviceName"), "Speakers");   // saved at once
    // Ids of devices that do not exist say so and change nothing.
    seen = ReadSpeech(transcript).size();
    PostCommand(app.window, 5009);
    ASSERT_TRUE(WaitForSpeech(transcript, "Failed to switch audio device", 5000, seen));
    Close(app.window);
    ASSERT_EQ(WaitForExit(app), 0);
}

TEST(AudioDevices, LoadedPluginsTellsWhichAddonsLoaded)
{
    PortableCopy copy("plugins");
    Devices d(copy);
    App app = Start(copy, d.Options(copy.Path("speech.txt")));
    ASSERT_NE(app.window, nullptr);
    PostCommand(app.window, kLoadedPlugins);
    std::string box = BoxText(WaitAndDismissDialog(app.pid, 5000));
    EXPECT_EQ(box.substr(0, box.find('|')), "Loaded Plugins");   // the caption, not a word of the text
    EXPECT_NE(box.find("Loaded: bassflac.dll, bassopus.dll, basswma.dll, basswv.dll, bassape.dll, bassalac.dll, "
                       "bassmidi.dll, basscd.dll, bassdsd.dll, basshls.dll, bassmix.dll, bass_aac.dll"),
              std::string::npos)
        << box;
    EXPECT_NE(box.find("Failed: (none)"), std::string::npos) << box;
    Close(app.window);
    ASSERT_EQ(WaitForExit(app), 0);

    // An empty lib folder, and a file that is not an add-on beside the program.
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((copy.Dir() + u"\\lib\\*.dll").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do DeleteFileW((copy.Dir() + u"\\lib\\" + found.cFileName).c_str());
    while (FindNextFileW(search, &found));
    FindClose(search);
    copy.MakeFile("bassflac.dll", "MZ not one of ours");
    App second = Start(copy, d.Options(copy.Path("speech2.txt")));
    ASSERT_NE(second.window, nullptr);
    PostCommand(second.window, kLoadedPlugins);
    box = BoxText(WaitAndDismissDialog(second.pid, 5000));
    EXPECT_EQ(box.substr(0, box.find('|')), "Loaded Plugins");
    EXPECT_NE(box.find("Loaded: (none)"), std::string::npos) << box;
    EXPECT_NE(box.find("Failed: bassflac.dll, bassopus.dll, basswma.dll, basswv.dll, bassape.dll, bassalac.dll, "
                       "bassmidi.dll, basscd.dll, bassdsd.dll, basshls.dll, bassmix.dll, bass_aac.dll"),
              std::string::npos)
        << box;
    Close(second.window);
    ASSERT_EQ(WaitForExit(second), 0);
}
