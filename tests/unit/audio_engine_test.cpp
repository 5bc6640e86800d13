// The audio engine's device menu items and device names over two test devices.
#include "gtest_win.h"
#include <windows.h>
#include "playback/audio_engine.h"
#include "playback/player.h"
#include "base/settings.h"
#include "platform/audio/core/bass.h"

TEST(AudioEngine, DeviceMenuChecksTheDeviceInUseOrTheDefault)
{
    // The devices are numbered from 1 in list order, so Speakers is 1 and Headphones 2. Index 0
    // and any index past the list give an empty name.
    SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", "Speakers=/tmp/qengine-a.wav;Headphones=/tmp/qengine-b.wav");
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));   // device 0: the list is read, nothing written
    EXPECT_EQ(GetOutputDeviceName(1), u"Speakers");
    EXPECT_EQ(GetOutputDeviceName(2), u"Headphones");
    EXPECT_EQ(GetOutputDeviceName(0), u"");
    EXPECT_EQ(GetOutputDeviceName(3), u"");
    // FindOutputDeviceByName matches g_settings.deviceName against the device names. It gives -1
    // when nothing matches or the name is empty.
    g_settings.deviceName = u"Headphones";
    EXPECT_EQ(FindOutputDeviceByName(), 2);
    g_settings.deviceName = u"headphones";   // letter case counts
    EXPECT_EQ(FindOutputDeviceByName(), -1);
    g_settings.deviceName.clear();
    EXPECT_EQ(FindOutputDeviceByName(), -1);

    // A deviceIndex of -1 stands for the default device, whose item is checked. Item ids begin at
    // 5001 for device 1.
    g_player.deviceIndex = -1;
    auto items = BuildOutputDeviceMenuItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, 5001);
    EXPECT_EQ(items[0].name, u"Speakers");
    EXPECT_TRUE(items[0].checked);   // flagged DEFAULT
    EXPECT_FALSE(items[1].checked);
    // With an explicit index, only that device's item is checked.
    g_player.deviceIndex = 2;
    items = BuildOutputDeviceMenuItems();
    EXPECT_FALSE(items[0].checked);
    EXPECT_TRUE(items[1].checked);
    BASS_Free();
}

TEST(AudioEngine, LoadedPluginsText)
{
    // Names are joined with ", ", and an empty list is written as "(none)".
    g_player.loadedPlugins = {u"bassflac.dll", u"bassopus.dll"};
    g_player.failedPlugins = {};
    EXPECT_EQ(BuildLoadedPluginsText(), u"Loaded: bassflac.dll, bassopus.dll\nFailed: (none)");
    g_player.loadedPlugins = {};
    g_player.failedPlugins = {u"basswv.dll"};
    EXPECT_EQ(BuildLoadedPluginsText(), u"Loaded: (none)\nFailed: basswv.dll");
}
