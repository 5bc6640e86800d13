// A test fixture that starts from the effects' defaults: nothing playing, every effect
// group off and an empty settings file of the test's own in the temporary folder.
#pragma once
#include "base/settings.h"
#include "playback/effects/effects.h"
#include "playback/player.h"

class FreshEffectSettings : public ::testing::Test {
protected:
    explicit FreshEffectSettings(const WCHAR* fileName) : fileName_(fileName) {}
    void SetUp() override
    {
        g_player.outputStream = 0;
        g_settings = AppSettings();
        WCHAR dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        iniPath = WString(dir) + fileName_;
        DeleteFileW(iniPath.c_str());
        g_settings.iniPath = iniPath;
        InitEffectDefaults();
        for (int g = 0; g < kEffectGroupCount; ++g) SetEffectGroupEnabled(g, false);
    }
    void TearDown() override { DeleteFileW(iniPath.c_str()); }
    WString iniPath;

private:
    const WCHAR* fileName_;
};
