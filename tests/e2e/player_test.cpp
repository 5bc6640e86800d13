// Opening files and streams, driven with the real program and a test audio
// device: what the device's WAV holds for each format, tempo, pitch and rate
// from the settings file, the failure messages, and streams from a local server.
#include "gtest_win.h"
#include "wav_files.h"
#include "midi_fixtures.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "e2e/support/driver.h"
#include "e2e/support/session.h"
#include "e2e/support/stream_server.h"

using namespace e2e;

namespace {

const int kDeviceRate = 44100;
const char kSpeed[] = "4";   // the test device plays four times faster than real time

// The left channel of the test device's WAV.
std::vector<float> ReadDeviceWav(const WString& path) { return wav::Read(path).left; }

struct Sound {
    bool found = false;
    size_t start = 0, end = 0;   // first and last sample above the threshold
    double Seconds() const { return static_cast<double>(end - start) / kDeviceRate; }
};

Sound FindSound(const std::vector<float>& s, float threshold = 0.05f)
{
    Sound sound;
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::fabs(s[i]) > threshold) {
            if (!sound.found) sound.start = i;
            sound.found = true;
            sound.end = i;
        }
    }
    return sound;
}

// The frequency between two times (seconds after `from`), from upward zero crossings.
double FrequencyBetween(const std::vector<float>& s, size_t from, double t0, double t1)
{
    size_t a = from + static_cast<size_t>(t0 * kDeviceRate), b = from + static_cast<size_t>(t1 * kDeviceRate);
    if (b > s.size()) return 0;
    size_t first = 0, last = 0;
    int crossings = 0;
    for (size_t i = a + 1; i < b; ++i) {
        if (s[i - 1] <= 0 && s[i] > 0) {
            if (!crossings) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return (crossings - 1) * static_cast<double>(kDeviceRate) / static_cast<double>(last - first);
}

// Waits until the device's WAV holds a sound followed by half a second of silence.
std::vector<float> WaitForSound(const WString& wav, DWORD timeoutMs = 20000)
{
    std::vector<float> s;
    WaitUntil(timeoutMs, [&] {
        s = ReadDeviceWav(wav);
        Sound sound = FindSound(s);
        return sound.found && s.size() > sound.end + kDeviceRate / 2;
    });
    return s;
}

// 0.5 s of 440 Hz, then 0.5 s of 880 Hz, at half scale, made with sox.
WString MakeTwoTones(const PortableCopy& copy, const std::string& name, int rate)
{
    WString path = copy.Path(name);
    int rc = RunNative({"sox", "-n", "-r", std::to_string(rate), "-c", "2", UnixPath(path), "synth", "0.5", "sine",
                        "440", "gain", "-6", ":", "synth", "0.5", "sine", "880", "gain", "-6"});
    EXPECT_EQ(rc, 0) << name;
    return path;
}

WString MakeTone(const PortableCopy& copy, const std::string& name, double seconds, int frequency)
{
    WString path = copy.Path(name);
    EXPECT_TRUE(WriteToneMp3(path, seconds, frequency));
    return path;
}

void ExpectTwoTones(const std::vector<float>& s, const std::string& what)
{
    Sound sound = FindSound(s);
    ASSERT_TRUE(sound.found) << what;
    EXPECT_NEAR(sound.Seconds(), 1.0, 0.06) << what;
    EXPECT_NEAR(FrequencyBetween(s, sound.start, 0.05, 0.45), 440, 9) << what;
    EXPECT_NEAR(FrequencyBetween(s, sound.start, 0.55, 0.95), 880, 18) << what;
}

}  // namespace

TEST(Player, EachFormatPlaysItsSignalFromTheStartAtTheRightRate)
{
    struct Case { const char* name; int rate; } cases[] = {
        {"tones.wav", 48000}, {"tones.mp3", 44100}, {"tones.ogg", 22050}, {"tones.flac", 32000},
    };
    for (const Case& c : cases) {
        PlaybackSession player(std::string("format_") + c.name);
        WString file = MakeTwoTones(player.copy, c.name, c.rate);
        player.Reopen(file, kSpeed);
        ASSERT_NE(player.app->window, nullptr);
        ASSERT_TRUE(player.DeviceWorks()) << "the test device wrote no file";
        ExpectTwoTones(WaitForSound(player.wav), c.name);
        EXPECT_TRUE(DismissDialogs(player.app->pid).empty()) << c.name;
    }
}

TEST(Player, TempoPitchAndRateFromTheSettingsFileApply)
{
    struct Case { const char* tempo; const char* pitch; const char* rate; double seconds; double frequency; } cases[] = {
        {"100", "0", "1.0", 0.5, 440},
        {"0", "12", "1.0", 1.0, 880},
        {"-50", "-12", "1.0", 2.0, 220},
        {"0", "0", "2.0", 0.5, 880},
    };
    for (const Case& c : cases) {
        std::string what = std::string("tempo ") + c.tempo + " pitch " + c.pitch + " rate " + c.rate;
        PlaybackSession player("tempo");
        WString tone = MakeTone(player.copy, "tone.wav", 1.0, 440);
        player.Setting("Playback", "Tempo", c.tempo);
        player.Setting("Playback", "Pitch", c.pitch);
        player.Setting("Playback", "Rate", c.rate);
        player.Reopen(tone, kSpeed);
        ASSERT_TRUE(player.DeviceWorks()) << "the test device wrote no file";
        std::vector<float> s = WaitForSound(player.wav);
        Sound sound = FindSound(s);
        ASSERT_TRUE(sound.found) << what;
        EXPECT_NEAR(sound.Seconds(), c.seconds, 0.06 * c.seconds + 0.02) << what;
        EXPECT_NEAR(FrequencyBetween(s, sound.start, 0.1 * c.seconds, 0.9 * c.seconds), c.frequency,
                    0.02 * c.frequency)
            << what;
    }
}

// The effect types live in the audio library's own modules: an effect group enabled
// in the settings file must change what the device plays, not just the settings.
TEST(Player, AnEffectEnabledInTheSettingsFileIsHeard)
{
    struct Case { const char* eq; const char* preamp; double peak; } cases[] = {
        {"0", "-12", 0.5},     // the group off: the preamp is not applied
        {"1", "-12", 0.125},   // -12 dB is a quarter of the level
    };
    for (const Case& c : cases) {
        std::string what = std::string("EQ ") + c.eq + " preamp " + c.preamp;
        PlaybackSession player("effects");
        WString tone = MakeTone(player.copy, "tone.wav", 1.0, 440);
        player.Setting("DSPEffects", "EQ", c.eq);
        player.Setting("DSPParams", "EQPreamp", c.preamp);
        player.Reopen(tone, kSpeed);
        ASSERT_TRUE(player.DeviceWorks()) << "the test device wrote no file";
        std::vector<float> s = WaitForSound(player.wav);
        Sound sound = FindSound(s, 0.02f);
        ASSERT_TRUE(sound.found) << what;
        float peak = 0;
        for (size_t i = sound.start + kDeviceRate / 4; i < sound.start + 3 * kDeviceRate / 4 && i < s.size(); ++i)
            peak = (std::max)(peak, std::fabs(s[i]));
        EXPECT_NEAR(peak, c.peak, 0.1 * c.peak) << what;
    }
}

// A MIDI file with the SoundFont named in the settings file is rendered and heard:
// one A4 note held for one second at 120 beats a minute.
TEST(Player, AMidiFileIsRenderedWithTheSoundFontOfTheSettings)
{
    if (!PathExists(W(std::string("Z:") + kTestSoundFont))) GTEST_SKIP() << "no SoundFont on this machine";
    PlaybackSession player("midi");
    const unsigned char smf[] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
        'M', 'T', 'r', 'k', 0, 0, 0, 15,
        0x00, 0xC0, 19,                 // church organ: holds its level
        0x00, 0x90, 69, 100,            // A4 on
        0x81, 0x40, 0x80, 69, 0,        // off after 192 ticks (1 s)
        0x00, 0xFF, 0x2F, 0x00,
    };
    WString song = player.copy.MakeFile("note.mid", std::string(reinterpret_cast<const char*>(smf), sizeof smf));
    player.Setting("MIDI", "SoundFont", TestSoundFontSetting());
    player.Reopen(song, kSpeed);
    ASSERT_TRUE(player.DeviceWorks()) << "the test device wrote no file";
    std::vector<float> s = WaitForSound(player.wav);
    Sound sound = FindSound(s, 0.01f);
    ASSERT_TRUE(sound.found);
    EXPECT_GT(sound.Seconds(), 0.9);
    EXPECT_LT(sound.Seconds(), 1.8);
    EXPECT_TRUE(DismissDialogs(player.app->pid).empty());
}

