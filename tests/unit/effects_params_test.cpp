// The effect parameter table, setting values with clamping, group flags, the reverb
// algorithm and the [DSPParams] keys of the settings file.
#include "gtest_win.h"
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>
#include "unit/support/effect_settings_fixture.h"
#include "base/settings.h"
#include "playback/effects/effects.h"
#include "playback/player.h"

namespace {

// The table as the program must hold it, one row per line:
// id | name | unit | min | max | step | default | group | [DSPParams] key ("-" for none).
const char kExpectedTable[] = R"(
0|Volume|%|0|4|0.02|1|-1|-
1|Pitch| semitones|-12|12|1|0|-1|-
2|Tempo|%|-75|200|5|0|-1|-
3|Rate|x|0.25|4|0.01|1|-1|-
4|Reverb Mix|%|0|100|5|30|0|ReverbMix
5|Reverb Room|%|0|100|5|50|0|ReverbRoom
6|Reverb Damp|%|0|100|5|50|0|ReverbDamp
7|DX8 Reverb Time|ms|1|3000|100|1000|0|DX8ReverbTime
8|DX8 HF Ratio||0.001|0.999|0.1|0.5|0|DX8ReverbHFRatio
9|DX8 Reverb Mix|dB|-96|0|3|-10|0|DX8ReverbMix
10|I3DL2 Room|mB|-10000|0|500|-1000|0|I3DL2Room
11|I3DL2 Decay|s|0.1|20|0.5|1.49|0|I3DL2DecayTime
12|I3DL2 Diffusion|%|0|100|5|100|0|I3DL2Diffusion
13|I3DL2 Density|%|0|100|5|100|0|I3DL2Density
14|Echo Delay|ms|10|2000|50|300|1|EchoDelay
15|Echo Feedback|%|0|90|5|40|1|EchoFeedback
16|Echo Mix|%|0|100|5|30|1|EchoMix
17|EQ Preamp|dB|-15|0|1|0|2|EQPreamp
18|EQ Bass|dB|-15|15|1|0|2|EQBass
19|EQ Mid|dB|-15|15|1|0|2|EQMid
20|EQ Treble|dB|-15|15|1|0|2|EQTreble
21|Comp Threshold|dB|-60|0|3|-20|3|CompThreshold
22|Comp Ratio|:1|1|20|1|4|3|CompRatio
23|Comp Attack|ms|0.01|500|10|20|3|CompAttack
24|Comp Release|ms|10|2000|50|200|3|CompRelease
25|Comp Gain|dB|-20|20|1|0|3|CompGain
26|Stereo Width|%|0|200|10|100|4|StereoWidth
27|Center Cancel|%|-100|100|10|0|5|CenterCancel
28|Conv Mix|%|0|100|5|50|6|ConvolutionMix
29|Conv Gain|dB|-20|20|1|0|6|ConvolutionGain
30|3D Blend|%|0|100|5|100|7|SpatialBlend
31|3D Width| deg|15|90|5|45|7|SpatialWidth
32|3D Rotation| deg|-180|180|5|0|7|SpatialRotation
33|3D Mode||0|1|1|0|7|SpatialMode
34|3D Rear Speaker||0|1|1|1|7|SpatialRearCenter
35|3D Listener X||-50|50|1|0|7|SpatialX
36|3D Listener Y||-50|50|1|0|7|SpatialY
37|3D Listener Z||-50|50|1|0|7|SpatialZ
)";

// Splits on '|' and keeps empty cells between separators, such as the empty unit of DX8 HF Ratio.
// getline drops a trailing empty field, so one is added when the line ends with '|'. Cells are not
// trimmed, so a unit such as " semitones" must match with its leading space.
std::vector<std::string> SplitRow(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '|')) cells.push_back(cell);
    if (!line.empty() && line.back() == '|') cells.push_back("");
    return cells;
}

// Every test starts from the defaults, nothing playing, no amplification, an empty settings file.
class EffectsState : public FreshEffectSettings {
protected:
    // Each test fixture gets its own settings file name.
    EffectsState() : FreshEffectSettings(TEXT("effects_params_test.ini")) {}

