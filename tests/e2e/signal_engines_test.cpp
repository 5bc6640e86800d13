// The signal engines heard through the program: the Speedy and Signalsmith tempo
// processors chosen by TempoAlgorithm, Signalsmith's 16th-note hats, Speedy's nonlinear
// mode keeping a sentence's length, a 5.1 file mixed down with each processor, and the
// 3D effect in both modes, with the "3D Audio Error" box when lib\phonon.dll is missing
// while the item still plays, and phonon.dll builds that fault at warm-up, fault while
// playing or give samples that are not numbers: reported, the effect off, the item
// still heard.
#include "tests/stretch_measures.h"   // before windows.h, whose min and max break <complex>
#include "gtest_win.h"
#include "e2e/support/session.h"
#include "e2e/support/unix_locale.h"
#include "tests/native_process.h"

using namespace e2e;
using heard::kRate;

namespace {
const Keystroke kSpatialKey{VK_OEM_PLUS, true, false, 251};

// The first and one past the last frame of sound of the device's file.
std::pair<size_t, size_t> SoundSpan(const wav::Audio& a)
{
    size_t first = a.Frames(), last = 0;
    for (size_t i = 0; i < a.Frames(); ++i)
        if (std::fabs(a.left[i]) > 0.02f) {
            first = (std::min)(first, i);
            last = i + 1;
        }
    return {first, last};
}

// A tone in the left channel only, 16-bit stereo.
WString WriteLeftTone(const PlaybackSession& s, double seconds)
{
    WString tone = s.copy.Path("left.wav");
    std::vector<int16_t> pcm;
    for (int i = 0; i < int(44100 * seconds); ++i) {
        pcm.push_back(static_cast<int16_t>(12000 * std::sin(2 * M_PI * 500 * i / 44100.0)));
        pcm.push_back(0);
    }
    return wav::WritePcm16(tone, 44100, 2, pcm) ? tone : WString();
}

// Started with this, the program loads lib\\phonon.dll from its path rather than our
// own build on WINEDLLPATH.
std::string NativePhonon()
{
    const char* overrides = getenv("WINEDLLOVERRIDES");
    return (overrides ? std::string(overrides) + ";" : "") + "phonon=n";
}

// Starts the program on `tone` with 3D on and the copy's lib\\phonon.dll replaced by
// the build that fails in `way` (warmup, later, nan).
void StartWithFaultyPhonon(PlaybackSession& s, const char* way, const WString& tone, const char* speed)
{
    WString faulty = BuildDirectory() + u"\\tests\\faulty_phonon\\" + W(way) + u"\\phonon.dll";
    EXPECT_TRUE(CopyFileW(faulty.c_str(), s.copy.Path("lib\\phonon.dll").c_str(), FALSE)) << way;
    s.copy.WriteIni("DSPEffects", "SpatialAudio", "1");
    UnixVariable native("WINEDLLOVERRIDES", NativePhonon());
    s.Start({tone}, speed);
}

// What the program says when the 3D DSP faults.
std::string FaultText(int step, int marker, const char* code)
{
    return "3D Audio crashed at step " + std::to_string(step) + " dot " + std::to_string(marker) + " with exception " +
           code + ". 120 is fill, 130 is deinterleave, 150 is surround, 160 is binaural, 170 is done.";
}

// The whole text in the transcript, spoken cutting off current speech.
bool SaidInterrupting(const PlaybackSession& s, const std::string& text)
{
    return WaitUntil(10000, [&] { return ReadFileBytes(s.speech).find("SPEAK\t1\t" + text + "\n") != std::string::npos; });
}

// Waits (at most `ms`) until the device has played sound and a second of silence after
// it; `a` is what it wrote.
bool HeardToTheEnd(const PlaybackSession& s, DWORD ms, wav::Audio& a)
{
    return WaitUntil(ms, [&] {
        a = wav::Read(s.wav);
        auto span = SoundSpan(a);
        return span.second > span.first && a.Frames() > span.second + kRate;
    });
}

// A mono signal as 16-bit stereo samples, the same on both sides.
std::vector<int16_t> StereoPcm(const measures::Mono& x)
{
    std::vector<int16_t> pcm;
    for (float v : x) pcm.push_back(int16_t(std::lround(v * 32767))), pcm.push_back(int16_t(std::lround(v * 32767)));
    return pcm;
}

double RightRms(const WString& wavPath, size_t from, size_t to)
{
    wav::Audio right = wav::Read(wavPath);
    right.left = right.right;   // the measures read the first channel
    return wav::Rms(right, from, to);
}
} // namespace

