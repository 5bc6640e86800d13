// Effect presets in a settings file: names that cannot be section names, loading
// that clamps and skips what is missing, and names outside the ANSI code page.
#include "gtest_win.h"
#include <string>
#include <vector>
#include "unit/support/effect_settings_fixture.h"
#include "base/settings.h"
#include "playback/effects/effect_presets.h"
#include "playback/effects/effects.h"
#include "playback/player.h"

namespace {

class Presets : public FreshEffectSettings {
protected:
    Presets() : FreshEffectSettings(TEXT("effect_presets_test.ini")) {}
    std::string FileText()
    {
        HANDLE f = CreateFileW(iniPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) return std::string();
        char buf[65536];
        DWORD got = 0;
        ReadFile(f, buf, sizeof buf, &got, nullptr);
        CloseHandle(f);
        if (got >= 2 && static_cast<unsigned char>(buf[0]) == 0xFF)
            return WideToUtf8(WString(reinterpret_cast<const WCHAR*>(buf + 2), (got - 2) / 2));
        return std::string(buf, got);
    }
    void Write(const WCHAR* section, const WCHAR* key, const WCHAR* value)
    {
        WritePrivateProfileStringW(section, key, value, iniPath.c_str());
    }
};

// A name with a line break would write a line the settings file cannot read back:
// it is refused as an empty name is, and the file stays untouched.
TEST_F(Presets, NamesThatCannotBeSectionNamesAreRefused)
{
    const WString names[] = {WString(), TEXT("two\nlines"), TEXT("cr\rhere"), TEXT("\n")};
    for (const WString& name : names) {
        EXPECT_FALSE(SaveEffectPreset(name)) << WideToUtf8(name);
        EXPECT_FALSE(LoadEffectPreset(name)) << WideToUtf8(name);
    }
    EXPECT_EQ(FileText(), "");
    EXPECT_TRUE(LoadPresetNames().empty());
    // A name written into the list by hand leaves the list on delete; no section is touched.
    Write(TEXT("Presets"), TEXT("Count"), TEXT("2"));
    Write(TEXT("Presets"), TEXT("Name0"), TEXT("a]b"));
    Write(TEXT("Presets"), TEXT("Name1"), TEXT("kept"));
    Write(TEXT("Preset_a"), TEXT("Pitch"), TEXT("1"));
    EXPECT_TRUE(DeleteEffectPreset(TEXT("a]b")));
    EXPECT_EQ(LoadPresetNames(), std::vector<WString>{TEXT("kept")});
    EXPECT_NE(FileText().find("[Preset_a]"), std::string::npos);
}

// Every name has a section of its own that reads back, brackets, '=' and '%' too;
// names equal but for letter case are one preset, listed once as first written.
TEST_F(Presets, EachNameHasOneSectionAndCaseVariantsAreOneName)
{
    const WString names[] = {TEXT("a=b"), TEXT("a[b"), TEXT("a]b"), TEXT("a_b"), TEXT("a%3Db"), TEXT("[x]"),
                             TEXT("50%"), TEXT("Rock & Roll \u00e9")};
    float echo = 1;
    for (const WString& name : names) {
        SetEffectParam(EFFECT_ECHO_MIX, echo++);
        WString listed;
        ASSERT_TRUE(SaveEffectPreset(name, &listed)) << WideToUtf8(name);
        EXPECT_EQ(listed, name);
    }
    EXPECT_EQ(LoadPresetNames(), std::vector<WString>(std::begin(names), std::end(names)));
    echo = 1;
    for (const WString& name : names) {
        SetEffectParam(EFFECT_ECHO_MIX, 99);
        ASSERT_TRUE(LoadEffectPreset(name)) << WideToUtf8(name);
        EXPECT_EQ(GetStoredEffectParamValue(EFFECT_ECHO_MIX), echo++) << WideToUtf8(name);
    }
    // A name without those characters keeps the section it always had.
    EXPECT_NE(FileText().find("[Preset_50%]"), std::string::npos);
    EXPECT_NE(FileText().find("[Preset_a_b]"), std::string::npos);

    // The same name in other letters: the first entry's section takes the settings.
    SetEffectParam(EFFECT_ECHO_MIX, 42);
    WString listed;
    ASSERT_TRUE(SaveEffectPreset(TEXT("ROCK & ROLL \u00c9"), &listed));
    EXPECT_EQ(listed, WString(TEXT("Rock & Roll \u00e9")));
    EXPECT_EQ(LoadPresetNames().size(), std::size(names));
    SetEffectParam(EFFECT_ECHO_MIX, 7);
    ASSERT_TRUE(LoadEffectPreset(TEXT("Rock & Roll \u00e9")));
    EXPECT_EQ(GetStoredEffectParamValue(EFFECT_ECHO_MIX), 42);
    // Deleting it by either spelling removes the one entry and its section.
    EXPECT_TRUE(DeleteEffectPreset(TEXT("rock & roll \u00e9")));
    EXPECT_EQ(LoadPresetNames().size(), std::size(names) - 1);
    EXPECT_FALSE(LoadEffectPreset(TEXT("Rock & Roll \u00e9")));
    ASSERT_TRUE(LoadEffectPreset(TEXT("a=b")));
    EXPECT_EQ(GetStoredEffectParamValue(EFFECT_ECHO_MIX), 1);
}

TEST_F(Presets, LoadingClampsFillsGapsFromTheCurrentValuesAndLeavesVolume)
{
    SetEffectParam(EFFECT_VOLUME, 0.5f);
    SetEffectParam(EFFECT_ECHO_MIX, 70);
    Write(TEXT("Preset_Hand"), TEXT("Pitch"), TEXT("5"));
    Write(TEXT("Preset_Hand"), TEXT("Param0"), TEXT("0.1"));     // never read: volume is no part of a preset
    Write(TEXT("Preset_Hand"), TEXT("Param15"), TEXT("150"));    // clamped to 90
    Write(TEXT("Preset_Hand"), TEXT("Param14"), TEXT("nan"));    // not a number: the default
    Write(TEXT("Preset_Hand"), TEXT("Param1"), TEXT("-40"));     // clamped to -12, and it decides the pitch
    Write(TEXT("Preset_Hand"), TEXT("ReverbAlgorithm"), TEXT("9"));
    Write(TEXT("Preset_Hand"), TEXT("DSPEnabled1"), TEXT("1"));
    ASSERT_TRUE(LoadEffectPreset(TEXT("Hand")));
    EXPECT_FLOAT_EQ(GetEffectParamValue(EFFECT_VOLUME), 0.5f);
    EXPECT_FLOAT_EQ(GetEffectParamValue(EFFECT_ECHO_FEEDBACK), 90);
    EXPECT_FLOAT_EQ(GetEffectParamValue(EFFECT_ECHO_DELAY), 300);
    EXPECT_FLOAT_EQ(GetEffectParamValue(EFFECT_ECHO_MIX), 70);   // missing: stays
    EXPECT_FLOAT_EQ(GetEffectParamValue(EFFECT_PITCH), -12);
    EXPECT_EQ(GetReverbAlgorithm(), REVERB_I3DL2);
    EXPECT_TRUE(IsEffectGroupActive(EFFECT_GROUP_ECHO));

    // Without a Pitch key the preset does not exist: nothing changes.
    Write(TEXT("Preset_NoPitch"), TEXT("Param15"), TEXT("10"));
    EXPECT_FALSE(LoadEffectPreset(TEXT("NoPitch")));
    EXPECT_FLOAT_EQ(GetEffectParamValue(EFFECT_ECHO_FEEDBACK), 90);
}

TEST_F(Presets, NamesOutsideTheAnsiCodePageRoundTrip)
{
    const WString name = TEXT("Caf\u00e9 \u266b \u4e2d");
    SetEffectParam(EFFECT_EQ_BASS, 6);
    ASSERT_TRUE(SaveEffectPreset(name));
    SetEffectParam(EFFECT_EQ_BASS, -3);
    EXPECT_EQ(LoadPresetNames(), std::vector<WString>{name});
    ASSERT_TRUE(LoadEffectPreset(name));
    EXPECT_FLOAT_EQ(GetEffectParamValue(EFFECT_EQ_BASS), 6);
    EXPECT_TRUE(DeleteEffectPreset(name));
    EXPECT_TRUE(LoadPresetNames().empty());
    EXPECT_FALSE(LoadEffectPreset(name));
}

}  // namespace
