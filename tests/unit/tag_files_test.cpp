// Tags of real files opened through the audio library: MP3s with ID3v1, ID3v1.1,
// ID3v2.3 and 2.4 tags (written by FFmpeg and by hand, in each text encoding, with
// COMM and APIC frames), Ogg Vorbis comments, MP4 and APE tags, against the text
// each tag-window command shows and the value each common tag name gives.
#include "gtest_win.h"
#include "native_process.h"
#include "unit/support/temp_tree.h"
#include <windows.h>
#include "base/paths.h"
#include "platform/audio/core/bass.h"
#include "platform/audio/core/bass_modules.h"
#include "platform/paths.h"
#include "playback/player.h"
#include "playback/tags/tags.h"
#include <map>

namespace {

std::string U8(const WString& w) { return WideToUtf8(w); }

// Big-endian size, as ID3v2.3 frame headers use: 300 becomes 00 00 01 2C.
std::string Be32(uint32_t n) { return {char(n >> 24), char((n >> 16) & 0xff), char((n >> 8) & 0xff), char(n & 0xff)}; }
// Seven bits per byte with each top bit clear, as ID3v2 tag sizes and v2.4 frame sizes use: 200
// becomes 00 00 01 48.
std::string SyncSafe(uint32_t n)
{
    return {char((n >> 21) & 0x7f), char((n >> 14) & 0x7f), char((n >> 7) & 0x7f), char(n & 0x7f)};
}
// Little-endian, as the APE fields use.
std::string Le32(uint32_t n) { return {char(n & 0xff), char((n >> 8) & 0xff), char((n >> 16) & 0xff), char(n >> 24)}; }

// A 10-byte header (the four-character id, the payload's size and two zero flag bytes) followed by
// the payload. The size counts the payload only.
std::string Frame(int version, const std::string& id, const std::string& payload)
{
    uint32_t n = static_cast<uint32_t>(payload.size());
    return id + (version == 4 ? SyncSafe(n) : Be32(n)) + std::string(2, '\0') + payload;
}

// The header holds the major version, revision 0, the flags and the sync-safe size of everything
// after its 10 bytes: the extended header, the frames and 16 bytes of zero padding.
std::string Id3v2(int version, const std::string& frames, unsigned char flags = 0, const std::string& ext = "")
{
    std::string body = ext + frames + std::string(16, '\0');
    return std::string("ID3") + char(version) + '\0' + char(flags) + SyncSafe(static_cast<uint32_t>(body.size())) +
           body;
}

// The 128-byte ID3v1 block; `track` 0 leaves the comment its full 30 bytes.
std::string Id3v1(const std::string& title, const std::string& artist, const std::string& album,
                  const std::string& year, const std::string& comment, int track, int genre)
{
    // Pads or cuts a field to exactly `n` bytes. Title, album and year are padded with spaces,
    // while artist and comment are padded with zeros, so both fill styles are read.
    auto field = [](std::string s, size_t n, char pad) {
        s.resize(n, pad);
        return s;
    };
    // "TAG" (3 bytes), title (30), artist (30), album (30), year (4) and comment (30) take 127
    // bytes, and the genre byte makes 128.
    std::string block = "TAG" + field(title, 30, ' ') + field(artist, 30, '\0') + field(album, 30, ' ') +
                        field(year, 4, ' ') + field(comment, 30, '\0');
    // ID3v1.1 form: a zero at byte 125 and the track at byte 126 leave the comment 28 bytes. For
    // example, track 5 puts the byte 5 at offset 126.
    if (track) {
        block[125] = '\0';
        block[126] = char(track);
    }
    return block + char(genre);
}

// Each item is its value's length, zero flags, the key, a NUL and then the value. A 32-byte footer
// follows, with no header: "APETAGEX", version 2000, the size of the items plus the footer, the
// item count, zero flags and 8 zero bytes.
std::string ApeTag(const std::vector<std::pair<std::string, std::string>>& items)
{
    std::string body;
    for (const auto& item : items) body += Le32(uint32_t(item.second.size())) + Le32(0) + item.first + '\0' + item.second;
    return body + "APETAGEX" + Le32(2000) + Le32(uint32_t(body.size() + 32)) + Le32(uint32_t(items.size())) +
           Le32(0) + std::string(8, '\0');
}

// Code units low byte first, with no byte-order mark; callers add marks and terminators
// themselves.
std::string Utf16Le(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s) out += {char(c & 0xff), char(c >> 8)};
    return out;
}
std::string Utf16Be(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s) out += {char(c >> 8), char(c & 0xff)};
    return out;
}

