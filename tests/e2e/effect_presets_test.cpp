// Effect presets in the real program: saved through the name dialog, chosen from
// the preset menu with its keys, loaded back (the volume untouched), deleted, and
// the settings file's sections byte for byte.
#include "gtest_win.h"
#include "e2e/support/session.h"
#include "e2e/support/dialog_controls.h"

using namespace e2e;

namespace {

const Keystroke kPrev{VK_OEM_4, false, false, 230}, kNext{VK_OEM_6, false, false, 231};
const Keystroke kUp{VK_UP, false, false, 232}, kDown{VK_DOWN, false, false, 233};
const Keystroke kReverb{'5', true, false, 244}, kEcho{'6', true, false, 245};
const Keystroke kPresetMenu{'P', false, false, 238};

void SavePreset(PlaybackSession& s, const char* name)
{
    PostCommand(s.Window(), 7200);
    HWND dialog = WaitForDialog(s.app->pid, "Save Effect Preset");
    ASSERT_NE(dialog, nullptr) << name;
    SetControlText(dialog, 916, name);
    PressOk(dialog);
    ASSERT_TRUE(WaitGone(dialog)) << name;
    EXPECT_EQ(s.Said(1), Texts{std::string("Saved preset ") + name});
}

// Opens the menu with P on the keyboard and presses `keys` in it, each once the menu has
// answered the one before; returns where it opened.
RECT ChooseFromMenu(PlaybackSession& s, const std::vector<MenuKey>& keys)
{
    size_t before = s.Commands().size();
    EXPECT_TRUE(PressKeyOn(s.Window(), kPresetMenu.key));
    HWND popup = WaitForPopupMenu();
    RECT at = {};
    EXPECT_NE(popup, nullptr);
    if (!popup) return at;
    EXPECT_TRUE(WaitUntil(5000, [&] {
        std::vector<int> commands = s.Commands();
        return std::find(commands.begin() + before, commands.end(), kPresetMenu.command) != commands.end();
    }));
    GetWindowRect(popup, &at);
    size_t read = ReadTexts(s.speech).size();
    EXPECT_TRUE(MenuKeys(s.speech, keys)) << [&] {
        std::string lines;
        for (const std::string& line : ReadTexts(s.speech, read)) lines += line + " | ";
        return lines;
    }();
    EXPECT_TRUE(WaitUntil(5000, [&] { return !IsWindowVisible(popup); }));
    return at;
}

// The settings file as text, and one section of it: its header line to the next header.
std::string IniText(const PortableCopy& copy)
{
    std::string bytes = ReadFileBytes(copy.IniPath());
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF) return bytes;
    WString wide(reinterpret_cast<const WCHAR*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    return U8(wide);
}

std::string Section(const std::string& ini, const std::string& name)
{
    size_t start = ini.find("[" + name + "]\r\n");
    if (start == std::string::npos) return std::string();
    size_t end = ini.find("\r\n[", start);
    return ini.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
}

}  // namespace

