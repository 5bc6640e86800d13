// Reading tag blocks: stream titles and their artist/title split, header lines,
// ID3v2 frames in versions 2.2 to 2.4 and the text encodings of ID3v2.
#include "gtest_win.h"
#include <windows.h>
#include "playback/tags.h"
#include <string>

namespace {

std::string Frame(const std::string& id, const std::string& payload, bool syncSafe)
{
    size_t n = payload.size();
    std::string size = syncSafe ? std::string{char((n >> 21) & 0x7f), char((n >> 14) & 0x7f), char((n >> 7) & 0x7f),
                                              char(n & 0x7f)}
                                : std::string{char(n >> 24), char((n >> 16) & 0xff), char((n >> 8) & 0xff), char(n & 0xff)};
    return id + size + std::string(2, '\0') + payload;
}

std::string Tag(int version, const std::string& frames)
{
    size_t n = frames.size() + 20;   // with some padding
    std::string header = std::string("ID3") + char(version) + '\0' + '\0' +
                         std::string{char((n >> 21) & 0x7f), char((n >> 14) & 0x7f), char((n >> 7) & 0x7f), char(n & 0x7f)};
    return header + frames + std::string(20, '\0');
}

}  // namespace

TEST(Tags, StreamTitlesSplitIntoArtistAndTitle)
{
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
        std::string artist = "x", title = "x";
        SplitArtistTitle(value, artist, title);
        if (value.empty()) continue;
        EXPECT_EQ(artist, c.artist);
        EXPECT_EQ(title, c.title);
    }
    EXPECT_EQ(GetQuotedMetaValue(nullptr, "StreamTitle"), "");
}

TEST(Tags, HeaderLinesAreFoundByNameWithoutRegardToCase)
{
    const char raw[] = "HTTP/1.0 200 OK\0Content-Type: audio/mpeg\r\0ICY-NAME:   Test Radio\r\n\0"
                       "icy-br: 128kbps\nicy-genre: Tones\n\0";
    const std::string block(raw, sizeof raw);
    EXPECT_EQ(GetHeaderValue(block.c_str(), "content-type"), "audio/mpeg");
    EXPECT_EQ(GetHeaderValue(block.c_str(), "icy-name"), "Test Radio");
    EXPECT_EQ(GetHeaderValue(block.c_str(), "icy-br"), "128kbps");
    EXPECT_EQ(GetHeaderValue(block.c_str(), "icy-genre"), "Tones");
    EXPECT_EQ(GetHeaderValue(block.c_str(), "icy"), "");
    EXPECT_EQ(GetHeaderValue(block.c_str(), "icy-url"), "");
    EXPECT_EQ(GetHeaderValue(nullptr, "icy-name"), "");
    const std::string list("TITLE=Song\0artist=Band\0\0", 24);
    EXPECT_EQ(FindNameValueTag(list.c_str(), "ARTIST"), "Band");
    EXPECT_EQ(FindNameValueTag(list.c_str(), "TIT"), "");
}

TEST(Tags, Id3v2FramesByVersion)
{
    std::string payload = std::string(1, '\3') + "Song";
    // A size byte with its top bit clear reads the same both ways; 0x80 in the size
    // is syncsafe in 2.4 only.
    std::string v24 = Tag(4, Frame("TIT2", payload, true) + Frame("TPE1", std::string(1, '\0') + "Band", true));
    EXPECT_EQ(FindId3v2Frame(v24.c_str(), "TIT2"), "Song");
    EXPECT_EQ(FindId3v2Frame(v24.c_str(), "TPE1"), "Band");
    std::string longText(200, 'a');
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
    EXPECT_EQ(FindId3v2Frame(v24.c_str(), "TALB"), "");
}

TEST(Tags, Id3v2TextEncodings)
{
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
