// MIDI files read and rendered with the test SoundFont: timing, tempo changes,
// seeking, and files that are broken or not MIDI at all.
#include "gtest_win.h"
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "platform/audio/midi_renderer.h"
#include "platform/audio/midi_song.h"

namespace {
const unsigned kRate = 44100;

std::string SoundFont() {
    const char* env = getenv("QUORVELLINE_SOUNDFONT");
    return env && *env ? env : "/usr/share/sounds/sf2/TimGM6mb.sf2";
}

void VarLen(std::vector<unsigned char>& t, uint32_t v) {
    unsigned char b[4];
    int n = 0;
    do { b[n++] = v & 0x7f; v >>= 7; } while (v);
    while (n--) t.push_back(b[n] | (n ? 0x80 : 0));
}

// Format 0, 480 ticks per beat: note C4 over beat 0, note G4 over beat 2, end at
// beat 4 (2 s at 120 bpm). tempoAtBeat2 (if not 0) sets a new tempo at beat 2.
std::vector<unsigned char> TestMidi(uint32_t tempoAtBeat2 = 0, bool runningStatus = false) {
    std::vector<unsigned char> t;
    VarLen(t, 0); t.insert(t.end(), {0xC0, 0});                 // piano
    VarLen(t, 0); t.insert(t.end(), {0x90, 60, 100});
    VarLen(t, 480);
    if (runningStatus) t.insert(t.end(), {60, 0});               // note on, velocity 0
    else t.insert(t.end(), {0x80, 60, 64});
    VarLen(t, 480);
    if (tempoAtBeat2) {
        t.insert(t.end(), {0xFF, 0x51, 3, (unsigned char)(tempoAtBeat2 >> 16), (unsigned char)(tempoAtBeat2 >> 8), (unsigned char)tempoAtBeat2});
        VarLen(t, 0);
    }
    t.insert(t.end(), {0x90, 67, 100});
    VarLen(t, 480); t.insert(t.end(), {0x80, 67, 64});
    VarLen(t, 480); t.insert(t.end(), {0xFF, 0x2F, 0});
    std::vector<unsigned char> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    uint32_t n = (uint32_t)t.size();
    f.insert(f.end(), {(unsigned char)(n >> 24), (unsigned char)(n >> 16), (unsigned char)(n >> 8), (unsigned char)n});
    f.insert(f.end(), t.begin(), t.end());
    return f;
}

double Rms(const std::vector<float>& s, double from, double to) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = (size_t)(from * kRate); i < (size_t)(to * kRate) && 2 * i < s.size(); i++, n++) sum += s[2 * i] * s[2 * i];
    return n ? std::sqrt(sum / n) : 0;
}

std::vector<float> RenderAll(MidiRenderer& r) {
    std::vector<float> out, block(4096 * 2);
    for (;;) {
        size_t n = r.Render(block.data(), 4096);
        out.insert(out.end(), block.begin(), block.begin() + n * 2);
        if (n < 4096) return out;
    }
}
}  // namespace

TEST(MidiSong, TimingFollowsTheTempoMap)
{
    struct Case { uint32_t tempo; double seconds; bool running; } cases[] = {
        {0, 2.0, false}, {0, 2.0, true}, {1000000, 3.0, false}, {250000, 1.5, false},
    };
    for (const Case& c : cases) {
        auto bytes = TestMidi(c.tempo, c.running);
        MidiSong song;
        std::string error;
        ASSERT_TRUE(ParseMidiSong(bytes.data(), bytes.size(), kRate, &song, &error)) << error;
        EXPECT_EQ(song.lengthFrames, (int64_t)(c.seconds * kRate + 0.5)) << c.tempo;
        ASSERT_EQ(song.events.size(), 5u);
        EXPECT_EQ(song.events[3].frame, (int64_t)(1.0 * kRate));   // G4 starts at beat 2
    }
}