// State shared by the whole suite: the library is started once on device 0, one TempTree holds
// every file, and `body` is a tagless MP3 that cases prepend or append their own tags to.
class TagFiles : public ::testing::Test {
protected:
    static TempTree* tree;
    static bool ready;
    static std::string body;   // an MP3 without any tag
    static void SetUpTestSuite()
    {
        // Removes any test-device list a capture test in the same process may have set, so the
        // library starts on its ordinary devices.
        SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", nullptr);
        ready = BASS_Init(0, 44100, 0, nullptr, nullptr) != FALSE;
        BassInitModules();
        tree = new TempTree();
        // The AAC add-on, as the build writes it beside the program, opens the MP4 file.
        WString addon = tree->File("bass_aac.dll", "QUORVELLINE-ADDON bass_aac.dll\n");
        BASS_PluginLoad(addon.c_str(), BASS_UNICODE);
        std::string raw = ToUnixPath(tree->Path("raw.mp3"));
        // No ID3v2, no ID3v1 and no copied metadata are written, so any tag a case reads is one it
        // added itself.
        RunNative({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=440:d=0.5", "-ac", "1", "-id3v2_version",
                   "0", "-write_id3v1", "0", "-map_metadata", "-1", "-fflags", "+bitexact", raw});
        // If ffmpeg fails, `body` stays empty and SetUp fails every test.
        body = ReadAll(raw);
    }
    static void TearDownTestSuite()
    {
        delete tree;
        BASS_Free();
    }
    void SetUp() override
    {
        if (!ready) FAIL() << "the audio library did not start";
        ASSERT_FALSE(body.empty()) << "ffmpeg made no MP3";
    }
    // Frees the stream after every test, so that none is left open when the suite calls BASS_Free.
    void TearDown() override { Close(); }
    static WString Write(const std::string& name, const std::string& bytes) { return tree->File(name, bytes); }
    // The same half-second tone with the case's options placed before the output path. The path is
    // returned even when ffmpeg fails; that failure is recorded and Open then fails for the case.
    static WString Ffmpeg(const std::string& name, std::vector<std::string> options)
    {
        WString path = tree->Path(name);
        std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=440:d=0.5", "-ac", "1"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(ToUnixPath(path));
        EXPECT_EQ(RunNative(args), 0) << name;
        return path;
    }
    // Opens `path` as the current item the way the player holds it.
    bool Open(const WString& path)
    {
        // The previous item is closed first. Source and info channel are the same handle, and a
        // one-item playlist at index 0 is what the tag texts and the file name read. The globals
        // are set even when opening fails, with handle 0.
        Close();
        DWORD h = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
        g_player.sourceStream = h;
        g_player.infoChannel = h;
        g_player.playlist = {path};
        g_player.currentIndex = 0;
        return h != 0;
    }
    static void Close()
    {
        // Index -1 with no stream is the state in which every text reads "Nothing playing".
        if (g_player.sourceStream) BASS_StreamFree(g_player.sourceStream);
        g_player.sourceStream = g_player.infoChannel = 0;
        g_player.playlist.clear();
        g_player.currentIndex = -1;
    }
};
TempTree* TagFiles::tree = nullptr;
bool TagFiles::ready = false;
std::string TagFiles::body;

