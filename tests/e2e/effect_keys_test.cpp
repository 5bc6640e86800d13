// The effect keys pressed in the real program: from a known state each key gives
// its spoken line, and the values it leaves are the ones the settings file holds
// at exit; on a live stream tempo and rate are refused.
#include "gtest_win.h"
#include "e2e/support/session.h"
#include "e2e/support/stream_server.h"
#include "native_process.h"
#include <map>

using namespace e2e;

namespace {

const Keystroke kPrev{VK_OEM_4, false, false, 230}, kNext{VK_OEM_6, false, false, 231};
const Keystroke kUp{VK_UP, false, false, 232}, kDown{VK_DOWN, false, false, 233};
const Keystroke kReset{VK_BACK, false, false, 234}, kMin{VK_HOME, true, false, 235}, kMax{VK_END, true, false, 236};
const Keystroke kVolumeFx{'1', true, false, 240}, kPitchFx{'2', true, false, 241};
const Keystroke kTempoFx{'3', true, false, 242}, kRateFx{'4', true, false, 243};
const Keystroke kReverb{'5', true, false, 244}, kEcho{'6', true, false, 245}, kEq{'7', true, false, 246};
const Keystroke kComp{'8', true, false, 247}, kWidth{'9', true, false, 248}, kCenter{'0', true, false, 249};
const Keystroke kConv{VK_OEM_MINUS, true, false, 252}, kSpatial{VK_OEM_PLUS, true, false, 251};

// One key and what it says; null: it says nothing.
struct Step {
    Keystroke key;
    const char* said;
};

// A setting as the file holds it at exit.
struct Saved {
    const char* section;
    const char* key;
    const char* value;
};

Texts WithoutTitles(const Texts& texts)
{
    Texts out;
    for (const std::string& t : texts)
        if (t != "First title" && t != "Second title") out.push_back(t);
    return out;
}

void RunSteps(PlaybackSession& s, const std::vector<Step>& steps)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        Texts got = WithoutTitles(s.Press(step.key, step.said ? 1 : 0));
        Texts want = step.said ? Texts{step.said} : Texts{};
        EXPECT_EQ(got, want) << "step " << i << " (command " << step.key.command << ")";
    }
}

void ExpectSavedAtExit(PlaybackSession& s, const std::vector<Saved>& saved)
{
    EXPECT_TRUE(DismissDialogs(s.app->pid).empty());
    Close(s.Window());
    EXPECT_EQ(WaitForExit(*s.app), 0);
    s.app.reset();
    for (const Saved& v : saved) EXPECT_EQ(s.copy.ReadIni(v.section, v.key), v.value) << v.section << "/" << v.key;
}

}  // namespace

