// Reading tag blocks: stream titles and their artist/title split, header lines,
// ID3v2 frames in versions 2.2 to 2.4 and the text encodings of ID3v2, the ID3v1
// block, chapters from Vorbis comments and CHAP frames, and the bounds of every
// walk over malformed and mutated blocks.
#include "gtest_win.h"
#include <random>
#include <string>
#include <vector>
#include <windows.h>
#include "playback/tags/chapters.h"
#include "playback/tags/id3v2.h"
#include "playback/tags/tags.h"

namespace {

std::string Frame(const std::string& id, const std::string& payload, bool syncSafe)
{
    size_t n = payload.size();
    // Each of the 4 size bytes carries 7 bits when syncSafe is set and 8 bits otherwise, most
    // significant first. For example, a 200-byte payload gives 0,0,1,0x48 as syncsafe (200 = 1·128
    // + 72) and 0,0,0,0xC8 as plain big-endian.
    std::string size = syncSafe ? std::string{char((n >> 21) & 0x7f), char((n >> 14) & 0x7f), char((n >> 7) & 0x7f),
                                              char(n & 0x7f)}
                                : std::string{char(n >> 24), char((n >> 16) & 0xff), char((n >> 8) & 0xff), char(n & 0xff)};
    // The frame is the 4-character id, the 4 size bytes, two zero flag bytes and then the payload,
    // so the stated size counts only the payload.
    return id + size + std::string(2, '\0') + payload;
}

std::string Tag(int version, const std::string& frames)
{
    // The stated size also counts the 20 zero bytes appended after the frames, so a reader must
    // stop at padding inside the tag. For example, 30 bytes of frames state 50, written as
    // 0,0,0,0x32.
    size_t n = frames.size() + 20;   // with some padding
    // The header is 10 bytes: "ID3", the major version, a zero revision byte, a zero flags byte
    // and the syncsafe size.
    std::string header = std::string("ID3") + char(version) + '\0' + '\0' +
                         std::string{char((n >> 21) & 0x7f), char((n >> 14) & 0x7f), char((n >> 7) & 0x7f), char(n & 0x7f)};
    return header + frames + std::string(20, '\0');
}

}  // namespace

TEST(Tags, StreamTitlesSplitIntoArtistAndTitle)
{
    // A null value leaves the extracted string unchecked. These cases show that the value ends at
    // its closing quote with or without ';', that either quote style works, and that the key name
    // is matched with case. Embedded title/text and artist attributes take precedence over the
    // plain " - " split.
    struct Case { const char* meta; const char* value; const char* artist; const char* title; } cases[] = {
        {"StreamTitle='Artist - Song';", "Artist - Song", "Artist", "Song"},
        {"StreamTitle='Just a song';StreamUrl='';", "Just a song", "", "Just a song"},
        {"StreamTitle='Ends without the semicolon'", "Ends without the semicolon", "", "Ends without the semicolon"},
        {"StreamTitle=\"Double quoted\"", "Double quoted", "", "Double quoted"},
        {"StreamTitle='Band - text=\"Tune\" song_spot=\"M\" length=\"00:03:00\"';", nullptr, "Band", "Tune"},
        {"StreamTitle='title=\"Tune\" artist=\"Band\"';", nullptr, "Band", "Tune"},
        {"StreamTitle='';", "", "", ""},
        {"streamtitle='case matters';", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meta);
        std::string value = GetQuotedMetaValue(c.meta, "StreamTitle");
        if (c.value) {
            EXPECT_EQ(value, c.value);
        }
        // Both outputs start as "x", so an expected empty artist shows that the split overwrites
        // it when there is no separator.
        std::string artist = "x", title = "x";
        SplitArtistTitle(value, artist, title);
        // An empty value skips the artist and title checks, so what the split writes for empty
        // input is not pinned here.
        if (value.empty()) continue;
        EXPECT_EQ(artist, c.artist);
        EXPECT_EQ(title, c.title);
    }
    // A null metadata pointer yields an empty string.
    EXPECT_EQ(GetQuotedMetaValue(nullptr, "StreamTitle"), "");
}