// The seven tag-window texts, with "No ..." where a field is absent.
struct Expected {
    const char* title;
    const char* artist;
    const char* album;
    const char* year;
    const char* track;
    const char* genre;
    const char* comment;
};

void ExpectWindowTexts(const Expected& e, const std::string& what)
{
    EXPECT_EQ(U8(GetTitleText()), e.title) << what;
    EXPECT_EQ(U8(GetArtistText()), e.artist) << what;
    EXPECT_EQ(U8(GetAlbumText()), e.album) << what;
    EXPECT_EQ(U8(GetYearText()), e.year) << what;
    EXPECT_EQ(U8(GetTrackText()), e.track) << what;
    EXPECT_EQ(U8(GetGenreText()), e.genre) << what;
    EXPECT_EQ(U8(GetCommentText()), e.comment) << what;
}

}  // namespace

TEST_F(TagFiles, EachTagFormatGivesTheTextsOfTheTagWindow)
{
    // A v2.3 APIC frame of over 300 bytes placed before the text frames. Its picture data holds
    // the bytes "TIT2", yet the expected title is the real TIT2 frame's "Café", so the reader must
    // step over frames by their sizes.
    const std::string apic = Frame(3, "APIC", std::string("\0image/png\0\3\0", 13) + std::string("\x89PNG\0\0TIT2\0\0", 12) +
                                                  std::string(300, '\0'));
    // Thirty 'c' fill the whole ID3v1.0 comment, and the 200- and 150-byte values are far longer
    // than any ID3v1 field.
    const std::string longComment(30, 'c'), longTitle(200, 'x'), longNote(150, 'n');
    struct Case {
        std::string name;
        WString path;
        Expected e;
    } cases[] = {
        {"id3v1.1", Write("v11.mp3", body + Id3v1("Old title", "Old artist", "Old album", "1987", "Old comment", 5, 17)),
         {"Old artist - Old title", "Old artist", "Old album", "1987", "5", "Rock", "Old comment"}},
        {"id3v1.0, genre 100", Write("v10.mp3", body + Id3v1("T", "", "", "", std::string(30, 'c'), 0, 100)),
         {"T", "No artist", "No album", "No year", "No track", "100", longComment.c_str()}},
        {"id3v1, genre 255", Write("v1ff.mp3", body + Id3v1("", "Solo", "", "", "", 0, 255)),
         {"Solo", "Solo", "No album", "No year", "No track", "No genre", "No comment"}},
        {"id3v1 in Latin-1",
         Write("latin1.mp3", body + Id3v1("Caf\xe9", "Bj\xf6rk", "\xc9t\xe9", "", "Tr\xe8s bien", 0, 17)),
         {"Bj\xc3\xb6rk - Caf\xc3\xa9", "Bj\xc3\xb6rk", "\xc3\x89t\xc3\xa9", "No year", "No track", "Rock",
          "Tr\xc3\xa8s bien"}},
        {"id3v1 written in UTF-8", Write("utf8v1.mp3", body + Id3v1("Caf\xc3\xa9", "", "", "", "", 0, 255)),
         {"Caf\xc3\xa9", "No artist", "No album", "No year", "No track", "No genre", "No comment"}},
        {"v2.3 by FFmpeg", Ffmpeg("ff23.mp3", {"-id3v2_version", "3", "-metadata", "title=Caf\xc3\xa9", "-metadata",
                                              "artist=Band", "-metadata", "album=Disc", "-metadata", "date=1999",
                                              "-metadata", "track=7", "-metadata", "genre=Rock", "-metadata",
                                              "comment=Only in TXXX"}),
         {"Band - Caf\xc3\xa9", "Band", "Disc", "1999", "7", "Rock", "Only in TXXX"}},
        {"v2.4 by FFmpeg", Ffmpeg("ff24.mp3", {"-id3v2_version", "4", "-metadata", "title=\xd0\x9f\xd0\xb5\xd1\x81\xd0\xbd\xd1\x8f",
                                              "-metadata", "artist=Band", "-metadata", "date=2004", "-metadata",
                                              "genre=Jazz", "-metadata", "comment=Tr\xc3\xa8s bien"}),
         {"Band - \xd0\x9f\xd0\xb5\xd1\x81\xd0\xbd\xd1\x8f", "Band", "No album", "2004", "No track", "Jazz",
          "Tr\xc3\xa8s bien"}},
        {"v2.3 comments: a player's data under a description first, the comment in another language",
         Write("comms.mp3", Id3v2(3, Frame(3, "COMM", std::string("\0eng", 4) + std::string("iTunNORM\0 0000 0001", 19)) +
                                      Frame(3, "COMM", std::string("\0XXX\0", 5) + "Plain note") +
                                      Frame(3, "TIT2", std::string("\0T", 2))) +
                                 body),
         {"T", "No artist", "No album", "No year", "No track", "No genre", "Plain note"}},
        {"v2.4 comment under a description only", Write("commd.mp3", Id3v2(4, Frame(4, "COMM", std::string("\3fra", 4) +
                                                                                          std::string("Notes\0Bien", 10))) +
                                                                         body),
         {"No title", "No artist", "No album", "No year", "No track", "No genre", "Bien"}},
        {"v2.3 by hand, every encoding, APIC first",
         Write("hand23.mp3",
               Id3v2(3, apic + Frame(3, "TIT2", std::string("\0Caf\xe9", 5)) +
                            Frame(3, "TPE1", std::string("\1\xfe\xff", 3) + Utf16Be(u"Bänd")) +
                            Frame(3, "TALB", std::string("\1\xff\xfe", 3) + Utf16Le(u"Älbum") + std::string(2, '\0')) +
                            Frame(3, "TCON", std::string("\2", 1) + Utf16Be(u"Tönes")) +
                            Frame(3, "TRCK", std::string("\3" "4/12", 5)) +
                            Frame(3, "COMM", std::string("\1eng\xff\xfe", 6) + Utf16Le(u"desc") +
                                                 std::string("\0\0\xff\xfe", 4) + Utf16Le(u"Nice"))) +
                   body),
         {"B\xc3\xa4nd - Caf\xc3\xa9", "B\xc3\xa4nd", "\xc3\x84lbum", "No year", "4/12", "T\xc3\xb6nes", "Nice"}},
        {"v2.4 by hand, extended header, long frames",
         Write("hand24.mp3", Id3v2(4,
                                   Frame(4, "TIT2", "\3" + std::string(200, 'x')) +
                                       Frame(4, "COMM", std::string("\0eng\0", 5) + std::string(150, 'n')) +
                                       Frame(4, "TDRC", "\3" "2010-05"),
                                   0x40, SyncSafe(6) + std::string("\1\0", 2)) +
                                 body),
         {longTitle.c_str(), "No artist", "No album", "2010-05", "No track", "No genre", longNote.c_str()}},
        {"Vorbis comments", WString(), {"Band - Song", "Band", "Disc", "2011", "9", "Folk", "About it"}},
        {"MP4", Ffmpeg("m.m4a", {"-metadata", "title=Song", "-metadata", "artist=Band", "-metadata", "album=Disc",
                                 "-metadata", "date=2001", "-metadata", "track=3", "-metadata", "genre=Jazz",
                                 "-metadata", "comment=Hi"}),
         {"Band - Song", "Band", "Disc", "2001", "3", "Jazz", "Hi"}},
        {"APE", Write("ape.mp3", body + ApeTag({{"Title", "Song"}, {"Artist", "Band"}, {"Album", "Disc"}, {"Year", "1990"},
                                                {"Track", "2"}, {"Genre", "Pop"}, {"Comment", "Ape note"}})),
         {"Band - Song", "Band", "Disc", "1990", "2", "Pop", "Ape note"}},
        {"no tags", Ffmpeg("plain.wav", {}),
         {"No title", "No artist", "No album", "No year", "No track", "No genre", "No comment"}},
    };
    {
        // The Vorbis file comes from sox, so its path is filled in here by case name. The artist
        // key is written in lower case and still gives "Band".
        WString ogg = tree->Path("c.ogg");
        EXPECT_EQ(RunNative({"sox", "-n", "--comment", "TITLE=Song", "--add-comment", "artist=Band", "--add-comment",
                             "ALBUM=Disc", "--add-comment", "DATE=2011", "--add-comment", "TRACKNUMBER=9",
                             "--add-comment", "GENRE=Folk", "--add-comment", "DESCRIPTION=About it", ToUnixPath(ogg),
                             "synth", "0.5", "sine", "440"}),
                  0);
        for (Case& c : cases)
            if (c.name == "Vorbis comments") c.path = ogg;
    }
    for (const Case& c : cases) {
        // The library's error code names why a file would not open.
        ASSERT_TRUE(Open(c.path)) << c.name << " " << BASS_ErrorGetCode();
        ExpectWindowTexts(c.e, c.name);
        // The file-name text is the last part of the opened path.
        EXPECT_EQ(U8(GetFileNameText()), U8(FileNameFromPath(c.path))) << c.name;
    }
}