    WString ReadKey(const char* key)
    {
        // 64 characters including the terminator; longer values come back cut.
        WCHAR buf[64] = {0};
        WString k = Utf8ToWide(key);
        // "<missing>" is returned when the key is absent, a text no saved number can produce.
        GetPrivateProfileStringW(TEXT("DSPParams"), k.c_str(), TEXT("<missing>"), buf, 64, iniPath.c_str());
        return buf;
    }
    void WriteKey(const char* key, const char* value)
    {
        WString k = Utf8ToWide(key), v = Utf8ToWide(value);
        WritePrivateProfileStringW(TEXT("DSPParams"), k.c_str(), v.c_str(), iniPath.c_str());
    }
};

} // namespace

TEST(EffectParamTable, EveryRowMatches)
{
    // The raw string starts with a newline, so its first line is empty and skipped.
    std::istringstream in(kExpectedTable);
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> c = SplitRow(line);
        ASSERT_EQ(c.size(), 9u) << line;
        int id = std::atoi(c[0].c_str());
        // The id must equal the row count, so the rows run from 0 with no gaps.
        ASSERT_EQ(id, rows) << "rows are in id order";
        ASSERT_LT(id, kEffectParamCount);
        const EffectParamInfo& row = g_effectParamTable[id];
        SCOPED_TRACE(line);
        EXPECT_EQ(row.id, id);
        EXPECT_STREQ(row.name, c[1].c_str());
        EXPECT_STREQ(row.unit, c[2].c_str());
        // Exact equality: the text must parse to the very float the table holds.
        EXPECT_EQ(row.min, std::strtof(c[3].c_str(), nullptr));
        EXPECT_EQ(row.max, std::strtof(c[4].c_str(), nullptr));
        EXPECT_EQ(row.step, std::strtof(c[5].c_str(), nullptr));
        EXPECT_EQ(row.defaultValue, std::strtof(c[6].c_str(), nullptr));
        EXPECT_EQ(row.group, std::atoi(c[7].c_str()));
        if (c[8] == "-") {
            EXPECT_EQ(row.settingsKey, nullptr);
        } else {
            EXPECT_STREQ(row.settingsKey ? row.settingsKey : "(null)", c[8].c_str());
        }
        // The lookup must return the table row itself, not a copy.
        EXPECT_EQ(FindEffectParamInfo(id), &row);
        ++rows;
    }
    // 38 rows, ids 0 to 37, so 38 and -1 fall outside.
    EXPECT_EQ(rows, kEffectParamCount);
    EXPECT_EQ(FindEffectParamInfo(-1), nullptr);
    EXPECT_EQ(FindEffectParamInfo(38), nullptr);
}

TEST_F(EffectsState, DefaultsAfterInit)
{
    for (const EffectParamInfo& row : g_effectParamTable)
        if (row.id > 3) { EXPECT_EQ(GetEffectParamValue(row.id), row.defaultValue) << row.name; }
    EXPECT_EQ(GetCurrentEffectParam(), 0);
    // Reads outside the table give 0.
    EXPECT_EQ(GetEffectParamValue(38), 0.0f);
    EXPECT_EQ(GetEffectParamValue(-1), 0.0f);
}

TEST_F(EffectsState, SetValueClampsAndStores)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The cases run in order on the same globals, and each one sets the amplify flag it needs.
    struct Case { int id; bool amplify; float in; float stored; } cases[] = {
        {0, false, 3.0f, 1.0f},     // volume above 1 without amplification
        {0, true, 3.0f, 3.0f},
        {0, true, 5.0f, 4.0f},
        {0, false, -0.5f, 0.0f},
        {0, false, 0.5f, 0.5f},
        {1, false, 13.0f, 12.0f},
        {2, false, -90.0f, -75.0f},
        {3, false, 0.1f, 0.25f},
        {8, false, 1.0f, 0.999f},
        {10, false, -20000.0f, -10000.0f},
        {15, false, 150.0f, 90.0f},  // echo feedback
        {23, false, 0.0f, 0.01f},
        {26, false, 250.0f, 200.0f},
        {27, false, -120.0f, -100.0f},
        {32, false, 181.0f, 180.0f},
        {14, false, inf, 2000.0f},
        {14, false, -inf, 10.0f},
        {16, false, std::nanf(""), 30.0f},  // not a number: the default
        {0, false, std::nanf(""), 1.0f},
    };
    for (const Case& c : cases) {
        // allowAmplify raises the volume limit from 1 to the table maximum of 4.
        g_settings.allowAmplify = c.amplify;
        SetEffectParam(c.id, c.in);
        EXPECT_EQ(GetEffectParamValue(c.id), c.stored) << "id " << c.id << " in " << c.in;
    }
    // Nothing is stored and nothing fails.
    SetEffectParam(38, 5.0f);   // not in the table: nothing happens
    SetEffectParam(-1, 5.0f);
}