// A 3 s tone at tempo +100 %: 1.5 s heard, at its own pitch, with each processor.
TEST(SignalEngines, TempoProcessorsHeardThroughTheProgram)
{
    for (const char* algorithm : {"1", "2"}) {
        PlaybackSession s(std::string("tempo") + algorithm);
        DeleteLog();
        s.copy.WriteIni("Advanced", "TempoAlgorithm", algorithm);
        s.copy.WriteIni("Effects", "Tempo", "1");
        s.copy.WriteIni("Playback", "Tempo", "100");
        s.copy.WriteIni("Speedy", "NonlinearSpeedup", "0");
        WString tone = s.copy.Path("tone.wav");
        ASSERT_TRUE(heard::WriteSweep(tone, 3, 440, 0));
        s.Start({tone}, "4");
        ASSERT_NE(s.Window(), nullptr) << s.State();
        wav::Audio a;
        ASSERT_TRUE(HeardToTheEnd(s, 30000, a)) << algorithm;
        auto span = SoundSpan(a);
        EXPECT_NEAR((span.second - span.first) / double(kRate), 1.5, 0.1) << "TempoAlgorithm " << algorithm;
        size_t mid = (span.first + span.second) / 2;
        EXPECT_NEAR(heard::Frequency(a, mid - 4410, 8820), 440, 6) << "TempoAlgorithm " << algorithm;
        // The processor asked for is the one heard: a fall-back to SoundTouch (which
        // would sound the same here) leaves the setting as it was and says so in the log.
        EXPECT_EQ(TempoFallBack(), "") << "TempoAlgorithm " << algorithm;
    }
}

// A chord of sawtooths through the Signalsmith processor at -5 semitones and tempo
// -50 %: heard twice as long, every partial of the three notes in tune with nothing
// between them, at the level it went in.
TEST(SignalEngines, SignalsmithKeepsAChordInTuneAndAtItsLevelPitchedDownAndSlowed)
{
    PlaybackSession s("signalsmith_chord");
    DeleteLog();
    s.copy.WriteIni("Advanced", "TempoAlgorithm", "2");
    s.copy.WriteIni("Effects", "Tempo", "1");
    s.copy.WriteIni("Playback", "Tempo", "-50");
    s.copy.WriteIni("Effects", "Pitch", "1");
    s.copy.WriteIni("Playback", "Pitch", "-5");
    const std::vector<double> notes = {220, 275, 330};
    const measures::Mono chord = measures::Saws(notes, 3.0);
    WString file = s.copy.Path("chord.wav");
    ASSERT_TRUE(wav::WritePcm16(file, 44100, 2, StereoPcm(chord)));
    s.Start({file}, "4");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    wav::Audio a;
    ASSERT_TRUE(HeardToTheEnd(s, 40000, a));
    auto span = SoundSpan(a);
    EXPECT_NEAR((span.second - span.first) / double(kRate), 6.0, 0.02);
    std::vector<double> partials;
    for (double f0 : notes)
        for (int h = 1; h * f0 < 5000; ++h) partials.push_back(h * f0 * std::pow(2.0, -5 / 12.0));
    measures::Tuning t = measures::MeasureTuning(a.left, partials);
    EXPECT_LT(t.cents, 2.0);
    EXPECT_LT(t.offDb, -40.0);
    EXPECT_NEAR(measures::LevelDb(chord, a.left, 2.0), 0.0, 0.5);
    // SoundTouch in its place misses the measures above by little (its partials' spread
    // about 2 dB over the bound): the log says which processor played.
    EXPECT_EQ(TempoFallBack(), "");
    EXPECT_EQ(s.copy.ReadIni("Advanced", "TempoAlgorithm"), "2") << "the setting is kept";
}