// Volume, pitch, tempo and rate: both ends of each range without wrapping, reset,
// the [ and ] keys stopping at the ends of the list, and the stream-effect switches.
TEST(EffectKeys, StreamEffectsStepStopAtTheirEndsAndSwitch)
{
    PlaybackSession s("stream");
    s.Start({}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    RunSteps(s, {
        // Only volume in reach: both keys keep it and say it again.
        {kPrev, "Volume 100%"}, {kNext, "Volume 100%"},
        {kMin, "Volume 0%"}, {kDown, "Volume 0%"}, {kUp, "Volume 2%"}, {kMax, "Volume 100%"},
        {kUp, "Volume 100%"}, {kDown, "Volume 98%"},
        {kPitchFx, "Pitch enabled"}, {kNext, "Pitch +0 semitones"}, {kUp, "Pitch +1 semitones"},
        {kMax, "Pitch +12 semitones"}, {kUp, "Pitch +12 semitones"}, {kMin, "Pitch -12 semitones"},
        {kDown, "Pitch -12 semitones"}, {kReset, "Pitch +0 semitones"}, {kDown, "Pitch -1 semitones"},
        {kTempoFx, "Tempo enabled"}, {kNext, "Tempo 0%"}, {kMax, "Tempo 200%"}, {kUp, "Tempo 200%"},
        {kMin, "Tempo -75%"}, {kDown, "Tempo -75%"}, {kUp, "Tempo -70%"},
        {kRateFx, "Rate enabled"}, {kNext, "Rate 1.00x"}, {kMin, "Rate 0.25x"}, {kDown, "Rate 0.25x"},
        {kMax, "Rate 4.00x"}, {kUp, "Rate 4.00x"}, {kReset, "Rate 1.00x"}, {kUp, "Rate 1.01x"},
        // ] at the end and [ at the start do not wrap.
        {kNext, "Rate 1.01x"}, {kPrev, "Tempo -70%"}, {kPrev, "Pitch -1 semitones"}, {kPrev, "Volume 98%"},
        {kPrev, "Volume 98%"},
        // A switched-off effect stays current until a step moves to the first in reach.
        {kNext, "Pitch -1 semitones"}, {kPitchFx, "Pitch disabled"}, {kUp, "Volume 100%"},
        {kVolumeFx, "Volume disabled"}, {kDown, "Tempo -75%"}, {kVolumeFx, "Volume enabled"},
    });
    ExpectSavedAtExit(s, {
        {"Playback", "Volume", "100"}, {"Playback", "Pitch", "-1.0"}, {"Playback", "Tempo", "-75.0"},
        {"Playback", "Rate", "1.01"}, {"Effects", "Volume", "1"}, {"Effects", "Pitch", "0"},
        {"Effects", "Tempo", "1"}, {"Effects", "Rate", "1"},
    });
}

// The reverb algorithm cycle, each algorithm's own parameters, and the rate in
// semitone steps.
TEST(EffectKeys, ReverbCyclesItsAlgorithmsAndRateStepsBySemitones)
{
    PlaybackSession s("reverb");
    s.copy.WriteIni("Effects", "Volume", "0");
    s.copy.WriteIni("Effects", "Rate", "1");
    s.copy.WriteIni("Effects", "RateStepMode", "1");
    s.Start({}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    RunSteps(s, {
        // Volume is out of reach, so the first step moves to the rate.
        {kUp, "Rate 1.06x"}, {kUp, "Rate 1.12x"}, {kMax, "Rate 4.00x"}, {kUp, "Rate 4.00x"}, {kDown, "Rate 3.78x"},
        {kReverb, "Reverb: Freeverb"}, {kNext, "Reverb Mix 30%"}, {kMax, "Reverb Mix 100%"},
        {kNext, "Reverb Room 50%"}, {kMin, "Reverb Room 0%"}, {kNext, "Reverb Damp 50%"}, {kUp, "Reverb Damp 55%"},
        // The current parameter left with its algorithm: ] starts at the list's head.
        {kReverb, "Reverb: DX8 Reverb"}, {kNext, "Rate 3.78x"}, {kNext, "DX8 Reverb Time 1000ms"},
        {kMax, "DX8 Reverb Time 3000ms"}, {kUp, "DX8 Reverb Time 3000ms"}, {kNext, "DX8 HF Ratio 0"},
        {kUp, "DX8 HF Ratio 1"}, {kNext, "DX8 Reverb Mix -10dB"}, {kMin, "DX8 Reverb Mix -96dB"},
        {kDown, "DX8 Reverb Mix -96dB"},
        {kReverb, "Reverb: I3DL2 Reverb"}, {kDown, "Rate 3.56x"}, {kNext, "I3DL2 Room -1000mB"},
        {kMin, "I3DL2 Room -10000mB"}, {kNext, "I3DL2 Decay 1s"}, {kUp, "I3DL2 Decay 2s"},
        {kNext, "I3DL2 Diffusion 100%"}, {kDown, "I3DL2 Diffusion 95%"}, {kNext, "I3DL2 Density 100%"},
        {kUp, "I3DL2 Density 100%"}, {kNext, "I3DL2 Density 100%"},
        {kReverb, "Reverb: Off"}, {kNext, "Rate 3.56x"}, {kNext, "Rate 3.56x"}, {kReverb, "Reverb: Freeverb"},
    });
    ExpectSavedAtExit(s, {
        {"Playback", "Rate", "3.56"}, {"Effects", "ReverbAlgorithm", "1"}, {"DSPParams", "ReverbMix", "100.00"},
        {"DSPParams", "ReverbRoom", "0.00"}, {"DSPParams", "ReverbDamp", "55.00"},
        {"DSPParams", "DX8ReverbTime", "3000.00"}, {"DSPParams", "DX8ReverbHFRatio", "0.600"},
        {"DSPParams", "DX8ReverbMix", "-96.00"}, {"DSPParams", "I3DL2Room", "-10000.00"},
        {"DSPParams", "I3DL2DecayTime", "1.99"}, {"DSPParams", "I3DL2Diffusion", "95.00"},
        {"DSPParams", "I3DL2Density", "100.00"},
    });
}

// Groups 1 to 7 switched on one after another: each one's parameters come next in
// the list; the 3D rotation wraps and the 3D mode and rear speaker cycle.
TEST(EffectKeys, EffectGroupsSwitchAndTheirParametersStep)
{
    PlaybackSession s("groups");
    s.copy.WriteIni("Effects", "Volume", "0");
    s.Start({}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    RunSteps(s, {
        // Nothing in reach: [ says so, the others say nothing.
        {kPrev, "No parameters available"}, {kUp, nullptr}, {kReset, nullptr}, {kMax, nullptr},
        {kEcho, "Echo enabled"}, {kNext, "Echo Delay 300ms"}, {kMin, "Echo Delay 10ms"},
        {kNext, "Echo Feedback 40%"}, {kMax, "Echo Feedback 90%"}, {kNext, "Echo Mix 30%"}, {kReset, "Echo Mix 30%"},
        {kEq, "EQ enabled"}, {kNext, "EQ Preamp 0dB"}, {kUp, "EQ Preamp 0dB"}, {kNext, "EQ Bass +0dB"},
        {kMin, "EQ Bass -15dB"}, {kNext, "EQ Mid +0dB"}, {kUp, "EQ Mid +1dB"}, {kNext, "EQ Treble +0dB"},
        {kMax, "EQ Treble +15dB"},
        {kComp, "Compressor enabled"}, {kNext, "Comp Threshold -20dB"}, {kUp, "Comp Threshold -17dB"},
        {kNext, "Comp Ratio 4:1"}, {kMax, "Comp Ratio 20:1"}, {kNext, "Comp Attack 20ms"}, {kMin, "Comp Attack 0ms"},
        {kNext, "Comp Release 200ms"}, {kDown, "Comp Release 150ms"}, {kNext, "Comp Gain 0dB"},
        {kMin, "Comp Gain -20dB"},
        {kWidth, "Stereo Width enabled"}, {kNext, "Stereo Width 100%"}, {kMax, "Stereo Width 200%"},
        {kCenter, "Center Cancel enabled"}, {kNext, "Center Cancel 0%"}, {kMin, "Center Cancel -100%"},
        {kConv, "Convolution enabled"}, {kNext, "Conv Mix 50%"}, {kUp, "Conv Mix 55%"}, {kNext, "Conv Gain 0dB"},
        {kDown, "Conv Gain -1dB"},
        {kSpatial, "3D Audio enabled"}, {kNext, "3D Blend 100%"}, {kDown, "3D Blend 95%"},
        {kNext, "3D Width 45 deg"}, {kMax, "3D Width 90 deg"}, {kNext, "3D Rotation 0 deg"},
        {kMax, "3D Rotation 180 deg"}, {kUp, "3D Rotation -175 deg"}, {kDown, "3D Rotation -180 deg"},
        {kDown, "3D Rotation 175 deg"}, {kNext, "3D Mode: Binaural"}, {kUp, "3D Mode: 5.1 Surround"},
        {kUp, "3D Mode: Binaural"}, {kDown, "3D Mode: 5.1 Surround"}, {kNext, "3D Rear Speaker: On"},
        {kUp, "3D Rear Speaker: Off"}, {kNext, "3D Listener X 0"}, {kMax, "3D Listener X 50"},
        {kNext, "3D Listener Y 0"}, {kMin, "3D Listener Y -50"}, {kNext, "3D Listener Z 0"},
        {kUp, "3D Listener Z 1"}, {kNext, "3D Listener Z 1"},
        {kCenter, "Center Cancel disabled"},
    });
    ExpectSavedAtExit(s, {
        {"DSPEffects", "Echo", "1"}, {"DSPEffects", "EQ", "1"}, {"DSPEffects", "Compressor", "1"},
        {"DSPEffects", "StereoWidth", "1"}, {"DSPEffects", "CenterCancel", "0"}, {"DSPEffects", "Convolution", "1"},
        {"DSPEffects", "SpatialAudio", "1"},
        {"DSPParams", "EchoDelay", "10.00"}, {"DSPParams", "EchoFeedback", "90.00"}, {"DSPParams", "EchoMix", "30.00"},
        {"DSPParams", "EQPreamp", "0.00"}, {"DSPParams", "EQBass", "-15.00"}, {"DSPParams", "EQMid", "1.00"},
        {"DSPParams", "EQTreble", "15.00"}, {"DSPParams", "CompThreshold", "-17.00"},
        {"DSPParams", "CompRatio", "20.00"}, {"DSPParams", "CompAttack", "0.01"},
        {"DSPParams", "CompRelease", "150.00"}, {"DSPParams", "CompGain", "-20.00"},
        {"DSPParams", "StereoWidth", "200.00"}, {"DSPParams", "CenterCancel", "-100.00"},
        {"DSPParams", "ConvolutionMix", "55.00"}, {"DSPParams", "ConvolutionGain", "-1.00"},
        {"DSPParams", "SpatialBlend", "95.00"}, {"DSPParams", "SpatialWidth", "90.00"},
        {"DSPParams", "SpatialRotation", "175.00"}, {"DSPParams", "SpatialMode", "1.00"},
        {"DSPParams", "SpatialRearCenter", "0.00"}, {"DSPParams", "SpatialX", "50.00"},
        {"DSPParams", "SpatialY", "-50.00"}, {"DSPParams", "SpatialZ", "1.00"},
    });
}

// On a live stream every change of tempo and rate is refused and leaves the value;
// volume still steps.
TEST(EffectKeys, TempoAndRateAreRefusedOnALiveStream)
{
    PlaybackSession s("live");
    s.copy.WriteIni("Effects", "Tempo", "1");
    s.copy.WriteIni("Effects", "Rate", "1");
    s.copy.WriteIni("Playback", "Tempo", "10");
    s.copy.WriteIni("Playback", "Rate", "1.5");
    WString mp3 = s.copy.Path("tone.mp3");
    ASSERT_TRUE(WriteToneMp3(mp3, 30));
    StreamServer server(s.copy, mp3);
    ASSERT_TRUE(server.Running());
    s.Start({s.copy.MakeFile("radio.m3u", U8(server.Url("/live")) + "\r\n")}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    ASSERT_TRUE(s.HeardMoreThan(0.5, 20000));
    // The start said that it was connecting to the stream.
    EXPECT_EQ(WithoutTitles(s.SaidUntil(1, "Connecting")), Texts{"Connecting"});
    const char* refused = "Not available for live streams";
    RunSteps(s, {
        {kNext, "Tempo 10%"}, {kUp, refused}, {kDown, refused}, {kReset, refused}, {kMin, refused}, {kMax, refused},
        {kNext, "Rate 1.50x"}, {kUp, refused}, {kDown, refused}, {kReset, refused}, {kMin, refused}, {kMax, refused},
        {kPrev, "Tempo 10%"}, {kPrev, "Volume 100%"}, {kDown, "Volume 98%"},
    });
    ExpectSavedAtExit(s, {{"Playback", "Tempo", "10.0"}, {"Playback", "Rate", "1.50"}, {"Playback", "Volume", "98"}});
}

// One step of volume, pitch, rate and tempo, heard at the device: the level, the
// frequency, and the length of an item played at the new tempo.
TEST(EffectKeys, EachStreamEffectStepIsHeard)
{
    using heard::kRate;
    PlaybackSession s("heard");
    s.copy.WriteIni("Effects", "Pitch", "1");
    s.copy.WriteIni("Effects", "Tempo", "1");
    s.copy.WriteIni("Effects", "Rate", "1");
    WString tone = s.copy.Path("tone.wav"), shortTone = s.copy.Path("short.wav");
    ASSERT_TRUE(heard::WriteSweep(tone, 60, 440, 0));
    ASSERT_TRUE(heard::WriteSweep(shortTone, 3, 660, 0));
    s.Start({tone}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    s.Played(s.FirstHeard() + kRate / 2);
    auto measure = [&](double& level, double& hz) {
        size_t from = s.Now() + heard::kSettle;
        wav::Audio a = s.Played(from + heard::kWindow);
        level = heard::Level(a, from, heard::kWindow);
        hz = heard::Frequency(a, from, heard::kWindow);
    };
    double level0, hz0, level, hz;
    measure(level0, hz0);
    ASSERT_NEAR(hz0, 440, 2);

    EXPECT_EQ(s.Press(kDown, 1), Texts{"Volume 98%"});
    measure(level, hz);
    EXPECT_NEAR(level / level0, 0.98 * 0.98, 0.006);
    EXPECT_NEAR(hz / hz0, 1.0, 0.002);

    EXPECT_EQ(s.Press(kNext, 1), Texts{"Pitch +0 semitones"});
    EXPECT_EQ(s.Press(kUp, 1), Texts{"Pitch +1 semitones"});
    double pitched = 0;
    measure(level, pitched);
    EXPECT_NEAR(pitched / hz0, 1.0594631, 0.003);

    EXPECT_EQ(s.Press(kNext, 1), Texts{"Tempo 0%"});
    EXPECT_EQ(s.Press(kNext, 1), Texts{"Rate 1.00x"});
    EXPECT_EQ(s.Press(kUp, 1), Texts{"Rate 1.01x"});
    measure(level, hz);
    EXPECT_NEAR(hz / pitched, 1.01, 0.002);
    EXPECT_EQ(s.Press(kReset, 1), Texts{"Rate 1.00x"});

    // Tempo +5 %: a 3 s item plays for 3 / 1.05 s, at the same (shifted) pitch.
    EXPECT_EQ(s.Press(kPrev, 1), Texts{"Tempo 0%"});
    EXPECT_EQ(s.Press(kUp, 1), Texts{"Tempo 5%"});
    s.Press({'V', false, false, 202}, 0);   // Stop: silence before the short item
    size_t mark = s.Now() + heard::kSettle;
    s.Played(mark);
    ASSERT_TRUE(SendHandoff(s.Window(), 1, shortTone));
    wav::Audio a;
    ASSERT_TRUE(WaitUntil(30000, [&] {
        a = wav::Read(s.wav);
        size_t first = heard::FirstSound(a, mark);
        return first < a.Frames() && a.Frames() > heard::LastSound(a, a.Frames()) + kRate / 2 &&
               heard::LastSound(a, a.Frames()) > first;
    }));
    size_t first = heard::FirstSound(a, mark);
    EXPECT_NEAR(heard::SoundSeconds(a, first, a.Frames()), 3.0 / 1.05, 0.05);
    EXPECT_NEAR(heard::Frequency(a, first + kRate / 2, heard::kWindow), 660 * 1.0594631, 3);
}