TEST_F(EffectsState, StreamEffectsLiveInTheSettingsRecord)
{
    SetEffectParam(EFFECT_VOLUME, 0.4f);
    SetEffectParam(EFFECT_PITCH, -3.0f);
    SetEffectParam(EFFECT_TEMPO, 25.0f);
    SetEffectParam(EFFECT_RATE, 1.5f);
    // Cast so the comparison is made as a float.
    EXPECT_EQ(float(g_settings.volume), 0.4f);
    EXPECT_EQ(g_settings.pitch, -3.0f);
    EXPECT_EQ(g_settings.tempo, 25.0f);
    EXPECT_EQ(g_settings.rate, 1.5f);
    // The settings record is the live value: a change made elsewhere is what is reported.
    g_settings.volume = 0.7f;
    g_settings.rate = 2.0f;
    EXPECT_EQ(GetEffectParamValue(EFFECT_VOLUME), 0.7f);
    EXPECT_EQ(GetEffectParamValue(EFFECT_RATE), 2.0f);
    // Without amplification the effective limit is 1, below the table's 4.
    EXPECT_EQ(EffectParamMax(EFFECT_VOLUME), 1.0f);
    g_settings.allowAmplify = true;
    EXPECT_EQ(EffectParamMax(EFFECT_VOLUME), 4.0f);
    // Other parameters keep their table maximum whatever the flag.
    EXPECT_EQ(EffectParamMax(EFFECT_ECHO_DELAY), 2000.0f);
}

TEST_F(EffectsState, GroupFlagsAndReverbAlgorithm)
{
    // Group 0 is left out because its activity follows the reverb algorithm, checked below.
    for (int g = 1; g < kEffectGroupCount; ++g) {
        EXPECT_FALSE(IsEffectGroupActive(g));
        SetEffectGroupEnabled(g, true);
        EXPECT_TRUE(IsEffectGroupActive(g)) << g;
    }
    // Group 0 follows the reverb algorithm; its own flag is only kept.
    SetEffectGroupEnabled(EFFECT_GROUP_REVERB, true);
    EXPECT_TRUE(GetEffectGroupFlag(EFFECT_GROUP_REVERB));
    EXPECT_FALSE(IsEffectGroupActive(EFFECT_GROUP_REVERB));
    // Algorithms 1 to 3 each make group 0 active.
    for (int a : {1, 2, 3}) {
        SetReverbAlgorithm(a);
        EXPECT_EQ(GetReverbAlgorithm(), a);
        EXPECT_TRUE(IsEffectGroupActive(EFFECT_GROUP_REVERB));
    }
    SetReverbAlgorithm(4);    // ignored
    SetReverbAlgorithm(-1);
    // Out-of-range values keep the last valid algorithm, 3.
    EXPECT_EQ(GetReverbAlgorithm(), 3);
    SetReverbAlgorithm(0);
    // Algorithm 0 makes reverb inactive even though its flag is still true.
    EXPECT_FALSE(IsEffectGroupActive(EFFECT_GROUP_REVERB));
    SetEffectGroupEnabled(8, true);   // ignored
    EXPECT_FALSE(IsEffectGroupActive(8));
    EXPECT_FALSE(IsEffectGroupActive(-1));
}

