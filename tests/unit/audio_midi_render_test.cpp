// MIDI files read and rendered with the test SoundFont: timing, tempo changes,
// seeking, and files that are broken or not MIDI at all.
#include "gtest_win.h"
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "platform/audio/midi/midi_renderer.h"
#include "platform/audio/midi/midi_song.h"
#include "midi_fixtures.h"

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

using Bytes = std::vector<unsigned char>;

const char riffNoData[] = "RIFF\0\0\0\0RMIDLIST\4\0\0\0abcd";

void Be32(Bytes& f, uint32_t n) {
    f.insert(f.end(), {(unsigned char)(n >> 24), (unsigned char)(n >> 16), (unsigned char)(n >> 8), (unsigned char)n});
}

// A chunk with its id and length (`length` when given, else the body's size).
Bytes Chunk(const char* id, const Bytes& body, int64_t length = -1) {
    Bytes f(id, id + 4);
    Be32(f, length < 0 ? (uint32_t)body.size() : (uint32_t)length);
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// A header announcing `tracks` tracks at `division`, followed by `rest`.
Bytes Smf(int tracks, const Bytes& rest, int division = 480) {
    Bytes f = Chunk("MThd", {0, 1, (unsigned char)(tracks >> 8), (unsigned char)tracks, (unsigned char)(division >> 8),
                             (unsigned char)division});
    f.insert(f.end(), rest.begin(), rest.end());
    return f;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& b : parts) out.insert(out.end(), b.begin(), b.end());
    return out;
}

const Bytes kNote = {0, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0};   // C4 for one beat
const Bytes kEnd = {0, 0xFF, 0x2F, 0};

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

TEST(MidiSong, RmidWrapperAndFilesThatAreNotMidi)
{
    auto smf = TestMidi();
    // The data chunk after a LIST chunk of odd length (padded to even).
    Bytes riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0,
                  'd', 'a', 't', 'a'};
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
}

// Damaged files are refused as a whole rather than played as far as they make sense:
// garbage read as events once gave hours of silence.
TEST(MidiSong, DamagedFilesAreRefused)
{
    auto smf = TestMidi();
    const Bytes track = Chunk("MTrk", Cat({kNote, kEnd}));
    // A RIFF chunk whose length is near 4 GiB: the walk past it must not wrap around.
    Bytes hugeChunk = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'J', 'U', 'N', 'K', 0xF8, 0xFF, 0xFF, 0xFF};
    hugeChunk.insert(hugeChunk.end(), smf.begin(), smf.end());
    Bytes hugeOdd = hugeChunk;
    hugeOdd[16] = 0xFF;   // 0xFFFFFFFF, padded to an even length
    struct Case { const char* what; Bytes file; } cases[] = {
        {"header cut short", Bytes(smf.begin(), smf.begin() + 10)},
        {"no track after the header", Smf(1, {})},
        {"a track announced but missing", Smf(2, track)},
        {"no track announced", Smf(0, track)},
        {"only a chunk of another kind", Smf(1, Chunk("XFIH", Cat({kNote, kEnd})))},
        {"track cut in the middle", Bytes(smf.begin(), smf.begin() + 30)},
        {"track length past the file", Smf(1, Chunk("MTrk", Cat({kNote, kEnd}), 0x7FFFFFFF))},
        {"garbage in the track", [] { std::string f = GarbageTrackMidi(); return Bytes(f.begin(), f.end()); }()},
        {"data byte without a status", Smf(1, Chunk("MTrk", Cat({{0, 60, 100}, kNote, kEnd})))},
        {"status where a data byte belongs", Smf(1, Chunk("MTrk", Cat({{0, 0x90, 0x90, 100}, kNote, kEnd})))},
        {"system common byte in a track", Smf(1, Chunk("MTrk", Cat({kNote, {0, 0xF2, 1, 2}, kEnd})))},
        {"event cut at the end of its chunk", Smf(1, Chunk("MTrk", Cat({kNote, {0, 0x90, 60}})))},
        {"meta event longer than its chunk", Smf(1, Chunk("MTrk", Cat({kNote, {0, 0xFF, 0x01, 40, 'a'}})))},
        {"delta of five bytes", Smf(1, Chunk("MTrk", Cat({{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1}, kNote, kEnd})))},
        {"tempo and end of track but no note", Smf(1, Chunk("MTrk", Cat({{0, 0xFF, 0x51, 3, 7, 0xA1, 0x20}, kEnd})))},
        {"RIFF chunk near 4 GiB", hugeChunk},
        {"odd RIFF chunk of 4 GiB less one", hugeOdd},
        {"RIFF without a data chunk", Bytes(riffNoData, riffNoData + sizeof riffNoData - 1)},
    };
    for (const Case& c : cases) {
        MidiSong song;
        std::string error;
        EXPECT_FALSE(ParseMidiSong(c.file.data(), c.file.size(), kRate, &song, &error)) << c.what;
        EXPECT_EQ(error, "broken") << c.what;
    }
}