// Each tempo engine of the settings (and an unknown one, read as SoundTouch) plays a
// 1 s tone at tempo +100 % in about half a second, without a message; the stretchers
// window their output, so the edges of what is heard may spread a little. The engine
// asked for is the one that plays, not SoundTouch in its place.
TEST(Player, EachTempoAlgorithmOfTheSettingsPlaysAtItsTempoWithoutAMessage)
{
    for (const char* algorithm : {"1", "2", "5"}) {
        PlaybackSession player(std::string("algorithm") + algorithm);
        DeleteLog();
        WString tone = MakeTone(player.copy, "tone.wav", 1.0, 440);
        player.Setting("Advanced", "TempoAlgorithm", algorithm);
        player.Setting("Playback", "Tempo", "100");
        player.Reopen(tone, kSpeed);
        ASSERT_TRUE(player.DeviceWorks()) << "the test device wrote no file";
        std::vector<float> s = WaitForSound(player.wav);
        Sound sound = FindSound(s);
        ASSERT_TRUE(sound.found) << algorithm;
        EXPECT_NEAR(sound.Seconds(), 0.5, 0.1) << algorithm;
        EXPECT_TRUE(DismissDialogs(player.app->pid).empty()) << algorithm;
        Close(player.app->window);
        EXPECT_EQ(WaitForExit(*player.app), 0);
        player.app->window = nullptr;
        EXPECT_EQ(player.copy.ReadIni("Advanced", "TempoAlgorithm"), algorithm[0] == '5' ? "0" : algorithm);
        EXPECT_EQ(TempoFallBack(), "") << algorithm;
    }
}

