// Track information in the real program: what each information key (0 to 9) says
// for tagged files, an ID3v1-only MP3, an hour-long file, a MIDI file, an empty
// playlist and an ICY stream; the channels named for mono, stereo and 5.1 files; the
// tag window read back from the text viewer; and the chapter moves heard at the test
// device over Ogg and MP3 chapters.
#include "gtest_win.h"
#include "e2e/support/session.h"
#include "e2e/support/keyboard_in_dialog.h"
#include "e2e/support/stream_server.h"
#include "native_process.h"
#include <sqlite3.h>
#include <algorithm>
#include <iostream>

using namespace e2e;
using heard::kRate;

namespace {

// 0 .. 9 speak (260 .. 269); Shift+1 .. Shift+9 and Shift+0 show (270 .. 279).
Keystroke Digit(int n, bool shift = false) { return {WORD('0' + n), false, shift, shift ? 270 + (n + 9) % 10 : 260 + n}; }
const Keystroke kNext{'B', false, false, 204};
const Keystroke kRight{VK_RIGHT, false, false, 206}, kLeft{VK_LEFT, false, false, 205};
const Keystroke kStepUp{VK_OEM_PERIOD, false, false, 221};

// The announcement of one information key.
// The announcement of one information key (the queue's ", " joins put back).
std::string Say(PlaybackSession& s, int digit)
{
    Texts t = s.Press(Digit(digit), 1);
    if (t.empty()) return "(nothing)";
    std::string joined;
    for (const std::string& part : t) joined += (joined.empty() ? "" : ", ") + part;
    return joined;
}

struct Viewer {
    HWND dialog = nullptr;
    HWND edit = nullptr;
};

struct Search {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindDialogOf(HWND w, LPARAM l)
{
    Search* s = reinterpret_cast<Search*>(l);
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    WCHAR cls[32] = {};
    GetClassNameW(w, cls, 32);
    if (owner == s->pid && IsWindowVisible(w) && WString(cls) == W("#32770")) s->found = w;
    return s->found == nullptr;
}

Viewer FindViewer(DWORD pid, DWORD timeoutMs = 5000)
{
    Viewer v;
    WaitUntil(timeoutMs, [&] {
        Search search{pid, nullptr};
        EnumWindows(FindDialogOf, reinterpret_cast<LPARAM>(&search));
        v.dialog = search.found;
        return v.dialog != nullptr;
    });
    if (v.dialog) v.edit = GetDlgItem(v.dialog, 911);
    return v;
}

std::string Caption(HWND w)
{
    WCHAR text[256] = {};
    GetWindowTextW(w, text, 256);
    return U8(text);
}

std::string EditText(HWND edit)
{
    std::vector<WCHAR> buffer(65536);
    LRESULT n = SendMessageW(edit, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    return U8(WString(buffer.data(), static_cast<size_t>(n)));
}

// Opens the tag window with Shift+digit, reads it, and closes it with `closeKey`.
std::pair<std::string, std::string> ReadTagWindow(PlaybackSession& s, int digit, WORD closeKey = VK_ESCAPE)
{
    s.Key(Digit(digit, true));
    Viewer v = FindViewer(s.app->pid);
    if (!v.dialog || !v.edit) return {"(no viewer)", ""};
    std::pair<std::string, std::string> shown{Caption(v.dialog), EditText(v.edit)};
    EXPECT_TRUE(GetWindowLongW(v.edit, GWL_STYLE) & ES_READONLY);
    // Typing does not change it; the keys are pressed with the focus in the text.
    EXPECT_TRUE(FocusControlOf(v.dialog, v.edit)) << "the text never had the focus";
    EXPECT_TRUE(PressKeyOn(v.edit, 'X'));
    EXPECT_TRUE(PressKeyOn(v.edit, closeKey));
    EXPECT_TRUE(WaitUntil(5000, [&] { return !IsWindow(v.dialog); })) << "the viewer stayed open";
    return shown;
}

// A sweep WAV (base frequency of heard item `item`) encoded by a native tool.
WString Encode(const PortableCopy& copy, const std::string& name, int item, double seconds,
               const std::vector<std::string>& tool)
{
    WString wav = copy.Path(name + ".wav");
    EXPECT_TRUE(heard::WriteSweep(wav, seconds, heard::kTracks[item].base, heard::kSlope));
    WString out = copy.Path(name);
    std::vector<std::string> args = tool;
    for (std::string& a : args) {
        if (a == "IN") a = UnixPath(wav);
        if (a == "OUT") a = UnixPath(out);
    }
    EXPECT_EQ(RunNative(args), 0) << name;
    return out;
}

std::vector<std::string> SongHistory(const WString& db)
{
    std::vector<std::string> out;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(UnixPath(db).c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(handle, "SELECT title FROM song_history ORDER BY id;", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) out.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(handle);
    return out;
}

}  // namespace

TEST(TrackInfo, EachKeySpeaksItsFactAndTheTagWindowShowsIt)
{
    PlaybackSession s("info");
    s.copy.WriteIni("Speech", "TrackChange", "0");
    // 70 two-byte characters: the comment announcement is cut on a whole character.
    std::string accents;
    for (int i = 0; i < 70; ++i) accents += "\xc3\xa9";
    WString ogg = Encode(s.copy, "tagged.ogg", 0, 30,
                         {"sox", "IN", "--comment", "TITLE=Song", "--add-comment", "ARTIST=100%s %n", "--add-comment",
                          "ALBUM=Disc", "--add-comment", "DATE=2011", "--add-comment", "TRACKNUMBER=9",
                          "--add-comment", "GENRE=Folk", "--add-comment", "COMMENT=" + accents, "OUT"});
    WString mp3 = Encode(s.copy, "old.mp3", 1, 30, {"ffmpeg", "-v", "error", "-i", "IN", "-id3v2_version", "0",
                                                   "-write_id3v1", "0", "OUT"});
    std::string id3 = "TAG" + std::string("Old title") + std::string(21, ' ') + "Old artist" + std::string(20, '\0') +
                      std::string(34, ' ') + "Old comment" + std::string(18, '\0') + '\x07' + '\x34';
    ASSERT_EQ(id3.size(), 128u);
    s.copy.MakeFile("old.mp3", ReadFileBytes(mp3) + id3);
    WString flac = s.copy.Path("long.flac");
    ASSERT_EQ(RunNative({"sox", "-n", "-r", "8000", "-c", "1", UnixPath(flac), "trim", "0", "3725"}), 0);
    // One note held for 30 s: a MIDI stream has no bitrate.
    const unsigned char smf[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 15,
                                 0x00, 0xC0, 19, 0x00, 0x90, 69, 100, 0xAD, 0x00, 0x80, 69, 0, 0x00, 0xFF, 0x2F, 0x00};
    WString midi = s.copy.MakeFile("note.mid", std::string(reinterpret_cast<const char*>(smf), sizeof smf));
    const char font[] = "Z:\\usr\\share\\sounds\\sf2\\TimGM6mb.sf2";
    bool haveFont = PathExists(W(font));
    if (haveFont) s.copy.WriteIni("MIDI", "SoundFont", font);

    // With nothing in the playlist.
    {
        PlaybackSession empty("info_empty");
        empty.Start({}, "1");
        ASSERT_NE(empty.Window(), nullptr) << empty.State();
        for (int digit : {0, 1, 8, 9}) EXPECT_EQ(Say(empty, digit), "Nothing playing") << digit;
        // The time keys (Ctrl+Shift+E, R, T) say so too.
        for (Keystroke k : {Keystroke{'E', true, true, 209}, Keystroke{'R', true, true, 210},
                            Keystroke{'T', true, true, 211}}) {
            Texts said = empty.Press(k, 1);
            EXPECT_EQ(said.empty() ? "(nothing)" : said.back(), "Nothing playing") << k.command;
        }
        EXPECT_EQ(ReadTagWindow(empty, 1), std::make_pair(std::string("Title"), std::string("Nothing playing")));
    }

    s.Start({ogg, s.copy.Path("old.mp3"), flac, midi}, "1");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    ASSERT_TRUE(WaitUntil(5000, [&] { return Say(s, 0) == "Filename: tagged.ogg"; }));

    std::string cut = "Comment: " + accents.substr(0, 118);   // 127 bytes
    struct Line { int digit; std::string text; };
    const Line tagged[] = {
        {0, "Filename: tagged.ogg"}, {1, "100%s %n - Song"}, {2, "Artist: 100%s %n"}, {3, "Album: Disc"},
        {4, "Year: 2011"},           {5, "Track: 9"},        {6, "Genre: Folk"},      {7, cut},
        {9, "Duration: 30 seconds"},
    };
    for (const Line& l : tagged) EXPECT_EQ(Say(s, l.digit), l.text) << "tagged.ogg key " << l.digit;
    std::string format = Say(s, 8);
    EXPECT_NE(format.find(" kbps, 44100 Hz, mono"), std::string::npos) << format;
    EXPECT_EQ(ReadTagWindow(s, 7).second, accents);
    EXPECT_EQ(ReadTagWindow(s, 2, VK_RETURN), std::make_pair(std::string("Artist"), std::string("100%s %n")));

    s.Press(kNext, 0);
    ASSERT_TRUE(WaitUntil(5000, [&] { return Say(s, 0) == "Filename: old.mp3"; }));
    const Line old[] = {
        {1, "Old artist - Old title"}, {2, "Artist: Old artist"}, {3, "No album"}, {4, "No year"},
        {5, "Track: 7"},               {6, "Genre: Electronic"},  {7, "Comment: Old comment"},
    };
    for (const Line& l : old) EXPECT_EQ(Say(s, l.digit), l.text) << "old.mp3 key " << l.digit;
    // The window names only the first 20 genres: byte 52 shows as its number.
    struct Window { int digit; const char* caption; const char* text; } windows[] = {
        {1, "Title", "Old artist - Old title"}, {2, "Artist", "Old artist"}, {3, "Album", "No album"},
        {4, "Year", "No year"},                 {5, "Track", "7"},           {6, "Genre", "52"},
        {7, "Comment", "Old comment"},          {0, "Filename", "old.mp3"},
    };
    for (const Window& w : windows)
        EXPECT_EQ(ReadTagWindow(s, w.digit), std::make_pair(std::string(w.caption), std::string(w.text))) << w.caption;
    std::pair<std::string, std::string> duration = ReadTagWindow(s, 9);
    EXPECT_EQ(duration, std::make_pair(std::string("Duration"), std::string("0:30")));

    s.Press(kNext, 0);
    ASSERT_TRUE(WaitUntil(5000, [&] { return Say(s, 0) == "Filename: long.flac"; }));
    EXPECT_EQ(Say(s, 9), "Duration: 1 hours, 2 minutes, 5 seconds");
    EXPECT_EQ(Say(s, 1), "No title");
    EXPECT_EQ(Say(s, 6), "No genre");
    EXPECT_EQ(ReadTagWindow(s, 9).second, "1:02:05");

    s.Press(kNext, 0);
    if (!haveFont) {
        std::cout << "no SoundFont on this machine: the MIDI item is not tried\n";
    } else if (WaitUntil(5000, [&] { return Say(s, 0) == "Filename: note.mid"; })) {
        std::string midiFormat = Say(s, 8);
        EXPECT_EQ(midiFormat.rfind("32-bit, ", 0), 0u) << midiFormat;
        EXPECT_EQ(ReadTagWindow(s, 8).second, "Unknown bitrate");
    } else {
        ADD_FAILURE() << "the MIDI item did not open";
    }
    EXPECT_TRUE(DismissDialogs(s.app->pid).empty());
}

// Key 8 and the tag window name the channels a file carries, though a file of more
// than two is heard mixed down to stereo: with the processor that plays the source
// through a stream of its own (the tags are asked of that stream) and with one that
// leaves the source in place.
TEST(TrackInfo, TheFormatNamesTheChannelsTheFileCarries)
{
    struct File { const char* name; const char* chans; const char* spoken; const char* shown; } files[] = {
        {"one.ogg", "1", "mono", "Mono"},
        {"two.ogg", "2", "stereo", "Stereo"},
        {"six.ogg", "6", "multi-channel", "Multi-channel"},
    };
    for (const char* algorithm : {"0", "2"}) {
        PlaybackSession s(std::string("channels") + algorithm);
        s.copy.WriteIni("Advanced", "TempoAlgorithm", algorithm);
        std::vector<WString> paths;
        for (const File& f : files)
            paths.push_back(Encode(s.copy, f.name, 0, 20, {"sox", "IN", "-c", f.chans, "OUT"}));
        s.Start(paths, "1");
        ASSERT_NE(s.Window(), nullptr) << s.State();
        for (const File& f : files) {
            if (&f != files) s.Press(kNext, 0);
            ASSERT_TRUE(WaitUntil(5000, [&] { return Say(s, 0) == std::string("Filename: ") + f.name; }))
                << "TempoAlgorithm " << algorithm << ": " << f.name << " did not open";
            // "N kbps, 44100 Hz, " and the channels, the bitrate read off the file.
            auto format = [](const std::string& text, const char* chans) {
                size_t cut = text.find(' ');
                return cut != std::string::npos && cut > 0 && text.substr(cut) == std::string(" kbps, 44100 Hz, ") + chans;
            };
            std::string spoken = Say(s, 8), shown = ReadTagWindow(s, 8).second;
            EXPECT_TRUE(format(spoken, f.spoken)) << "TempoAlgorithm " << algorithm << ", " << f.name << ": " << spoken;
            EXPECT_TRUE(format(shown, f.shown)) << "TempoAlgorithm " << algorithm << ", " << f.name << ": " << shown;
        }
        EXPECT_TRUE(DismissDialogs(s.app->pid).empty());
    }
}

TEST(TrackInfo, AnIcyStreamNamesItsStationItsTitlesAndKeepsThemInTheHistory)
{
    PlaybackSession s("icyinfo");
    WString mp3 = Encode(s.copy, "tone.mp3", 0, 12, {"ffmpeg", "-v", "error", "-i", "IN", "OUT"});
    StreamServer server(s.copy, mp3);
    ASSERT_TRUE(server.Running());
    s.copy.WriteIni("Speech", "TrackChange", "1");
    s.copy.WriteIni("Playback", "RememberState", "1");
    s.copy.WriteIni("State", "TrackCount", "1");
    s.copy.WriteIni("State", "CurrentTrack", "0");
    s.copy.WriteIni("Playlist", "Track0", U8(server.Url("/live?gap=4")));
    s.Start({}, "1");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    s.SaidUntil(1, "First title");
    EXPECT_EQ(Say(s, 1), "First title");
    EXPECT_EQ(Say(s, 3), "Station: Test Radio");
    EXPECT_EQ(Say(s, 6), "Genre: Tones");
    EXPECT_EQ(Say(s, 9), "Live stream");
    EXPECT_EQ(Say(s, 0), "URL: " + U8(server.Url("/live?gap=4")));
    EXPECT_EQ(ReadTagWindow(s, 3), std::make_pair(std::string("Album"), std::string("Test Radio")));
    s.SaidUntil(1, "Second title");
    EXPECT_EQ(ReadTagWindow(s, 1).second, "Second title");
    Close(s.app->window);
    EXPECT_EQ(WaitForExit(*s.app), 0);
    s.app->window = nullptr;
    // Each title is kept once: the first, which came with the open itself, and the one
    // that changed while it played.
    std::vector<std::string> history = SongHistory(s.copy.Path("Quorvelline.db"));
    EXPECT_EQ(history, (std::vector<std::string>{"First title", "Second title"}));
}

// Stations send their titles and names in UTF-8 or in the Latin-1 of older servers
// (Windows-1252, with its curly quote): each is spoken, shown and kept in its letters.
TEST(TrackInfo, IcyTitlesAndStationNamesReadInUtf8OrLatin1)
{
    const std::string first = "Caf\xc3\xa9 del Mar - Se\xc3\xb1orita", second = "\xc3\x89t\xc3\xa9 Sound - Rock\xe2\x80\x99n";
    for (const char* charset : {"cp1252", "utf-8"}) {
        SCOPED_TRACE(charset);
        PlaybackSession s(std::string("icytext") + (charset[0] == 'c' ? "1252" : "8"));
        WString mp3 = Encode(s.copy, "tone.mp3", 0, 12, {"ffmpeg", "-v", "error", "-i", "IN", "OUT"});
        StreamServer server(s.copy, mp3, {first, second});
        ASSERT_TRUE(server.Running());
        s.copy.WriteIni("Speech", "TrackChange", "1");
        s.copy.WriteIni("Playback", "RememberState", "1");
        s.copy.WriteIni("State", "TrackCount", "1");
        s.copy.WriteIni("State", "CurrentTrack", "0");
        s.copy.WriteIni("Playlist", "Track0", U8(server.Url(std::string("/live?gap=4&name=Radio%20%C3%89t%C3%A9&charset=") + charset)));
        s.Start({}, "1");
        ASSERT_NE(s.Window(), nullptr) << s.State();
        s.SaidUntil(1, first);
        EXPECT_EQ(Say(s, 1), first);
        EXPECT_EQ(Say(s, 2), "Artist: Caf\xc3\xa9 del Mar");
        EXPECT_EQ(Say(s, 3), "Station: Radio \xc3\x89t\xc3\xa9");
        EXPECT_EQ(Caption(s.app->window), "Quorvelline - " + first);
        // The change comes after the server's pause of four seconds.
        EXPECT_TRUE(WaitUntil(15000, [&] { return Caption(s.app->window) == "Quorvelline - " + second; }))
            << Caption(s.app->window);
        Texts change = s.SaidUntil(1, second);
        EXPECT_NE(std::find(change.begin(), change.end(), second), change.end());
        Close(s.app->window);
        EXPECT_EQ(WaitForExit(*s.app), 0);
        s.app->window = nullptr;
        EXPECT_EQ(SongHistory(s.copy.Path("Quorvelline.db")), (std::vector<std::string>{first, second}));
    }
}

// Chapter moves heard at the device: the sweep's frequency tells where it plays.
TEST(Chapters, NextAndPreviousJumpToChapterStartsInOggAndMp3)
{
    PlaybackSession s("chapters");
    s.copy.WriteIni("Speech", "TrackChange", "0");
    WString ogg = Encode(s.copy, "chapters.ogg", 0, 40,
                         {"sox", "IN", "--comment", "CHAPTER001=00:00:00.000", "--add-comment", "CHAPTER001NAME=Intro",
                          "--add-comment", "CHAPTER002=00:00:10.000", "--add-comment", "CHAPTER002NAME=Middle",
                          "--add-comment", "CHAPTER003=20", "OUT"});
    WString meta = s.copy.MakeFile("chapters.txt", ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=15000\n"
                                                   "title=Opening\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=15000\nEND=40000\n"
                                                   "title=Second part\n");
    WString mp3 = Encode(s.copy, "chapters.mp3", 1, 40,
                         {"ffmpeg", "-v", "error", "-i", "IN", "-i", UnixPath(meta), "-map_metadata", "1",
                          "-map_chapters", "1", "-id3v2_version", "3", "OUT"});
    s.Start({ogg, mp3}, "1");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    ASSERT_TRUE(WaitUntil(5000, [&] { return heard::DeviceFrames(s.wav) > kRate / 2; }));
    EXPECT_EQ(s.Press(kStepUp, 1), Texts{"1 chapter"});

    // Where a key landed, from what the device played right after it.
    auto landed = [&](Keystroke k) {
        Texts said = s.Press(k, 1);
        heard::Heard h = s.After(s.Now());
        return std::make_pair(said.empty() ? std::string() : said.back(),
                              h.position - (heard::kSettle + heard::kWindow / 2) / double(kRate));
    };
    struct Move { Keystroke key; double waitSeconds; const char* said; double at; } moves[] = {
        {kRight, 0, "Chapter 2: Middle", 10},
        {kRight, 0, "Chapter 3: Chapter 3", 20},
        {kLeft, 0, "Chapter 2: Middle", 10},      // within 3 s of chapter 3: the one before
        {kLeft, 4, "Chapter 2: Middle", 10},      // more than 3 s in: its own start
        {kLeft, 0, "Chapter 1: Intro", 0},
        {kLeft, 0, "Beginning", 0},
    };
    for (const Move& m : moves) {
        if (m.waitSeconds > 0) s.Played(s.Now() + static_cast<size_t>(m.waitSeconds * kRate));
        std::pair<std::string, double> got = landed(m.key);
        EXPECT_EQ(got.first, m.said);
        EXPECT_NEAR(got.second, m.at, 0.6) << m.said;
    }
    // The MP3's CHAP frames.
    s.Press(kNext, 0);
    ASSERT_TRUE(WaitUntil(5000, [&] { return s.Press(Digit(0), 1) == Texts{"Filename: chapters.mp3"}; }));
    std::pair<std::string, double> got = landed(kRight);
    EXPECT_EQ(got.first, "Chapter 2: Second part");
    EXPECT_NEAR(got.second, 15, 0.6);
    got = landed(kLeft);
    EXPECT_EQ(got.first, "Chapter 1: Opening");
    EXPECT_NEAR(got.second, 0, 0.6);
}