TEST(Tags, HeaderLinesAreFoundByNameWithoutRegardToCase)
{
    // The block is a run of NUL-terminated lines. They end in \r, \r\n, \n or nothing, and the
    // spaces after a colon are dropped from the value.
    const char raw[] = "HTTP/1.0 200 OK\0Content-Type: audio/mpeg\r\0ICY-NAME:   Test Radio\r\n\0"
                       "icy-br: 128kbps\nicy-genre: Tones\n\0";
    // sizeof also counts the literal's own terminating NUL, so the block ends with the empty
    // string that closes the list.
    const std::string block(raw, sizeof raw);
    EXPECT_EQ(GetHeaderValue(block.c_str(), "content-type"), "audio/mpeg");
    EXPECT_EQ(GetHeaderValue(block.c_str(), "icy-name"), "Test Radio");
    EXPECT_EQ(GetHeaderValue(block.c_str(), "icy-br"), "128kbps");
    EXPECT_EQ(GetHeaderValue(block.c_str(), "icy-genre"), "Tones");
    // "icy" is a prefix of several names, but only a whole name matches.
    EXPECT_EQ(GetHeaderValue(block.c_str(), "icy"), "");
    EXPECT_EQ(GetHeaderValue(block.c_str(), "icy-url"), "");
    EXPECT_EQ(GetHeaderValue(nullptr, "icy-name"), "");
    // The 24 bytes hold two NUL-terminated name=value entries and the final empty string. The
    // names are matched without case, and "TIT" does not match the prefix of TITLE.
    const std::string list("TITLE=Song\0artist=Band\0\0", 24);
    EXPECT_EQ(FindNameValueTag(list.c_str(), "ARTIST"), "Band");
    EXPECT_EQ(FindNameValueTag(list.c_str(), "TIT"), "");
}