TEST(EffectPresets, SaveChangeLoadAndDeleteThroughTheMenu)
{
    PlaybackSession s("presets");
    s.copy.WriteIni("Playback", "Volume", "50");
    s.copy.WriteIni("Playback", "Pitch", "2");
    s.copy.WriteIni("Effects", "Pitch", "1");
    s.copy.WriteIni("DSPEffects", "Echo", "1");
    // A name listed twice, as a hand-edited file may have it.
    s.copy.WriteIni("Presets", "Count", "2");
    s.copy.WriteIni("Presets", "Name0", "Twice");
    s.copy.WriteIni("Presets", "Name1", "Twice");
    s.copy.WriteIni("Preset_Twice", "Pitch", "0.0000");
    s.Start({}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();

    // Saved before the keys changed the pitch: the preset holds the table's pitch, 0.
    EXPECT_EQ(s.Press(kNext, 1), Texts{"Pitch +2 semitones"});
    SavePreset(s, "Before");
    EXPECT_EQ(s.Press(kUp, 1), Texts{"Pitch +3 semitones"});
    EXPECT_EQ(s.Press(kReverb, 1), Texts{"Reverb: Freeverb"});
    SavePreset(s, "Mine");
    // Saving the same name again rewrites its section and keeps the list.
    EXPECT_EQ(s.Press(kEcho, 1), Texts{"Echo disabled"});
    SavePreset(s, "Mine");

    // Everything changed, the volume too.
    EXPECT_EQ(s.Press(kDown, 1), Texts{"Pitch +2 semitones"});
    EXPECT_EQ(s.Press(kReverb, 1), Texts{"Reverb: DX8 Reverb"});
    EXPECT_EQ(s.Press(kEcho, 1), Texts{"Echo enabled"});
    EXPECT_EQ(s.Press(kPrev, 1), Texts{"Volume 50%"});
    EXPECT_EQ(s.Press(kDown, 1), Texts{"Volume 48%"});

    // Opened from the keyboard with the mouse outside the window: 20 right, 40 down.
    RECT window = {};
    GetWindowRect(s.Window(), &window);
    SetCursorPos(window.right + 200, window.bottom + 200);
    // The menu: Twice, Twice, Before, Mine, the Delete submenu, Save.
    RECT at = ChooseFromMenu(s, {{VK_DOWN, "Twice"}, {VK_DOWN, ""}, {VK_DOWN, "Before"}, {VK_RETURN, nullptr}});
    EXPECT_EQ(at.left, window.left + 20);
    EXPECT_EQ(at.top, window.top + 40);
    EXPECT_EQ(s.Said(1), Texts{"Loaded preset Before"});
    EXPECT_EQ(s.Press(kNext, 1), Texts{"Pitch +0 semitones"});

    // Opened with the mouse inside the window: at the mouse.
    SetCursorPos(window.left + 60, window.top + 70);
    at = ChooseFromMenu(s, {{VK_DOWN, "Twice"}, {VK_DOWN, ""}, {VK_DOWN, "Before"}, {VK_DOWN, "Mine"}, {VK_RETURN, nullptr}});
    EXPECT_EQ(at.left, window.left + 60);
    EXPECT_EQ(at.top, window.top + 70);
    EXPECT_EQ(s.Said(1), Texts{"Loaded preset Mine"});
    EXPECT_EQ(s.Press(kPrev, 1), Texts{"Volume 48%"});
    EXPECT_EQ(s.Press(kNext, 1), Texts{"Pitch +3 semitones"});

    // Delete > Twice removes both entries.
    ChooseFromMenu(s, {{VK_UP, "Save current"}, {VK_UP, "Delete preset"}, {VK_RIGHT, "Twice"}, {VK_RETURN, nullptr}});
    EXPECT_EQ(s.Said(1), Texts{"Deleted preset Twice"});
    EXPECT_EQ(s.Commands().back(), 7100);

    Close(s.Window());
    EXPECT_EQ(WaitForExit(*s.app), 0);
    s.app.reset();
    EXPECT_EQ(s.copy.ReadIni("Playback", "Volume"), "48");
    EXPECT_EQ(s.copy.ReadIni("Playback", "Pitch"), "3.0");
    EXPECT_EQ(s.copy.ReadIni("Effects", "ReverbAlgorithm"), "1");
    EXPECT_EQ(s.copy.ReadIni("DSPEffects", "Echo"), "0");

    std::string ini = IniText(s.copy);
    EXPECT_EQ(Section(ini, "Presets"), "[Presets]\r\nCount=2\r\nName0=Before\r\nName1=Mine\r\n");
    EXPECT_EQ(ini.find("[Preset_Twice]"), std::string::npos);
    // Ids 4 to 37 at their table defaults.
    const std::string defaults =
        "Param4=30.000000\r\nParam5=50.000000\r\nParam6=50.000000\r\nParam7=1000.000000\r\nParam8=0.500000\r\n"
        "Param9=-10.000000\r\nParam10=-1000.000000\r\nParam11=1.490000\r\nParam12=100.000000\r\n"
        "Param13=100.000000\r\nParam14=300.000000\r\nParam15=40.000000\r\nParam16=30.000000\r\n"
        "Param17=0.000000\r\nParam18=0.000000\r\nParam19=0.000000\r\nParam20=0.000000\r\nParam21=-20.000000\r\n"
        "Param22=4.000000\r\nParam23=20.000000\r\nParam24=200.000000\r\nParam25=0.000000\r\n"
        "Param26=100.000000\r\nParam27=0.000000\r\nParam28=50.000000\r\nParam29=0.000000\r\n"
        "Param30=100.000000\r\nParam31=45.000000\r\nParam32=0.000000\r\nParam33=0.000000\r\nParam34=1.000000\r\n"
        "Param35=0.000000\r\nParam36=0.000000\r\nParam37=0.000000\r\n";
    EXPECT_EQ(Section(ini, "Preset_Before"),
              "[Preset_Before]\r\nStreamEnabled0=1\r\nStreamEnabled1=1\r\nStreamEnabled2=0\r\nStreamEnabled3=0\r\n"
              "Pitch=2.0000\r\nTempo=0.0000\r\nRate=1.0000\r\nReverbAlgorithm=0\r\nDSPEnabled0=0\r\n"
              "DSPEnabled1=1\r\nDSPEnabled2=0\r\nDSPEnabled3=0\r\nDSPEnabled4=0\r\nDSPEnabled5=0\r\n"
              "DSPEnabled6=0\r\nDSPEnabled7=0\r\nParam1=0.000000\r\nParam2=0.000000\r\nParam3=1.000000\r\n" +
                  defaults);
    EXPECT_EQ(Section(ini, "Preset_Mine"),
              "[Preset_Mine]\r\nStreamEnabled0=1\r\nStreamEnabled1=1\r\nStreamEnabled2=0\r\nStreamEnabled3=0\r\n"
              "Pitch=3.0000\r\nTempo=0.0000\r\nRate=1.0000\r\nReverbAlgorithm=1\r\nDSPEnabled0=0\r\n"
              "DSPEnabled1=0\r\nDSPEnabled2=0\r\nDSPEnabled3=0\r\nDSPEnabled4=0\r\nDSPEnabled5=0\r\n"
              "DSPEnabled6=0\r\nDSPEnabled7=0\r\nParam1=3.000000\r\nParam2=0.000000\r\nParam3=1.000000\r\n" +
                  defaults);
}

// An empty list shows one grayed line; Escape closes the menu and nothing runs.
TEST(EffectPresets, TheMenuWithoutPresetsSaysSoAndEscapeClosesIt)
{
    PlaybackSession s("nopresets");
    s.Start({}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    // Down reaches the grayed line, read as unavailable, and Down again Save; Escape then
    // closes without choosing.
    ChooseFromMenu(s, {{VK_DOWN, "(No presets saved), unavailable"}, {VK_DOWN, "Save current"}, {VK_ESCAPE, nullptr}});
    // A key pressed after the menu has gone is taken after any command it chose by mistake.
    ASSERT_TRUE(PressKeyOn(s.Window(), 'E', true, true));
    EXPECT_TRUE(WaitUntil(10000, [&] { return s.Commands().size() >= 2; }));
    EXPECT_EQ(s.Commands(), (std::vector<int>{238, 209}));
    // Up from the top reaches Save, the last line.
    ChooseFromMenu(s, {{VK_UP, "Save current"}, {VK_RETURN, nullptr}});
    HWND dialog = WaitForDialog(s.app->pid, "Save Effect Preset");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(PressKeyOn(dialog, VK_ESCAPE));
    EXPECT_TRUE(WaitGone(dialog));
    EXPECT_EQ(s.Commands(), (std::vector<int>{238, 209, 238, 7200}));
}

// Names equal but for letter case are one preset: the second save rewrites the first's
// section under its entry. Names that differ in '=' or '[' are two presets, each with
// a section of its own; a deleted one leaves neither entry nor section behind.
TEST(EffectPresets, ANameMapsToOneEntryAndOneSection)
{
    PlaybackSession s("presetnames");
    s.Start({}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    const std::string rock = "Rock & Roll \xc3\xa9";
    EXPECT_EQ(s.Press(kEcho, 1), Texts{"Echo enabled"});
    SavePreset(s, rock.c_str());
    EXPECT_EQ(s.Press(kEcho, 1), Texts{"Echo disabled"});
    PostCommand(s.Window(), 7200);
    HWND dialog = WaitForDialog(s.app->pid, "Save Effect Preset");
    ASSERT_NE(dialog, nullptr);
    SetControlText(dialog, 916, "rock & roll \xc3\xa9");
    PressOk(dialog);
    ASSERT_TRUE(WaitGone(dialog));
    EXPECT_EQ(s.Said(1), Texts{"Saved preset " + rock});
    SavePreset(s, "a=b");
    EXPECT_EQ(s.Press(kEcho, 1), Texts{"Echo enabled"});
    SavePreset(s, "a[b");
    std::string ini = IniText(s.copy);
    EXPECT_EQ(Section(ini, "Presets"), "[Presets]\r\nCount=3\r\nName0=" + rock + "\r\nName1=a=b\r\nName2=a[b\r\n");

    // The menu: Rock & Roll, a=b, a[b. Each loads its own settings.
    ChooseFromMenu(s, {{VK_DOWN, "Roll"}, {VK_RETURN, nullptr}});
    EXPECT_EQ(s.Said(1), Texts{"Loaded preset " + rock});
    EXPECT_EQ(s.Press(kEcho, 1), Texts{"Echo enabled"});   // the second save's: echo off
    ChooseFromMenu(s, {{VK_DOWN, "Roll"}, {VK_DOWN, "a=b"}, {VK_RETURN, nullptr}});
    EXPECT_EQ(s.Said(1), Texts{"Loaded preset a=b"});
    EXPECT_EQ(s.Press(kEcho, 1), Texts{"Echo enabled"});
    ChooseFromMenu(s, {{VK_DOWN, "Roll"}, {VK_DOWN, "a=b"}, {VK_DOWN, "a[b"}, {VK_RETURN, nullptr}});
    EXPECT_EQ(s.Said(1), Texts{"Loaded preset a[b"});
    EXPECT_EQ(s.Press(kEcho, 1), Texts{"Echo disabled"});

    // Delete > Rock & Roll: its one entry and its section go.
    ChooseFromMenu(s, {{VK_UP, "Save current"}, {VK_UP, "Delete preset"}, {VK_RIGHT, "Roll"}, {VK_RETURN, nullptr}});
    EXPECT_EQ(s.Said(1), Texts{"Deleted preset " + rock});
    ini = IniText(s.copy);
    EXPECT_EQ(Section(ini, "Presets"), "[Presets]\r\nCount=2\r\nName0=a=b\r\nName1=a[b\r\n");
    EXPECT_EQ(ini.find("Rock & Roll"), std::string::npos);
    EXPECT_EQ(ini.find("rock & roll"), std::string::npos);
}