// 16th-note hats (every 125 ms) through the Signalsmith processor at twice and at half
// the speed: every hit heard once, at its stretched place, without a dip after it.
TEST(SignalEngines, SignalsmithHearsEachHatOnceAtItsPlace)
{
    const measures::Rhythm hats = measures::Hats16();
    for (const char* tempo : {"100", "-50"}) {
        PlaybackSession s(std::string("signalsmith_hats") + tempo);
        s.copy.WriteIni("Advanced", "TempoAlgorithm", "2");
        s.copy.WriteIni("Effects", "Tempo", "1");
        s.copy.WriteIni("Playback", "Tempo", tempo);
        WString file = s.copy.Path("hats.wav");
        ASSERT_TRUE(wav::WritePcm16(file, 44100, 2, StereoPcm(hats.x)));
        s.Start({file}, "4");
        ASSERT_NE(s.Window(), nullptr) << s.State();
        wav::Audio a;
        ASSERT_TRUE(HeardToTheEnd(s, 40000, a)) << "tempo " << tempo;
        const double ratio = 100.0 / (100.0 + std::atof(tempo));
        measures::RhythmFigures f = measures::MeasureRhythm(hats, a.left, ratio);
        EXPECT_EQ(f.heard, f.expected) << "tempo " << tempo;
        EXPECT_EQ(f.doubled, 0) << "tempo " << tempo;
        EXPECT_LE(f.worstMs, 5.0) << "tempo " << tempo << ": the worst hit's time against its place";
        EXPECT_LE(f.worstDropDb, 6.0) << "tempo " << tempo << ": the level just after a hit";
        EXPECT_EQ(TempoFallBack(), "") << "tempo " << tempo;
    }
}

// Speech through the Speedy processor in its nonlinear mode (pauses shortened more
// than words): over a sentence the length is still the tempo's, and the pitch alone
// leaves it as it was.
TEST(SignalEngines, SpeedyNonlinearSentenceLastsWhatTheTempoSays)
{
    struct Case { const char* tempo; const char* pitch; double ratio, tolerance; } cases[] = {
        {"-50", "0", 2.0, 0.02}, {"0", "-5", 1.0, 0.01}};
    for (const Case& c : cases) {
        PlaybackSession s(std::string("speedy_sentence") + c.tempo + c.pitch);
        s.copy.WriteIni("Advanced", "TempoAlgorithm", "1");
        s.copy.WriteIni("Speedy", "NonlinearSpeedup", "1");
        s.copy.WriteIni("Effects", "Tempo", "1");
        s.copy.WriteIni("Playback", "Tempo", c.tempo);
        s.copy.WriteIni("Effects", "Pitch", "1");
        s.copy.WriteIni("Playback", "Pitch", c.pitch);
        WString raw = s.copy.Path("raw.wav"), speech = s.copy.Path("speech.wav");
        ASSERT_EQ(RunNative({"espeak-ng", "-v", "en", "-s", "150", "-w", UnixPath(raw),
                             "The quick brown fox jumps over the lazy dog. After a short pause, the speaker "
                             "goes on with a second sentence, slower and calmer than the first one."}), 0);
        ASSERT_EQ(RunNative({"sox", UnixPath(raw), "-r", "44100", "-c", "1", "-b", "16", UnixPath(speech)}), 0);
        auto in = SoundSpan(wav::Read(speech));
        ASSERT_GT(in.second, in.first + 5 * kRate) << "espeak-ng gave no sentence";
        s.Start({speech}, "4");
        ASSERT_NE(s.Window(), nullptr) << s.State();
        wav::Audio a;
        ASSERT_TRUE(HeardToTheEnd(s, 60000, a)) << "tempo " << c.tempo << ", pitch " << c.pitch;
        auto out = SoundSpan(a);
        double asked = (in.second - in.first) * c.ratio / kRate, heard = (out.second - out.first) / double(kRate);
        EXPECT_NEAR(heard / asked, 1.0, c.tolerance)
            << "tempo " << c.tempo << ", pitch " << c.pitch << ": " << heard << " s heard, " << asked << " s asked";
        EXPECT_EQ(TempoFallBack(), "") << "tempo " << c.tempo << ", pitch " << c.pitch;
    }
}