TEST_F(EffectsState, SavedFormats)
{
    SetEffectParam(EFFECT_DX8_HF_RATIO, 0.1234f);
    SetEffectParam(EFFECT_I3DL2_DECAY, 1.49f);
    SetEffectParam(EFFECT_COMP_ATTACK, 0.01f);
    SetEffectParam(EFFECT_3D_ROTATION, -175.0f);
    SaveEffectParamsToSettings();
    // The HF ratio is written with three decimals, so 0.1234 becomes "0.123"; the other keys shown
    // use two.
    EXPECT_EQ(ReadKey("DX8ReverbHFRatio"), WString(u"0.123"));
    EXPECT_EQ(ReadKey("I3DL2DecayTime"), WString(u"1.49"));
    EXPECT_EQ(ReadKey("CompAttack"), WString(u"0.01"));
    EXPECT_EQ(ReadKey("SpatialRotation"), WString(u"-175.00"));
    EXPECT_EQ(ReadKey("I3DL2Room"), WString(u"-1000.00"));
    EXPECT_EQ(ReadKey("ReverbMix"), WString(u"30.00"));
    EXPECT_EQ(ReadKey("SpatialZ"), WString(u"0.00"));
    // Formats the same text without writing the file.
    EXPECT_EQ(FormatEffectParamSetting(EFFECT_DX8_REVERB_TIME), WString(u"1000.00"));

    // Every key of ids 4 to 37 is written; the stream effects are not.
    for (const EffectParamInfo& row : g_effectParamTable)
        if (row.settingsKey) { EXPECT_NE(ReadKey(row.settingsKey), WString(u"<missing>")) << row.settingsKey; }
    WCHAR buf[16];
    // A return of 0 means nothing was copied besides the empty default, so no Volume key was
    // written.
    EXPECT_EQ(GetPrivateProfileStringW(TEXT("DSPParams"), TEXT("Volume"), TEXT(""), buf, 16, iniPath.c_str()), 0u);
}

TEST_F(EffectsState, LoadedValues)
{
    struct Case { const char* key; const char* text; int id; float value; } cases[] = {
        {"EchoFeedback", "150", 15, 90.0f},       // clamped
        {"EchoDelay", "", 14, 300.0f},            // empty: the default
        {"EchoMix", "  55.5 percent", 16, 55.5f}, // blanks skipped, trailing text ignored
        {"ReverbMix", "inf", 4, 0.0f},            // not finite: no number, 0
        {"ReverbRoom", "nan", 5, 0.0f},
        {"ReverbDamp", "1e50", 6, 0.0f},          // beyond a float
        {"DX8ReverbHFRatio", "0.123", 8, 0.123f},
        {"I3DL2Room", "-1500.7", 10, -1500.7f},
        {"CompRatio", "abc", 22, 1.0f},           // no number: 0, held to the range (1 .. 20)
        {"SpatialRotation", "-180", 32, -180.0f},
        {"CenterCancel", "-100", 27, -100.0f},
    };
    SetEffectParam(EFFECT_ECHO_DELAY, 1000.0f);   // an empty key gives the default, not this
    // Keys are written straight into the file, bypassing SaveEffectParamsToSettings.
    for (const Case& c : cases) WriteKey(c.key, c.text);
    LoadEffectParamsFromSettings();
    // FLOAT_EQ allows a few ULPs for parsed values such as -1500.7 and 55.5.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(GetEffectParamValue(c.id), c.value) << c.key << "=" << c.text;
    // A key that is missing entirely gives the default too.
    EXPECT_EQ(GetEffectParamValue(EFFECT_3D_WIDTH), 45.0f);
    // -inf gives 0, as inf does, and empty text gives the default.
    EXPECT_EQ(ParseEffectParamSetting(EFFECT_ECHO_MIX, u"-inf"), 0.0f);
    EXPECT_EQ(ParseEffectParamSetting(EFFECT_ECHO_MIX, u""), 30.0f);
}

TEST_F(EffectsState, SaveThenLoadRoundTrips)
{
    for (const EffectParamInfo& row : g_effectParamTable)
        if (row.id > 3) SetEffectParam(row.id, row.min + (row.max - row.min) * 0.25f);
    std::vector<float> saved;
    for (int id = 0; id < kEffectParamCount; ++id) saved.push_back(GetEffectParamValue(id));
    SaveEffectParamsToSettings();
    // Resetting to the defaults first means the loaded values must come from the file.
    InitEffectDefaults();
    LoadEffectParamsFromSettings();
    for (int id = 4; id < kEffectParamCount; ++id) {
        // Three decimals for the HF ratio round by at most 0.0005; two decimals elsewhere round by
        // at most 0.005.
        float tolerance = id == EFFECT_DX8_HF_RATIO ? 0.0005f : 0.005f;
        EXPECT_NEAR(GetEffectParamValue(id), saved[id], tolerance) << g_effectParamTable[id].name;
    }
}