// What files commonly do that is still sound: tracks without their end event, bytes
// after the end event, chunks of other kinds between tracks, a tempo track of its own.
TEST(MidiSong, WhatSoundFilesCommonlyDoIsAccepted)
{
    const Bytes tempo = Chunk("MTrk", Cat({{0, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40}, kEnd}));   // 60 bpm
    struct Case { const char* what; Bytes file; double seconds; } cases[] = {
        {"no end of track event", Smf(1, Chunk("MTrk", kNote)), 0.5},
        {"bytes after the end of track", Smf(1, Chunk("MTrk", Cat({kNote, kEnd, {0x12, 0x34}}))), 0.5},
        {"end of track without its length byte", Smf(1, Chunk("MTrk", Cat({kNote, {0x60, 0xFF, 0x2F}}))), 0.6},
        {"a chunk of another kind first", Smf(1, Cat({Chunk("XFIH", {1, 2, 3}), Chunk("MTrk", Cat({kNote, kEnd}))})), 0.5},
        {"tempo track and note track", Smf(2, Cat({tempo, Chunk("MTrk", Cat({kNote, kEnd}))})), 1.0},
        {"running status and note on at velocity 0",
         Smf(1, Chunk("MTrk", Cat({{0, 0x90, 60, 100, 0x83, 0x60, 60, 0, 0x83, 0x60, 62, 100}, kEnd}))), 1.0},
    };
    for (const Case& c : cases) {
        MidiSong song;
        std::string error;
        ASSERT_TRUE(ParseMidiSong(c.file.data(), c.file.size(), kRate, &song, &error)) << c.what << ": " << error;
        EXPECT_EQ(song.lengthFrames, (int64_t)(c.seconds * kRate + 0.5)) << c.what;
    }
}

// The slowest tempo with the longest deltas: frames stay in order and in range, and
// the length in bytes of stereo float frames fits a signed 64-bit position.
TEST(MidiSong, TheLongestTimesStayInRange)
{
    Bytes body = {0, 0xFF, 0x51, 3, 0xFF, 0xFF, 0xFF, 0, 0x90, 60, 100};
    for (int i = 0; i < 60000; i++) body.insert(body.end(), {0xFF, 0xFF, 0xFF, 0x7F, 60, (unsigned char)(i & 1 ? 100 : 0)});
    body.insert(body.end(), kEnd.begin(), kEnd.end());
    Bytes file = Smf(1, Chunk("MTrk", body), 1);
    for (unsigned rate : {kRate, 384000u}) {
        MidiSong song;
        std::string error;
        ASSERT_TRUE(ParseMidiSong(file.data(), file.size(), rate, &song, &error)) << error;
        ASSERT_EQ(song.events.size(), 60001u);
        EXPECT_EQ(song.events[0].frame, 0);
        EXPECT_GT(song.events[1].frame, 0);
        int64_t previous = 0;
        for (const MidiEvent& e : song.events) {
            ASSERT_GE(e.frame, previous) << rate;
            previous = e.frame;
        }
        EXPECT_GE(song.lengthFrames, previous);
        EXPECT_LE(song.lengthFrames, INT64_MAX / 8) << rate;
    }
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