TEST(Player, FailuresOfAOneItemPlaylistShowTheirMessage)
{
    struct Case { const char* item; const char* sincInterp; const char* message; } cases[] = {
        {"notes.txt", "0", "Cannot play file:\nnotes.txt\n\nUnsupported file format."},
        {"missing.mp3", "0", "Cannot play file:\nmissing.mp3\n\nCould not open the file."},
        {"ftp://127.0.0.1/a.mp3", "0", "Only http:// and https:// URLs are supported."},
        {"clip.mkv", "0",
         "Cannot play video file:\nclip.mkv\n\nThe video playback engine could not be loaded. Please reinstall "
         "Quorvelline.\n\n(Technical detail: LoadLibraryW(\"libmpv.dll\") failed: Module not found (0x0000007E))"},
        // Through the generic opener and through the MIDI opener, with a SoundFont that
        // would play a sound file.
        {"broken.mid", "0", "Cannot play file:\nbroken.mid\n\nUnsupported file format."},
        {"broken.mid", "1", "Cannot play file:\nbroken.mid\n\nUnsupported file format."},
    };
    for (const Case& c : cases) {
        PlaybackSession player("failure");
        player.copy.MakeFile("notes.txt", "These are notes, not sound.\r\n");
        player.copy.MakeFile("clip.mkv", "not really a video");
        DeleteFileW(player.copy.Path("lib\\libmpv-2.dll").c_str());   // no video engine
        player.copy.MakeFile("broken.mid", GarbageTrackMidi());
        player.Setting("MIDI", "SoundFont", TestSoundFontSetting());
        player.Setting("MIDI", "SincInterp", c.sincInterp);
        std::string item = c.item;
        player.Reopen(item.find("://") != std::string::npos ? W(item) : player.copy.Path(item), kSpeed);
        ASSERT_NE(player.app->window, nullptr) << c.item;
        ASSERT_TRUE(player.DeviceWorks()) << "the test device wrote no file";
        std::vector<std::string> boxes = WaitAndDismissDialog(player.app->pid, 10000);
        ASSERT_EQ(boxes.size(), 1u) << c.item << " " << c.sincInterp;
        EXPECT_EQ(boxes[0], std::string("Quorvelline|") + c.message);
        Sleep(1000);   // long enough for a late crash after the box to show
        EXPECT_TRUE(IsRunning(*player.app)) << c.item;
        EXPECT_TRUE(DismissDialogs(player.app->pid).empty()) << c.item;
    }
}

// Seconds of sound in the device's WAV, silent stretches (10 ms windows) left out.
double VoicedSeconds(const std::vector<float>& s, float threshold = 0.05f)
{
    const size_t window = kDeviceRate / 100;
    size_t voiced = 0;
    for (size_t at = 0; at + window <= s.size(); at += window) {
        for (size_t i = at; i < at + window; ++i) {
            if (std::fabs(s[i]) > threshold) {
                ++voiced;
                break;
            }
        }
    }
    return static_cast<double>(voiced) / 100;
}