// A 5.1 file (front left, front right, centre, low frequencies, surround left,
// surround right): one second with a tone in the centre only, then one in the left
// surround only. Whatever processor plays it, the centre is heard in both channels
// and the surround on its side, each 3 dB down.
TEST(SignalEngines, SixChannelFileMixedDownWithEveryProcessor)
{
    const double amplitude = 0.5, mixed = amplitude * std::sqrt(0.5) / std::sqrt(2.0);   // RMS of each side
    for (const char* algorithm : {"0", "1", "2"}) {
        PlaybackSession s(std::string("surround") + algorithm);
        s.copy.WriteIni("Advanced", "TempoAlgorithm", algorithm);
        std::vector<int16_t> pcm;
        for (int i = 0; i < 44100 * 2; ++i) {
            int16_t v = static_cast<int16_t>(std::lround(amplitude * 32767 * std::sin(2 * M_PI * 600 * i / 44100.0)));
            int carrier = i < 44100 ? 2 : 4;
            for (int c = 0; c < 6; ++c) pcm.push_back(c == carrier ? v : 0);
        }
        WString file = s.copy.Path("surround.wav");
        ASSERT_TRUE(wav::WritePcm16(file, 44100, 6, pcm));
        s.Start({file}, "4");
        ASSERT_NE(s.Window(), nullptr) << s.State();
        wav::Audio a;
        ASSERT_TRUE(HeardToTheEnd(s, 30000, a)) << "TempoAlgorithm " << algorithm << ": nothing heard in the left channel";
        size_t first = SoundSpan(a).first;
        wav::Audio right = a;
        right.left = a.right;
        struct Stretch { const char* what; size_t from; double left, right; } stretches[] = {
            {"centre", first + 4410, mixed, mixed}, {"left surround", first + kRate + 4410, mixed, 0}};
        for (const Stretch& st : stretches) {
            double l = wav::Rms(a, st.from, st.from + kRate * 8 / 10), r = wav::Rms(right, st.from, st.from + kRate * 8 / 10);
            EXPECT_NEAR(l, st.left, st.left * 0.12 + 0.005) << "TempoAlgorithm " << algorithm << ", " << st.what << ", left";
            EXPECT_NEAR(r, st.right, st.right * 0.12 + 0.005) << "TempoAlgorithm " << algorithm << ", " << st.what << ", right";
        }
        EXPECT_EQ(TempoFallBack(), "") << "TempoAlgorithm " << algorithm;
    }
}

// A tone in the left channel only: with 3D on, both ears hear it, in either mode.
TEST(SignalEngines, SpatialAudioHeardInBothModes)
{
    for (const char* mode : {"0", "1"}) {
        PlaybackSession s(std::string("spatial") + mode);
        s.copy.WriteIni("DSPEffects", "SpatialAudio", "1");
        s.copy.WriteIni("DSPParams", "SpatialMode", mode);
        WString tone = s.copy.Path("left.wav");
        std::vector<int16_t> pcm;
        for (int i = 0; i < 44100 * 2; ++i) {
            pcm.push_back(static_cast<int16_t>(12000 * std::sin(2 * M_PI * 500 * i / 44100.0)));
            pcm.push_back(0);
        }
        ASSERT_TRUE(wav::WritePcm16(tone, 44100, 2, pcm));
        s.Start({tone}, "4");
        ASSERT_NE(s.Window(), nullptr) << s.State();
        ASSERT_TRUE(s.HeardMoreThan(1.2, 30000)) << mode;
        EXPECT_TRUE(DismissDialogs(s.app->pid).empty()) << "no error box";
        wav::Audio left = wav::Read(s.wav);
        std::vector<float> rightSamples = left.right;
        auto span = SoundSpan(left);
        ASSERT_GT(span.second, span.first + 20000) << mode;
        ASSERT_GE(rightSamples.size(), span.first + 20000);
        wav::Audio right;
        right.rate = 44100;
        right.left = rightSamples;
        double rightLevel = wav::Rms(right, span.first + 4000, span.first + 20000);
 EXPECT_GT(rightLevel, 0.02) << "mode " << mode << ": the right ear hears the left source";
    }
}

TEST(SignalEngines, MissingPhononGivesTheErrorAndTheItemPlays)
{
    PlaybackSession s("nophonon");
    ASSERT_TRUE(DeleteFileW(s.copy.Path("lib\\phonon.dll").c_str()));
    s.copy.WriteIni("DSPEffects", "SpatialAudio", "1");
    WString tone = s.copy.Path("tone.wav");
    ASSERT_TRUE(heard::WriteSweep(tone, 4, 440, 0));
    s.Start({tone}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    std::vector<std::string> boxes = WaitAndDismissDialog(s.app->pid, 10000);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, boxes[0].find('|')), "3D Audio Error");
    EXPECT_NE(boxes[0].find("Failed to load phonon.dll from lib\\ folder. Make sure phonon.dll is in the lib subfolder "
                            "next to Quorvelline.exe."),
              std::string::npos)
        << boxes[0];
    EXPECT_TRUE(s.HeardMoreThan(2.0, 30000)) << "the item plays without the effect";
}