// Common names reach stored frames: "title" in lower case finds TITLE, and TRACK and TRACKNUMBER
// both give "5/9". YEAR gives "" even though DATE holds 2004, and absent names give "".
TEST_F(TagFiles, CommonNamesFindTheirFramesAndListEntries)
{
    WString v24 = Ffmpeg("names24.mp3", {"-id3v2_version", "4", "-metadata", "title=T", "-metadata", "date=2004",
                                         "-metadata", "track=5/9"});
    ASSERT_TRUE(Open(v24));
    DWORD ch = GetTagChannel();
    std::map<std::string, std::string> expected = {{"TITLE", "T"},   {"title", "T"},    {"DATE", "2004"}, {"YEAR", ""},
                                                   {"TRACK", "5/9"}, {"TRACKNUMBER", "5/9"}, {"ARTIST", ""}, {"ENCODER", ""}};
    for (const auto& e : expected) EXPECT_EQ(GetTagValue(ch, e.first.c_str()), e.second) << e.first;
    // Channel 0 stands for no channel and gives an empty value.
    EXPECT_EQ(GetTagValue(0, "TITLE"), "");
}

TEST_F(TagFiles, StreamFormatDurationAndNothingPlaying)
{
    WString wav = tree->Path("fmt.wav");
    // 44100 frames per second times 16 bits of one channel is 705600 bits/s, shown as "706 kbps".
    // The 2.5-second length shows as "0:02", so part seconds are dropped.
    ASSERT_EQ(RunNative({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", ToUnixPath(wav), "synth", "2.5", "sine", "440"}), 0);
    ASSERT_TRUE(Open(wav));
    EXPECT_EQ(U8(GetStreamInfoText()), "706 kbps, 44100 Hz, Mono");
    EXPECT_EQ(U8(GetDurationText()), "0:02");
    Close();
    // With nothing open, every text, the file name included, gives the same placeholder.
    for (WString (*text)() : {GetTitleText, GetArtistText, GetAlbumText, GetYearText, GetTrackText, GetGenreText,
                              GetCommentText, GetStreamInfoText, GetDurationText, GetFileNameText})
        EXPECT_EQ(U8(text()), "Nothing playing");
    // A URL is shown whole, even with no stream open.
    g_player.playlist = {u"http://example.com/live?x=1"};
    g_player.currentIndex = 0;
    EXPECT_EQ(U8(GetFileNameText()), "http://example.com/live?x=1");
    // The name follows the last separator, whichever kind it is ("a.mp3"); a name with no
    // separator is shown as it stands.
    g_player.playlist = {u"C:\\music/sub\\a.mp3", u"relative.ogg"};
    EXPECT_EQ(U8(GetFileNameText()), "a.mp3");
    g_player.currentIndex = 1;
    EXPECT_EQ(U8(GetFileNameText()), "relative.ogg");
}
