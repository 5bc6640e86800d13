// Radio favourites through playlist files: what PLS and M3U imports store, and the
// exported M3U byte for byte, round trips included.
#include "gtest_win.h"
#include "online/radio/radio_favorites_io.h"
#include "storage/database.h"
#include "unit/support/temp_tree.h"

namespace {

std::string U(const WString& s) { return WideToUtf8(s); }

class FavoritesFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(OpenDatabaseAt(tree.Path("Quorvelline.db"))); }
    void TearDown() override { CloseDatabase(); }
    std::vector<std::string> Stored()
    {
        std::vector<std::string> rows;
        for (const RadioFavorite& f : LoadRadioFavorites()) rows.push_back(U(f.name) + " | " + U(f.url));
        return rows;
    }
    TempTree tree;
};

TEST_F(FavoritesFiles, PlsImportStopsAtAGapAndSkipsWhatIsNotAStation)
{
    WString pls = tree.File("list.PLS",
                            "[playlist]\r\nFile1=http://a/1\r\nTitle1=One\r\nFile2=C:\\music\\x.mp3\r\nFile3=HTTPS://a/3\r\n"
                            "File5=http://a/5\r\nTitle5=Five\r\n");
    EXPECT_EQ(ImportRadioFavoritesFrom(pls), 2);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"HTTPS://a/3 | HTTPS://a/3", "One | http://a/1"}));
}

// A bare name is the one the profile reader would look for in the Windows folder.
TEST_F(FavoritesFiles, APlsNamedRelativeToTheWorkingFolderIsRead)
{
    tree.File("radio.pls", "[playlist]\r\nFile1=http://a/1\r\nTitle1=One\r\n");
    tree.File("lists/more.pls", "[playlist]\r\nFile1=http://a/2\r\nTitle1=Two\r\n");
    WorkingFolder here(tree.Root());
    EXPECT_EQ(ImportRadioFavoritesFrom(u"radio.pls"), 1);
    EXPECT_EQ(ImportRadioFavoritesFrom(u"lists\\more.pls"), 1);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"One | http://a/1", "Two | http://a/2"}));
}

TEST_F(FavoritesFiles, M3uTitlesFollowTheirRules)
{
    WString m3u = tree.File("list.m3u8",
                            "\xEF\xBB\xBF#EXTM3U\r\n"
                            "#EXTINF:-1,  Caf\xC3\xA9 Radio\r\n# a comment\r\n  http://a/cafe \t\r\n"
                            "#EXTINF:-1,Lost\r\nC:\\local.mp3\r\nhttp://a/own\r\n"
                            "#EXTINF:-1,Kept\r\n#EXTINF:no comma\r\nhttps://a/kept\r\n"
                            "ftp://a/ftp\r\n");
    EXPECT_EQ(ImportRadioFavoritesFrom(m3u), 3);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"Caf\xC3\xA9 Radio | http://a/cafe", "http://a/own | http://a/own",
                                                  "Kept | https://a/kept"}));
}

TEST_F(FavoritesFiles, M3uLinesHoldingANulArePassedOver)
{
    // Such a URL would be stored whole and cut at the NUL wherever it is used.
    std::string bytes = "#EXTINF:-1,One\nhttp://a/1\n#EXTINF:-1,Cut\nhttp://a/_n";
    bytes += std::string("\0\0\0isi\n", 7);
    bytes += "#EXTINF:-1,Na";
    bytes += std::string("\0me\nhttp://a/3\n", 15);
    EXPECT_EQ(ImportRadioFavoritesFrom(tree.File("damaged.m3u", bytes)), 2);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"Cut | http://a/3", "One | http://a/1"}));
}

