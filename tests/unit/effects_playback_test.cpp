// The effects follow the user from item to item: opened files get the effects that
// are on, with their values, and pitch and tempo reach the tempo processor.
#include "gtest_win.h"
#include <algorithm>
#include <cmath>
#include <string>
#include <windows.h>
#undef min
#undef max
#include "wav_files.h"
#include "base/paths.h"
#include "platform/paths.h"
#include "base/settings.h"
#include "playback/effects/effects.h"
#include "playback/effects/effects_chain.h"
#include "playback/player.h"
#include "playback/tempo/tempo_processor.h"
#include "platform/audio/core/bass.h"
#include "platform/audio/fx/bass_fx.h"
#include "platform/audio/core/bass_modules.h"

// Effects are set once in the settings and two files are opened in turn, with the chain handles
// read after each open. This shows the second stream gets a fresh chain built from the values
// current at that moment.
TEST(EffectsAcrossItems, OpeningTheNextFileKeepsTheEffects)
{
    WCHAR dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    WString base = WString(dir) + WStrPrintf("effects_items_%lu_", (unsigned long)GetCurrentProcessId());
    WString device = base + TEXT("device.wav"), first = base + TEXT("a.wav"), second = base + TEXT("b.wav");
    // The device list maps the name Test to the device file, with its path written in Unix form by
    // ToUnixPath.
    std::string devices = "Test=" + ToUnixPath(device);
    SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", devices.c_str());
    SetEnvironmentVariableA("QUORVELLINE_AUDIO_SPEED", "4");
    // The library has to be started before its modules are loaded and before any stream exists;
    // FAIL returns from the test at once.
    if (!BASS_Init(1, 44100, 0, nullptr, nullptr)) FAIL() << "the audio library did not start";
    BassInitModules();
    ASSERT_TRUE(wav::WriteTone(first, 2.0, 440, 0.5));
    ASSERT_TRUE(wav::WriteTone(second, 2.0, 660, 0.5));

    // Resetting the settings first keeps values left by other tests out of the chain built for the
    // first file.
    g_settings = AppSettings();
    InitEffectDefaults();
    SetReverbAlgorithm(REVERB_FREEVERB);
    SetEffectGroupEnabled(EFFECT_GROUP_ECHO, true);
    SetEffectGroupEnabled(EFFECT_GROUP_EQ, true);
    SetEffectGroupEnabled(EFFECT_GROUP_STEREO_WIDTH, true);
    SetEffectParam(EFFECT_ECHO_MIX, 60);

    ASSERT_TRUE(OpenAndPlayFile(first));
    EffectChainHandles one = GetEffectChainHandles();
    // The reverb and volume stages are expected even though only echo, EQ and stereo width were
    // switched on here.
    EXPECT_NE(one.reverb, 0u);
    EXPECT_NE(one.echo, 0u);
    EXPECT_NE(one.eqTreble, 0u);
    EXPECT_NE(one.stereoWidth, 0u);
    EXPECT_NE(one.volume, 0u);

    // Pitch and tempo reach the processor of the playing item.
    SetEffectParam(EFFECT_PITCH, 3);
    // These are set while the first file plays, so the values have to reach the processor that
    // already exists.
    SetEffectParam(EFFECT_TEMPO, 20);
    ASSERT_NE(GetTempoProcessor(), nullptr);
    EXPECT_FLOAT_EQ(GetTempoProcessor()->GetPitch(), 3);
    EXPECT_FLOAT_EQ(GetTempoProcessor()->GetTempo(), 20);

    // This changes between the files: the echo built for the second stream must carry 80, a wet
    // mix of 0.8, not the 60 of the first.
    SetEffectParam(EFFECT_ECHO_MIX, 80);
    ASSERT_TRUE(OpenAndPlayFile(second));
    EffectChainHandles two = GetEffectChainHandles();
    EXPECT_NE(two.reverb, 0u);
    EXPECT_NE(two.echo, 0u);
    EXPECT_NE(two.echo, one.echo);
    EXPECT_NE(two.eqPreamp, 0u);
    EXPECT_NE(two.stereoWidth, 0u);
    EXPECT_NE(two.volume, 0u);
    BASS_BFX_ECHO4 echo = {};
    EXPECT_FALSE(BASS_FXGetParameters(one.echo, &echo));   // went with the old stream
    ASSERT_TRUE(BASS_FXGetParameters(two.echo, &echo));
    EXPECT_FLOAT_EQ(echo.fWetMix, 0.8f);
    // Pitch was set only during the first item, yet the second item's processor still holds 3.
    EXPECT_FLOAT_EQ(GetTempoProcessor()->GetPitch(), 3);

    // Effects and the tempo processor go before the output stream and the library; every group is
    // switched off so later tests start with none enabled.
    RemoveAllEffects();
    DestroyTempoProcessor();
    if (g_player.outputStream) BASS_StreamFree(g_player.outputStream);
    g_player.outputStream = 0;
    g_player.sourceStream = 0;
    BASS_Free();
    for (int g = 0; g < kEffectGroupCount; ++g) SetEffectGroupEnabled(g, false);
    DeleteFileW(first.c_str());
    DeleteFileW(second.c_str());
    DeleteFileW(device.c_str());
}