TEST(MidiSong, RmidWrapperAndBrokenFiles)
{
    auto smf = TestMidi();
    std::vector<unsigned char> riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'};
    uint32_t n = (uint32_t)smf.size();
    riff.insert(riff.end(), {(unsigned char)n, (unsigned char)(n >> 8), (unsigned char)(n >> 16), (unsigned char)(n >> 24)});
    riff.insert(riff.end(), smf.begin(), smf.end());
    MidiSong song;
    std::string error;
    EXPECT_TRUE(LooksLikeMidi(riff.data(), riff.size()));
    ASSERT_TRUE(ParseMidiSong(riff.data(), riff.size(), kRate, &song, &error));
    EXPECT_EQ(song.lengthFrames, 2 * (int64_t)kRate);

    const unsigned char text[] = "not a midi file at all";
    EXPECT_FALSE(ParseMidiSong(text, sizeof text, kRate, &song, &error));
    EXPECT_EQ(error, "format");
    std::vector<unsigned char> cut(smf.begin(), smf.begin() + 10);   // header cut short
    EXPECT_FALSE(ParseMidiSong(cut.data(), cut.size(), kRate, &song, &error));
    EXPECT_EQ(error, "broken");
    // A track cut in the middle plays as far as it goes.
    std::vector<unsigned char> half(smf.begin(), smf.begin() + 30);
    ASSERT_TRUE(ParseMidiSong(half.data(), half.size(), kRate, &song, &error));
    EXPECT_LT(song.lengthFrames, 2 * (int64_t)kRate);
}

TEST(MidiRenderer, SoundsTheNotesForTheRightLength)
{
    auto bytes = TestMidi();
    MidiSong song;
    std::string error;
    ASSERT_TRUE(ParseMidiSong(bytes.data(), bytes.size(), kRate, &song, &error));
    MidiRenderer r(song, kRate, 64, true);
    ASSERT_TRUE(r.Ok());
    ASSERT_TRUE(r.SetFonts({SoundFont()}));
    auto out = RenderAll(r);
    EXPECT_EQ(out.size() / 2, 2 * (size_t)kRate);
    EXPECT_GT(Rms(out, 0.0, 0.4), 0.01);            // C4
    EXPECT_GT(Rms(out, 1.0, 1.4), 0.01);            // G4
    EXPECT_LT(Rms(out, 0.9, 0.99), Rms(out, 1.0, 1.1) / 4);   // the gap before G4 is quieter
}

TEST(MidiRenderer, SeekLandsWhereAsked)
{
    auto bytes = TestMidi();
    MidiSong song;
    std::string error;
    ASSERT_TRUE(ParseMidiSong(bytes.data(), bytes.size(), kRate, &song, &error));
    MidiRenderer r(song, kRate, 64, false);
    ASSERT_TRUE(r.SetFonts({SoundFont()}));
    std::vector<float> block(kRate * 2);
    r.Render(block.data(), kRate / 4);   // into the first note
    r.Seek((int64_t)(0.9 * kRate));
    EXPECT_EQ(r.Position(), (int64_t)(0.9 * kRate));
    auto out = RenderAll(r);
    EXPECT_EQ(out.size() / 2, (size_t)(1.1 * kRate));
    EXPECT_LT(Rms(out, 0.0, 0.09), 0.002);   // the first note was cut by the seek
    EXPECT_GT(Rms(out, 0.1, 0.4), 0.01);     // G4 at 1.0 s, 0.1 s after the landing point
}

TEST(MidiRenderer, WithoutAFontThereIsNothingToPlay)
{
    auto bytes = TestMidi();
    MidiSong song;
    std::string error;
    ASSERT_TRUE(ParseMidiSong(bytes.data(), bytes.size(), kRate, &song, &error));
    MidiRenderer r(song, kRate, 64, false);
    EXPECT_FALSE(r.SetFonts({}));
    EXPECT_FALSE(r.SetFonts({"/nonexistent/font.sf2"}));
}