TEST_F(FavoritesFiles, ExportedLinesFitWhatTheImportReadsAtOnce)
{
    // Names that grow past 4095 bytes in UTF-8 (ANSI letters take three) would reach the
    // import in pieces, and a piece that begins with "http" would be one more station.
    std::string ansi = "#EXTINF:-1,a" + std::string(1361, '\x80') + "http://evil/x\nhttp://a/ok\n";
    EXPECT_EQ(ImportRadioFavoritesFrom(tree.File("euro.m3u", ansi)), 1);
    std::vector<RadioFavorite> favorites = LoadRadioFavorites();
    RadioFavorite longUrl;
    longUrl.name = Utf8ToWide("Long");
    longUrl.url = Utf8ToWide("http://a/" + std::string(4084, 'p') + "http://evil/y");
    favorites.push_back(longUrl);
    WString file = tree.Path("out.m3u");
    ASSERT_TRUE(WriteRadioFavoritesM3u(file, favorites));
    std::string bytes = TempTree::ReadBytes(file);
    for (size_t at = 0, end; at < bytes.size(); at = end + 1) {
        end = bytes.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end + 1 - at, 4095u);
    }
    EXPECT_EQ(ImportRadioFavoritesFrom(file), 2);
    std::vector<RadioFavorite> back = LoadRadioFavorites();
    ASSERT_EQ(back.size(), 3u);
    for (const RadioFavorite& f : back) EXPECT_EQ(WideToUtf8(f.url).find("evil"), std::string::npos);
    EXPECT_EQ(WideToUtf8(back[0].name).substr(0, 4), "a\xE2\x82\xAC");   // the euro sign, whole
}

// The import reads files by the player's own playlist reader: a PLS in UTF-8 without
// a mark keeps its letters, and a long M3U line is one station, not a cut one.
TEST_F(FavoritesFiles, ReadAsThePlayerReadsItsLists)
{
    EXPECT_EQ(ImportRadioFavoritesFrom(tree.File("utf8.pls", "[playlist]\nFile1=http://a/1\nTitle1=R\xC3\xA9veil\n")), 1);
    const std::string longUrl = "http://a/" + std::string(5000, 'p');
    EXPECT_EQ(ImportRadioFavoritesFrom(tree.File("long.m3u", "#EXTINF:-1,Long\n" + longUrl + "\n")), 1);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"Long | " + longUrl, "R\xC3\xA9veil | http://a/1"}));
}

TEST_F(FavoritesFiles, AnsiFilesAndFilesWithoutExtensionAreReadAsM3u)
{
    WString ansi = tree.File("noext", "#EXTINF:-1,Caf\xE9\nhttp://a/ansi\n");
    EXPECT_EQ(ImportRadioFavoritesFrom(ansi), 1);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"Caf\xC3\xA9 | http://a/ansi"}));
    EXPECT_EQ(ImportRadioFavoritesFrom(tree.Path("missing.m3u")), 0);
    EXPECT_EQ(ImportRadioFavoritesFrom(tree.File("empty.pls", "")), 0);
}

TEST_F(FavoritesFiles, ExportIsByteExactAndNeverBreaksALine)
{
    std::vector<RadioFavorite> favorites(3);
    favorites[0].name = Utf8ToWide(" R\xC3\xA9veil");
    favorites[0].url = Utf8ToWide("http://a/1");
    favorites[1].name = Utf8ToWide("Evil\r\nhttp://inject/me");   // a name typed or imported with a line break
    favorites[1].url = Utf8ToWide("http://a/2\nfile:///etc/passwd");
    favorites[2].name = Utf8ToWide("Ftp");
    favorites[2].url = Utf8ToWide("ftp://a/3");
    WString file = tree.Path("out.m3u");
    ASSERT_TRUE(WriteRadioFavoritesM3u(file, favorites));
    EXPECT_EQ(TempTree::ReadBytes(file),
              "\xEF\xBB\xBF#EXTM3U\r\n"
              "#EXTINF:-1, R\xC3\xA9veil\r\nhttp://a/1\r\n"
              "#EXTINF:-1,Evil  http://inject/me\r\nhttp://a/2 file:///etc/passwd\r\n"
              "#EXTINF:-1,Ftp\r\nftp://a/3\r\n");
    EXPECT_FALSE(WriteRadioFavoritesM3u(tree.Path("no such folder\\x.m3u"), favorites));

    // Back in: the http and https stations, the blank at the start of a name lost.
    EXPECT_EQ(ImportRadioFavoritesFrom(file), 2);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"Evil  http://inject/me | http://a/2 file:///etc/passwd",
                                                  "R\xC3\xA9veil | http://a/1"}));
    // Again: the same stations a second time, and the export of what is stored now.
    EXPECT_EQ(ImportRadioFavoritesFrom(file), 2);
    EXPECT_EQ(Stored().size(), 4u);
    std::vector<RadioFavorite> stored = LoadRadioFavorites();
    EXPECT_EQ(RadioFavoritesM3u(stored).substr(0, 12), "\xEF\xBB\xBF#EXTM3U\r\n");
}

}  // namespace