WString WindowTitle(HWND window)
{
    WCHAR text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

TEST(Player, HttpFileTakesTheTempoAndAnIcyStreamIsLiveAndShowsItsTitle)
{
    // The progressive file: tempo and pitch apply.
    {
        PlaybackSession player("httpfile");
        WString mp3 = MakeTwoTones(player.copy, "tones.mp3", 44100);
        StreamServer server(player.copy, mp3);
        ASSERT_TRUE(server.Running());
        player.Setting("Playback", "Tempo", "100");
        player.Setting("Playback", "Pitch", "12");
        player.Reopen(server.Url("/file"), kSpeed);
        std::vector<float> s = WaitForSound(player.wav);
        Sound sound = FindSound(s);
        ASSERT_TRUE(sound.found);
        EXPECT_NEAR(sound.Seconds(), 0.5, 0.04);
        EXPECT_NEAR(FrequencyBetween(s, sound.start, 0.05, 0.2), 880, 18);
        EXPECT_NEAR(FrequencyBetween(s, sound.start, 0.3, 0.45), 1760, 36);
        EXPECT_EQ(WindowTitle(player.app->window), W("Quorvelline - file"));
        EXPECT_TRUE(DismissDialogs(player.app->pid).empty());
    }
    // The ICY stream has no length: it is live, gets the pitch but not the tempo, and
    // its titles reach the window title and the speech. The titles come in the last
    // quarter, each after a pause, so that they change while it plays.
    PlaybackSession player("icy");
    WString mp3 = MakeTone(player.copy, "tone.mp3", 4.0, 440);
    StreamServer server(player.copy, mp3);
    ASSERT_TRUE(server.Running());
    WString transcript = player.copy.Path("speech.txt");
    player.Setting("Playback", "Tempo", "100");
    player.Setting("Playback", "Pitch", "12");
    player.Setting("Speech", "TrackChange", "1");
    std::string size = std::to_string(ReadFileBytes(mp3).size() * 3 / 4);
    player.Reopen(server.Url("/live?gap=0.1&lead=" + size), kSpeed);
    // Announcements queued together are spoken joined by ", ".
    auto announced = [&] {
        std::vector<std::string> parts;
        for (const std::string& text : SpokenTexts(transcript)) {
            for (size_t at = 0;;) {
                size_t comma = text.find(", ", at);
                parts.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
                if (comma == std::string::npos) break;
                at = comma + 2;
            }
        }
        return parts;
    };
    EXPECT_TRUE(WaitUntil(20000, [&] {
        std::vector<std::string> parts = announced();
        return std::count(parts.begin(), parts.end(), "Second title") > 0;
    })) << ::testing::PrintToString(ReadSpeech(transcript));
    // While it plays, the window title names the stream's title.
    EXPECT_TRUE(WaitUntil(2000, [&] { return WindowTitle(player.app->window) == W("Quorvelline - Second title"); }))
        << U8(WindowTitle(player.app->window));
    std::vector<float> s = WaitForSound(player.wav);
    Sound sound = FindSound(s);
    ASSERT_TRUE(sound.found);
    EXPECT_NEAR(VoicedSeconds(s), 4.0, 0.08);
    EXPECT_NEAR(FrequencyBetween(s, sound.start, 0.2, 1.0), 880, 18);
    // Each change once.
    std::vector<std::string> parts = announced();
    EXPECT_EQ(std::count(parts.begin(), parts.end(), "Second title"), 1);
    EXPECT_LE(std::count(parts.begin(), parts.end(), "First title"), 1);
    EXPECT_TRUE(DismissDialogs(player.app->pid).empty());
}

TEST(Player, DeadUrlShowsTheReasonWithItsCode)
{
    PlaybackSession player("deadurl");
    player.Reopen(W("http://127.0.0.1:9/nothing.mp3"), kSpeed);
    ASSERT_TRUE(player.DeviceWorks()) << "the test device wrote no file";
    std::vector<std::string> boxes = WaitAndDismissDialog(player.app->pid, 40000);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Quorvelline|Cannot play URL:\nhttp://127.0.0.1:9/nothing.mp3\n\nError: ", 0), 0u)
        << boxes[0];
    EXPECT_NE(boxes[0].find(" (code "), std::string::npos) << boxes[0];
}