// Stations send their titles and names in UTF-8 or in Latin-1 (Windows-1252): text
// that is not valid UTF-8 is read in that code page, valid UTF-8 is kept.
TEST(Tags, StreamTitlesAndHeadersInLatin1OrUtf8)
{
    // The first two raw strings are not valid UTF-8 and go through the code page. The third is
    // already UTF-8 and is kept byte for byte, and plain ASCII is unchanged.
    struct Case { const char* raw; const char* utf8; } cases[] = {
        {"Caf\xe9 del Mar - Se\xf1orita", "Caf\xc3\xa9 del Mar - Se\xc3\xb1orita"},
        {"Rock\x92n \x80 5", "Rock\xe2\x80\x99n \xe2\x82\xac 5"},
        {"Caf\xc3\xa9 \xf0\x9f\x8e\xb5", "Caf\xc3\xa9 \xf0\x9f\x8e\xb5"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        // The same conversion applies with single and with double quotes.
        EXPECT_EQ(GetQuotedMetaValue(("StreamTitle='" + std::string(c.raw) + "';").c_str(), "StreamTitle"), c.utf8);
        EXPECT_EQ(GetQuotedMetaValue(("StreamTitle=\"" + std::string(c.raw) + "\"").c_str(), "StreamTitle"), c.utf8);
        // The header block needs the two trailing NULs: one ends the line and one is the empty
        // string that ends the list.
        std::string block = "ICY 200 OK\r\n" + std::string("icy-name: ") + c.raw + "\r\n";
        block += std::string(2, '\0');
        EXPECT_EQ(GetHeaderValue(block.c_str(), "icy-name"), c.utf8);
        std::string id3 = "TAG" + std::string(c.raw);
        // The NUL padding fills the 128-byte ID3v1 block and ends the title field inside its 30
        // bytes.
        id3.resize(128, '\0');
        EXPECT_EQ(ReadId3v1(id3.c_str()).title, c.utf8);
    }
}

TEST(Tags, Id3v2FramesByVersion)
{
    // The first payload byte is the ID3v2 text encoding: 3 is UTF-8 and 0 is Latin-1.
    std::string payload = std::string(1, '\3') + "Song";
    // A size byte with its top bit clear reads the same both ways; 0x80 in the size
    // is syncsafe in 2.4 only.
    std::string v24 = Tag(4, Frame("TIT2", payload, true) + Frame("TPE1", std::string(1, '\0') + "Band", true));
    EXPECT_EQ(FindId3v2Frame(v24.c_str(), "TIT2"), "Song");
    EXPECT_EQ(FindId3v2Frame(v24.c_str(), "TPE1"), "Band");
    std::string longText(200, 'a');
    // A 201-byte payload needs more than 7 bits. It is written 0,0,1,0x49 as syncsafe in 2.4 and
    // 0,0,0,0xC9 in 2.3, so the reader must decode the size by version to find the whole text.
    std::string v24long = Tag(4, Frame("TALB", std::string(1, '\3') + longText, true));
    EXPECT_EQ(FindId3v2Frame(v24long.c_str(), "TALB"), longText);
    std::string v23long = Tag(3, Frame("TALB", std::string(1, '\3') + longText, false));
    EXPECT_EQ(FindId3v2Frame(v23long.c_str(), "TALB"), longText);
    // COMM: encoding, language, an empty description, the text.
    std::string comm = Tag(3, Frame("COMM", std::string(1, '\0') + "eng" + std::string(1, '\0') + "Nice", false));
    EXPECT_EQ(FindId3v2Frame(comm.c_str(), "COMM"), "Nice");
    // ID3v2.2 has 6-byte frame headers: nothing is read.
    std::string v22 = std::string("ID3\2\0\0\0\0\0\x20", 10) + "TT2" + std::string("\0\0\5", 3) + "\0Song" +
                      std::string(20, '\0');
    EXPECT_EQ(FindId3v2Frame(v22.c_str(), "TIT2"), "");
    // A frame absent from the tag gives an empty string.
    EXPECT_EQ(FindId3v2Frame(v24.c_str(), "TALB"), "");
}

TEST(Tags, Id3v2TextEncodings)
{
    // Each data string starts with the encoding byte. UTF-16 text ends at a two-byte zero unit and
    // Latin-1 text at a single NUL. Encoding 2 has no byte-order mark, an unknown encoding gives
    // nothing, and a lone encoding byte gives an empty string.
    struct Case { std::string data; const char* text; } cases[] = {
        {std::string("\0Caf\xe9\0\0", 7), "Caf\xc3\xa9"},
        {std::string("\1\xff\xfe" "A\0\xe9\0\0\0", 9), "A\xc3\xa9"},
        {std::string("\1\xfe\xff\0A\0\xe9", 7), "A\xc3\xa9"},
        {std::string("\2\0A\0B\0\0", 7), "AB"},
        {std::string("\3Caf\xc3\xa9\0", 7), "Caf\xc3\xa9"},
        {std::string("\4text", 5), ""},
        {std::string("\0", 1), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeId3Text(reinterpret_cast<const unsigned char*>(c.data.data()), c.data.size()), c.text)
            << c.data;
    }
}

// ---- Bounds: every block below ends right at an inaccessible page, so a read
// past its end stops the test program.


namespace {

// A copy of `bytes` that ends exactly where an inaccessible page begins.
class Fenced {
public:
    explicit Fenced(const std::string& bytes)
    {
        const size_t page = 4096;
        // The size is rounded up to whole pages with one extra page for the fence. For example, 3
        // bytes give 8192, with the second page made inaccessible.
        size_ = (bytes.size() + page - 1) / page * page + page;
        base_ = static_cast<unsigned char*>(VirtualAlloc(nullptr, size_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old = 0;
        VirtualProtect(base_ + size_ - page, page, PAGE_NOACCESS, &old);
        // The copy is placed so its last byte sits right before the fence. For 3 bytes, data_ is
        // base_ + 4093, so reading byte 3 faults.
        data_ = base_ + size_ - page - bytes.size();
        // An empty input leaves data_ pointing at the fence itself, so any read of it faults.
        if (!bytes.empty()) memcpy(data_, bytes.data(), bytes.size());
        length_ = bytes.size();
    }
    // MEM_RELEASE takes size 0 and releases the whole reservation, the fence page included.
    ~Fenced() { VirtualFree(base_, 0, MEM_RELEASE); }
    // Copying is deleted so that no two objects release the same allocation.
    Fenced(const Fenced&) = delete;
    Fenced& operator=(const Fenced&) = delete;
    const unsigned char* Bytes() const { return data_; }
    const char* Text() const { return reinterpret_cast<const char*>(data_); }
    size_t Length() const { return length_; }

private:
    unsigned char* base_ = nullptr;
    unsigned char* data_ = nullptr;
    size_t size_ = 0, length_ = 0;
};

// The value is big-endian, as CHAP times are stored. For example, 1000 gives 00 00 03 E8.
std::string Be32(uint32_t n) { return {char(n >> 24), char((n >> 16) & 0xff), char((n >> 8) & 0xff), char(n & 0xff)}; }

// A frame with its 4 size bytes given as they are.
std::string RawFrame(const std::string& id, const std::string& size, const std::string& payload)
{
    // The size bytes are used exactly as given, so tests can state sizes that neither encoding
    // would produce or that disagree with the payload.
    return id + size + std::string(2, '\0') + payload;
}

// A tag whose header states exactly the bytes that follow it.
std::string ExactTag(int version, const std::string& body, unsigned char flags = 0)
{
    // No padding is added, so the stated size ends exactly at the last byte. With the block
    // fenced, any read past the stated tag faults. A flags value of 0x40 marks an extended header.
    size_t n = body.size();
    return std::string("ID3") + char(version) + '\0' + char(flags) +
           std::string{char((n >> 21) & 0x7f), char((n >> 14) & 0x7f), char((n >> 7) & 0x7f), char(n & 0x7f)} + body;
}

std::string ChapFrame(int version, const std::string& element, uint32_t startMs, const std::string& subFrames)
{
    // The CHAP payload is the element id and its NUL, then start and end times in milliseconds
    // (the end is start + 1000), two all-ones offset fields, and the sub-frames. Sizes are
    // syncsafe only for version 4.
    return Frame("CHAP", element + '\0' + Be32(startMs) + Be32(startMs + 1000) + Be32(0xffffffff) + Be32(0xffffffff) +
                             subFrames,
                 version == 4);
}

std::string Titles(const std::vector<Chapter>& list)
{
    std::string out;
    // Each chapter becomes its start in seconds to one decimal, then its title and '|', so a whole
    // list compares as one string. For example: "0.0 Intro|330.5 Chapter 2|".
    for (const Chapter& c : list) out += StrPrintf("%.1f %s|", c.startSeconds, WideToUtf8(c.title).c_str());
    return out;
}

}  // namespace

TEST(TagBounds, TheFenceStopsReadsPastTheEnd)
{
    Fenced f("abc");
    // This checks the fence itself: the 3 copied bytes are readable and the byte after them is
    // not.
    EXPECT_FALSE(IsBadReadPtr(f.Bytes(), 3));
    EXPECT_TRUE(IsBadReadPtr(f.Bytes() + 3, 1));
}

TEST(TagBounds, MalformedFramesStayInsideTheirBlock)
{
    // Each case gives what is broken, the block, the frame id to look up and the expected text. A
    // syncsafe size of 80 80 80 85 still finds "Song" because the low 7 bits of each byte give 5,
    // the payload length. All ones give 0x0fffffff, which runs past the tag. A 16-byte cut leaves
    // only 6 bytes of the frame header after the 10-byte tag header.
    struct Case { const char* what; std::string block; const char* id; const char* text; } cases[] = {
        {"odd-length UTF-16", ExactTag(3, Frame("TIT2", std::string("\1\xff\xfe" "A\0B", 6), false)), "TIT2", "A"},
        {"UTF-16 without room for its mark", ExactTag(3, Frame("TIT2", std::string("\1\xff", 2), false)), "TIT2", ""},
        {"UTF-16BE of one byte", ExactTag(3, Frame("TIT2", std::string("\2A", 2), false)), "TIT2", ""},
        {"description without terminator",
         ExactTag(3, Frame("COMM", std::string("\0eng", 4) + "no terminator here", false)), "COMM", ""},
        {"UTF-16 description without terminator",
         ExactTag(3, Frame("COMM", std::string("\1eng\xff\xfe" "d\0e", 9), false)), "COMM", ""},
        {"COMM shorter than its language", ExactTag(3, Frame("COMM", std::string("\0en", 3), false)), "COMM", ""},
        {"frame size beyond the tag",
         ExactTag(3, RawFrame("TIT2", Be32(0x7fffffff), "\3Song") + Frame("TPE1", "\3" "Band", false)), "TPE1", ""},
        {"syncsafe size with its top bits set",
         ExactTag(4, RawFrame("TIT2", "\x80\x80\x80\x85", "\3Song")), "TIT2", "Song"},
        {"syncsafe size of all ones", ExactTag(4, RawFrame("TIT2", "\xff\xff\xff\xff", "\3Song")), "TIT2", ""},
        {"extended header past the tag", ExactTag(3, Be32(0xfffffff0) + Frame("TIT2", "\3Song", false), 0x40), "TIT2",
         ""},
        {"tag cut inside a frame header", ExactTag(3, Frame("TIT2", "\3Song", false)).substr(0, 16), "TIT2", ""},
        {"header alone", std::string("ID3\3\0\0\0\0\0\0", 10), "TIT2", ""},
    };
    for (const Case& c : cases) {
        Fenced f(c.block);
        EXPECT_EQ(FindId3v2FrameIn(f.Bytes(), f.Length(), c.id), c.text) << c.what;
        std::vector<Chapter> chapters;
        // None of these blocks holds a CHAP frame, but the chapter walk still covers the same
        // broken bytes and must produce nothing.
        AppendId3v2Chapters(f.Bytes(), f.Length(), chapters);
        EXPECT_TRUE(chapters.empty()) << c.what;
    }
    // A header that states more than the block holds: nothing past the block is read.
    std::string tag = ExactTag(3, Frame("TPE1", "\3" "Band", false) + Frame("TIT2", "\3" "Song and more", false));
    // The header still states the full size, but the block handed over is 4 bytes shorter. The
    // 15-byte TPE1 frame lies wholly inside, while 4 bytes of TIT2's payload are cut off.
    Fenced cut(tag.substr(0, tag.size() - 4));
    EXPECT_EQ(FindId3v2FrameIn(cut.Bytes(), cut.Length(), "TPE1"), "Band");
    EXPECT_EQ(FindId3v2FrameIn(cut.Bytes(), cut.Length(), "TIT2"), "");
    // Text decoding of an odd UTF-16 run and of a lone encoding byte.
    Fenced odd(std::string("\2\0A\0", 4));
    EXPECT_EQ(DecodeId3Text(odd.Bytes(), odd.Length()), "A");
}

TEST(TagBounds, ChapFramesWithBrokenPartsAreSkippedOrNamedByNumber)
{
    std::string title = Frame("TIT2", "\3Named", false);
    // The first CHAP has no NUL within its 6 bytes and the second has only 7 bytes after its id,
    // so both are skipped. The third keeps its 5 s start but gets a numbered name, because its
    // TIT2 claims 500 bytes.
    std::string frames =
        RawFrame("CHAP", Be32(6), std::string("noterm", 6)) +                        // id without its NUL
        RawFrame("CHAP", Be32(10), std::string("c0\0", 3) + std::string(7, '\0')) +  // fewer than 16 bytes after it
        ChapFrame(3, "c1", 5000, RawFrame("TIT2", Be32(500), "\3Past the end")) +    // sub-frame beyond the chapter
        ChapFrame(3, "c2", 1000, title);
    Fenced f(ExactTag(3, frames));
    std::vector<Chapter> chapters;
    AppendId3v2Chapters(f.Bytes(), f.Length(), chapters);
    // The surviving chapters come out by start time: c2 at 1000 ms before c1 at 5000 ms.
    EXPECT_EQ(Titles(chapters), "1.0 Named|5.0 Chapter 1|");
}

TEST(TagBounds, UtfCutsEndOnWholeCharacters)
{
    std::string text = "ab\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5";   // a b é € 🎵
    // The characters take 1, 1, 2, 3 and 4 bytes, 11 in all. A limit inside a character falls back
    // to its first byte: 10 lands in the 4-byte character and keeps 7 bytes, and 5 lands in the
    // 3-byte one and keeps 4.
    struct Case { size_t limit; const char* kept; } cases[] = {
        {100, "ab\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5"}, {11, "ab\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5"},
        {10, "ab\xc3\xa9\xe2\x82\xac"}, {7, "ab\xc3\xa9\xe2\x82\xac"}, {6, "ab\xc3\xa9"}, {5, "ab\xc3\xa9"},
        {3, "ab"}, {2, "ab"}, {0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(LimitUtf8(text, c.limit), c.kept) << c.limit;
}

// ---- The ID3v1 block and the genre lists.

TEST(Id3v1, FieldsTrackByteAndGenres)
{
    // The layout is "TAG", 30 bytes each of title, artist and album, 4 bytes of year, 28 of
    // comment, a zero byte, the track byte 0x0c = 12 and the genre byte 0x34 = 52. Trailing spaces
    // and NULs are trimmed, so the all-space album is empty, and the year ends at its NUL.
    std::string block = "TAG" + std::string("Title   ") + std::string(22, ' ') + "Artist" + std::string(24, '\0') +
                        std::string(30, ' ') + std::string("99\0 ", 4) + "A comment" + std::string(19, ' ') + '\0' + '\x0c' + '\x34';
    ASSERT_EQ(block.size(), 128u);
    Id3v1Fields f = ReadId3v1(block.c_str());
    EXPECT_TRUE(f.present);
    EXPECT_EQ(f.title, "Title");
    EXPECT_EQ(f.artist, "Artist");
    EXPECT_EQ(f.album, "");
    EXPECT_EQ(f.year, "99");
    EXPECT_EQ(f.comment, "A comment");
    EXPECT_EQ(f.track, 12);
    EXPECT_EQ(f.genre, 52);
    // The genre tables are indexed by the genre byte; these entries are spot checks of their
    // contents.
    EXPECT_STREQ(g_id3v1GenreNames[52], "Electronic");
    EXPECT_STREQ(g_id3v1GenreNames[67], "Psychadelic");
    EXPECT_STREQ(g_id3v1GenreNames[79], "Hard Rock");
    EXPECT_STREQ(g_id3v1BasicGenreNames[17], "Rock");
    EXPECT_STREQ(g_id3v1BasicGenreNames[19], "Industrial");
    // ID3v1.0: byte 125 belongs to the comment, so there is no track.
    block[125] = 'x';
    f = ReadId3v1(block.c_str());
    EXPECT_EQ(f.track, 0);
    // The comment then spans all 30 bytes, so the inner spaces stay and the former track byte ends
    // it.
    EXPECT_EQ(f.comment, "A comment" + std::string(19, ' ') + "x\x0c");
    EXPECT_FALSE(ReadId3v1(nullptr).present);
    // A null pointer and a block that does not start with "TAG" both report no tag.
    EXPECT_FALSE(ReadId3v1(std::string(128, 'x').c_str()).present);
}

// ---- Chapters.

TEST(Chapters, VorbisCommentsGiveChaptersInNumberOrder)
{
    // Keys are CHAPTERn=time and CHAPTERnNAME=name, with the number compared by value and the name
    // key matched without case; a later name replaces an earlier one. Times may be seconds, m:ss
    // or h:mm:ss.fff, for example 00:05:30.5 = 330.5 and 1:30 = 90. Number 0 is ignored. A chapter
    // without a usable time is kept only as chapter 1, starting at 0, and an unnamed chapter is
    // called by its number.
    struct Case { std::vector<std::string> comments; const char* chapters; } cases[] = {
        {{"CHAPTER001=00:00:00.000", "CHAPTER001NAME=Intro", "CHAPTER002=00:05:30.5"},
         "0.0 Intro|330.5 Chapter 2|"},
        {{"CHAPTER000=0:00:00"}, ""},
        {{"CHAPTER003=90"}, "90.0 Chapter 3|"},
        {{"chapter002name=Second", "Chapter002=1:30", "CHAPTER002NAME=Renamed"}, "90.0 Renamed|"},
        {{"CHAPTER2NAME=No time", "CHAPTER1NAME=First"}, "0.0 First|"},
        {{"CHAPTER10=5", "CHAPTER9=10"}, "10.0 Chapter 9|5.0 Chapter 10|"},
        {{"CHAPTERX=5", "CHAPTER=5", "CHAPTER004LANG=en", "TITLE=CHAPTER001=3"}, ""},
        // Numbers past what an int holds are ignored, whatever they would wrap to;
        // a large one that fits is one chapter, with nothing made for the numbers below it.
        {{"CHAPTER4294967297=5", "CHAPTER99999999999999999999=7"}, ""},
        {{"CHAPTER2000000000=12"}, "12.0 Chapter 2000000000|"},
        // A time that is not a number is no start: the first chapter starts at 0, the others are dropped.
        {{"CHAPTER001=NAnEIMr", "CHAPTER002=nan", "CHAPTER003=1:2:nan", "CHAPTER004=4"}, "0.0 Chapter 1|4.0 Chapter 4|"},
        // Nor is an infinite time or one before the start.
        {{"CHAPTER001=1e999", "CHAPTER002=-5", "CHAPTER003=-1:30", "CHAPTER004=1:-90", "CHAPTER005=5"},
         "0.0 Chapter 1|5.0 Chapter 5|"},
    };
    for (const Case& c : cases) {
        std::string list;
        // Each comment is NUL-terminated and a final empty string closes the list. Fenced, the
        // parser faults if it reads past that terminator.
        for (const std::string& s : c.comments) list += s + '\0';
        list += '\0';
        Fenced f(list);
        std::vector<Chapter> chapters;
        AppendVorbisChapters(f.Text(), chapters);
        EXPECT_EQ(Titles(chapters), c.chapters) << c.comments[0];
    }
}

TEST(Chapters, Id3v2ChapFramesAreSortedByStartAndNamedFromTit2)
{
    for (int version : {3, 4}) {
        bool v4 = version == 4;
        // The tag-level TIT2 outside any CHAP must not name a chapter. Chapter "a" has its TIT2
        // after a TPE1, and "b" uses UTF-16 with a byte-order mark. "c" has no sub-frames and is
        // named by number.
        std::string frames = Frame("TIT2", "\3Album title", v4) +
                             ChapFrame(version, "b", 60000, Frame("TIT2", std::string("\1\xff\xfe" "T\0w\0o\0", 9), v4)) +
                             ChapFrame(version, "a", 0, Frame("TPE1", "\3x", v4) + Frame("TIT2", std::string("\0One", 4), v4)) +
                             ChapFrame(version, "c", 125500, "");
        Fenced f(ExactTag(version, frames));
        std::vector<Chapter> chapters;
        AppendId3v2Chapters(f.Bytes(), f.Length(), chapters);
        // The order follows start time, not frame order: a at 0 ms, b at 60000 ms, c at 125500 ms.
        EXPECT_EQ(Titles(chapters), "0.0 One|60.0 Two|125.5 Chapter 3|") << version;
    }
}

TEST(Chapters, AHandedOverListIsKeptForOneBuildOnly)
{
    g_player.chapters.clear();
    // The external list sets a flag that the next build reads instead of the tags.
    SetExternalChapters({{0, u"Cold open"}, {42.5, u"Interview"}});
    EXPECT_TRUE(g_player.externalChaptersSet);
    BuildChapterList(0);
    ASSERT_EQ(g_player.chapters.size(), 2u);
    EXPECT_EQ(g_player.chapters[1].title, u"Interview");
    // The build consumes the list and clears the flag, so the second build has no source of
    // chapters.
    EXPECT_FALSE(g_player.externalChaptersSet);
    BuildChapterList(0);
    EXPECT_TRUE(g_player.chapters.empty());
    // An empty list clears the current one and lets the next open read tags.
    g_player.chapters = {{1, u"Old"}};
    // Even an empty list clears the current chapters and leaves the flag unset.
    SetExternalChapters({});
    EXPECT_TRUE(g_player.chapters.empty());
    EXPECT_FALSE(g_player.externalChaptersSet);
}

// ---- Mutated blocks: thousands of them, from a fixed seed, through every reader.

TEST(TagBounds, MutatedBlocksNeverReadOutsideThemselves)
{
    // The fixed seed makes every run mutate the same bytes, so a fault can be reproduced.
    std::mt19937 random(20240611);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    const std::string utf16 = std::string("\1\xff\xfe" "S\0o\0n\0g\0\0\0", 13);
    std::vector<std::string> tags;
    for (int version : {3, 4}) {
        bool v4 = version == 4;
        tags.push_back(ExactTag(version, Frame("TIT2", utf16, v4) + Frame("TPE1", "\3" "Band", v4) +
                                             Frame("COMM", std::string("\1eng\xff\xfe\0\0\xff\xfe" "N\0", 12), v4) +
                                             ChapFrame(version, "ch1", 1000, Frame("TIT2", utf16, v4)) +
                                             ChapFrame(version, "ch2", 2000, Frame("TIT2", "\0Two", v4)) +
                                             std::string(8, '\0')));
        // The second tag per version sets the extended-header flag, with a 6-byte extended header
        // ahead of a 40-byte APIC and a UTF-16BE TALB.
        tags.push_back(ExactTag(version, Be32(6) + std::string(6, '\0') + Frame("APIC", std::string(40, '\xff'), v4) +
                                             Frame("TALB", "\2\0A\0B", v4),
                                0x40));
    }
    const char rawList[] = "CHAPTER001=0:01:02.5\0CHAPTER001NAME=One\0CHAPTER002=90\0TITLE=Song\0ARTIST=Band\0";
    const char rawHeaders[] = "HTTP/1.0 200 OK\r\n\0icy-name: Radio\r\n\0icy-br: 128\nicy-genre: Tones\n\0";
    // sizeof includes each literal's own NUL, giving the double NUL that ends the list.
    const std::string list(rawList, sizeof rawList), headers(rawHeaders, sizeof rawHeaders);   // with the ending empty string
    const std::string meta = "StreamTitle='Band - text=\"Song\" artist=\"X\"';StreamUrl='';";
    const char* ids[] = {"TIT2", "TPE1", "TALB", "COMM", "CHAP", "APIC"};
    auto mutate = [&](std::string s, size_t keepTail) {
        // Each call makes 1 to 8 byte changes. Two in three take a delimiter or boundary value
        // from the table, the rest a random byte. One call in four also erases up to 11 bytes.
        int changes = 1 + static_cast<int>(pick(8));
        for (int i = 0; i < changes && s.size() > keepTail; ++i) {
            // Positions are drawn only below s.size() - keepTail, so the last keepTail bytes, the
            // list terminators, are never touched.
            size_t at = pick(s.size() - keepTail);
            static const char values[] = {'\0', '\x7f', '\x80', '\xff', '\1', '\3', '=', '\n', '\'', '"'};
            s[at] = pick(3) ? values[pick(sizeof values)] : static_cast<char>(random());
        }
        if (pick(4) == 0 && s.size() > keepTail) {
            size_t at = pick(s.size() - keepTail);
            // The erase length is capped so the erased run stops before the protected tail.
            s.erase(at, (std::min)(pick(12), s.size() - keepTail - at));
        }
        return s;
    };
    // checks counts results that stayed within their bounds and expected counts the checks made. A
    // read into a fence would end the program before the final comparison.
    size_t checks = 0, expected = 0;
    for (int round = 0; round < 4000; ++round) {
        // ID3v2: any byte may change, the header's size included, and the block may be cut.
        std::string tag = mutate(tags[pick(tags.size())], 0);
        // One round in three cuts the tag to a random length that keeps the 10-byte header.
        if (pick(3) == 0 && tag.size() > 10) tag.resize(10 + pick(tag.size() - 10));
        {
            Fenced f(tag);
            for (const char* id : ids) checks += FindId3v2FrameIn(f.Bytes(), f.Length(), id).size() <= f.Length() * 2;
            std::vector<Chapter> chapters;
            AppendId3v2Chapters(f.Bytes(), f.Length(), chapters);
            // With at least 26 bytes of block per chapter, no chapter can come from bytes outside
            // the block.
            checks += chapters.size() * 26 <= f.Length();
            checks += DecodeId3Text(f.Bytes(), f.Length()).size() <= f.Length() * 2;
            // That is 6 frame lookups, the chapter walk and the text decode.
            expected += 8;
        }
        // A tag whose header states its own length goes through the public lookup.
        if (tag.size() >= 10 && tag.compare(0, 3, "ID3") == 0) {
            size_t n = tag.size() - 10;
            // A syncsafe size holds 28 bits. For example, 300 bytes after the header are written
            // 0,0,2,0x2C.
            if (n < (1u << 28)) {
                tag[6] = char((n >> 21) & 0x7f), tag[7] = char((n >> 14) & 0x7f);
                tag[8] = char((n >> 7) & 0x7f), tag[9] = char(n & 0x7f);
                Fenced f(tag);
                // This lookup gets no length and relies on the rewritten header to stop it at the
                // fence.
                checks += FindId3v2Frame(f.Text(), ids[pick(6)]).size() <= f.Length() * 2;
                ++expected;
            }
        }
        // Lists and headers keep the empty string that ends them; everything before it may change.
        {
            // A keepTail of 2 preserves the final NUL of the last entry and the empty string after
            // it.
            Fenced f(mutate(list, 2));
            std::vector<Chapter> chapters;
            AppendVorbisChapters(f.Text(), chapters);
            checks += FindNameValueTag(f.Text(), "TITLE").size() < f.Length() && chapters.size() < 10;
            ++expected;
        }
        {
            Fenced f(mutate(headers, 2));
            checks += GetHeaderValue(f.Text(), "icy-name").size() + GetHeaderValue(f.Text(), "icy-br").size() < f.Length();
            ++expected;
        }
        {
            // The metadata is read as a C string, so it gets its NUL after mutation.
            Fenced f(mutate(meta, 0) + '\0');
            std::string value = GetQuotedMetaValue(f.Text(), "StreamTitle"), artist, title;
            SplitArtistTitle(value, artist, title);
            // The split may only take pieces of the value, so artist and title together never
            // exceed it.
            checks += value.size() < f.Length() && artist.size() + title.size() <= value.size();
            ++expected;
        }
    }
    // Every result is bounded by its block; reaching here means no read left one.
    EXPECT_EQ(checks, expected);
}