// A fault in the first apply: the warm-up's text in the error box, 3D switched off
// (and saved so), the item heard, the program still running.
TEST(SignalEngines, PhononFaultAtWarmUpGivesTheErrorAndTurns3DOff)
{
    PlaybackSession s("phononwarmup");
    WString tone = s.copy.Path("tone.wav");
    ASSERT_TRUE(heard::WriteSweep(tone, 4, 440, 0));
    StartWithFaultyPhonon(s, "warmup", tone, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    std::vector<std::string> boxes = WaitAndDismissDialog(s.app->pid, 10000);
    ASSERT_EQ(boxes.size(), 1u) << s.State();
    EXPECT_EQ(boxes[0].substr(0, boxes[0].find('|')), "3D Audio Error");
    EXPECT_NE(boxes[0].find("Steam Audio crashed with an access violation (0xC0000005) during processing. phonon.dll may "
                            "be incompatible with this system."),
              std::string::npos)
        << boxes[0];
    EXPECT_TRUE(s.HeardMoreThan(2.0, 30000)) << "the item plays without the effect";
    Close(s.Window());
    EXPECT_EQ(WaitForExit(*s.app), 0) << "the program ends normally";
    EXPECT_EQ(s.copy.ReadIni("DSPEffects", "SpatialAudio"), "0") << "the next start does not warm it up again";
}

// One fault in apply 1000, while playing: said with the real step, the sound goes on
// dry, and 3D switched on again attaches and is heard again.
TEST(SignalEngines, PhononFaultWhilePlayingIsSaidAnd3DCanBeAttachedAgain)
{
    PlaybackSession s("phononlater");
    WString tone = WriteLeftTone(s, 20);
    ASSERT_FALSE(tone.empty());
    StartWithFaultyPhonon(s, "later", tone, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    const std::string fault = FaultText(8, 160, "0xC0000005");
    ASSERT_TRUE(SaidInterrupting(s, fault)) << ReadFileBytes(s.speech);
    EXPECT_TRUE(DismissDialogs(s.app->pid).empty()) << "no box for a fault while playing";
    size_t atFault = wav::Read(s.wav).Frames();
    ASSERT_TRUE(WaitUntil(10000, [&] { return wav::Read(s.wav).Frames() > atFault + 44100; })) << "the sound goes on";
    EXPECT_LT(RightRms(s.wav, atFault + 11025, atFault + 44100), 0.005) << "dry: the left-only tone stays left";
    EXPECT_GT(wav::Rms(wav::Read(s.wav), atFault + 11025, atFault + 44100), 0.05);
    s.Key(kSpatialKey);
    EXPECT_EQ(s.LastSaid("3D Audio enabled"), "3D Audio enabled");
    size_t atKey = wav::Read(s.wav).Frames();
    ASSERT_TRUE(WaitUntil(10000, [&] { return wav::Read(s.wav).Frames() > atKey + 44100; }));
    EXPECT_GT(RightRms(s.wav, atKey + 22050, atKey + 44100), 0.02) << "attached again: the right ear hears the source";
}

// Samples that are not numbers from apply 1000 on: never reach the device, and the
// effect ends as for a fault, at the step that found them.
TEST(SignalEngines, PhononNonFiniteSamplesNeverReachTheDevice)
{
    PlaybackSession s("phononnan");
    WString tone = WriteLeftTone(s, 8);
    ASSERT_FALSE(tone.empty());
    StartWithFaultyPhonon(s, "nan", tone, "4");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    const std::string fault = FaultText(9, 200, "0xC0000090");
    EXPECT_TRUE(SaidInterrupting(s, fault)) << ReadFileBytes(s.speech);
    ASSERT_TRUE(s.HeardMoreThan(6.0, 30000)) << "the item plays on";
    wav::Audio a = wav::Read(s.wav);
    const std::vector<float>& right = a.right;
    size_t bad = 0;
    for (float v : a.left) bad += !std::isfinite(v);
    for (float v : right) bad += !std::isfinite(v);
    EXPECT_EQ(bad, 0u);
}
