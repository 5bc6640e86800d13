// Reading M3U, M3U8 and PLS files (a table of files and the entries they give)
// and the exact bytes of a written M3U file.
#include "gtest_win.h"
#include "playback/playlist/playlist_files.h"
#include "base/paths.h"
#include "unit/support/temp_tree.h"
#include <algorithm>
#include <vector>

namespace {

// In expected entries a leading "@" stands for the temporary folder and a backslash.
std::vector<WString> Expand(const TempTree& tree, const std::vector<std::string>& items)
{
    std::vector<WString> out;
    for (const std::string& item : items) {
        if (!item.empty() && item[0] == '@') out.push_back(tree.Root() + TEXT("\\") + Utf8ToWide(item.substr(1)));
        else out.push_back(Utf8ToWide(item));
    }
    return out;
}

struct ReadCase {
    const char* name;      // file name of the playlist
    std::string bytes;     // its content
    std::vector<std::string> expected;
};

}  // namespace

TEST(ReadPlaylistFile, TableOfFiles)
{
    const std::string longName(70000, 'a');
    const std::string withNul = std::string("one.mp3\nbad", 11) + std::string(1, '\0') + "line.mp3\ntwo.mp3\n";
    const ReadCase cases[] = {
        {"plain.m3u", "#EXTM3U\n#EXTINF:12,Artist - Title\nC:\\Music\\a.mp3\nhttp://radio.example/live\n",
         {"C:\\Music\\a.mp3", "http://radio.example/live"}},
        // A byte-order mark and CR LF read exactly as no mark and LF.
        {"bom.m3u8", "\xEF\xBB\xBF#EXTM3U\r\nC:\\Music\\a.mp3\r\nC:\\Music\\b.mp3\r\n", {"C:\\Music\\a.mp3", "C:\\Music\\b.mp3"}},
        {"nobom.m3u8", "#EXTM3U\nC:\\Music\\a.mp3\nC:\\Music\\b.mp3\n", {"C:\\Music\\a.mp3", "C:\\Music\\b.mp3"}},
        // Only a mark at the very start is one; elsewhere its bytes are text.
        {"latebom.m3u", "\n\xEF\xBB\xBF" "C:\\x.mp3\n", {"@\xEF\xBB\xBF" "C:\\x.mp3"}},
        // Blanks around lines, blank lines, comments after blanks.
        {"blanks.m3u", "  \t C:\\a.mp3 \t\r\n\n   \n   # comment\n\t#EXTINF:1,x\nC:\\b.mp3", {"C:\\a.mp3", "C:\\b.mp3"}},
        // UTF-8 and a one-byte Latin-1 letter in the same file.
        {"mixed.m3u", "C:\\Caf\xC3\xA9.mp3\nC:\\Caf\xE9.mp3\n", {"C:\\Caf\xC3\xA9.mp3", "C:\\Caf\xC3\xA9.mp3"}},
        // Relative lines are put under the playlist's folder; URLs in capitals stay.
        {"rel.m3u", "music\\a.mp3\nsub/b.ogg\nHTTPS://Host/Stream\nFTP://h/f.mp3\nD:\\x.mp3\n",
         {"@music\\a.mp3", "@sub/b.ogg", "HTTPS://Host/Stream", "FTP://h/f.mp3", "D:\\x.mp3"}},
        // UNC, mms and rtsp lines are not taken as absolute.
        {"unc.m3u", "\\\\server\\share\\a.mp3\nmms://host/a\nrtsp://host/b\n",
         {"@\\\\server\\share\\a.mp3", "@mms://host/a", "@rtsp://host/b"}},
        // A line longer than any path is dropped whole; its neighbours stay.
        {"long.m3u", "C:\\first.mp3\n" + longName + "\nC:\\next.mp3\n", {"C:\\first.mp3", "C:\\next.mp3"}},
        // A 5000-byte line is one entry, not two.
        {"wide.m3u", "C:\\" + std::string(5000, 'b') + ".mp3\nC:\\next.mp3\n",
         {"C:\\" + std::string(5000, 'b') + ".mp3", "C:\\next.mp3"}},
        // A NUL byte spoils only its own line.
        {"zerobyte.m3u", withNul, {"@one.mp3", "@two.mp3"}},
        // Broken UTF-8 is read in the ANSI code page, each line on its own.
        {"broken.m3u", "C:\\a\xC3(.mp3\nC:\\\xF0\x9F\x8E.mp3\nC:\\\x81.mp3\nC:\\ok.mp3\n",
         {"C:\\a\xC3\x83(.mp3", "C:\\\xC3\xB0\xC5\xB8\xC5\xBD.mp3", "C:\\\xC2\x81.mp3", "C:\\ok.mp3"}},
        {"empty.m3u", "", {}},
        {"onlybom.m3u", "\xEF\xBB\xBF", {}},
        // PLS: entries count from 1 and stop at the first gap; titles are not entries.
        {"list.pls", "[playlist]\nFile1=C:\\a.mp3\nTitle1=A\nFile2=rel\\b.mp3\nFile4=C:\\d.mp3\nNumberOfEntries=3\n",
         {"C:\\a.mp3", "@rel\\b.mp3"}},
        {"case.pls", "[PlayList]\nfile1=http://host/stream\n", {"http://host/stream"}},
        {"nosection.pls", "[other]\nFile1=C:\\a.mp3\n", {}},
        {"noext", "C:\\a.mp3\n", {}},
    };
    TempTree tree;
    for (const ReadCase& c : cases) {
        WString path = tree.File(c.name, c.bytes);
        EXPECT_EQ(ReadPlaylistFile(path), Expand(tree, c.expected)) << c.name;
    }
}

TEST(ReadPlaylistFile, FolderLinesExpandAndMissingFilesFail)
{
    TempTree tree;
    tree.File("music/one.mp3");
    tree.File("music/cover.jpg");
    tree.File("music/deep/two.flac");
    WString list = tree.File("list.m3u", "music\nmissing.mp3\n");
    std::vector<WString> got = ReadPlaylistFile(list);
    ASSERT_EQ(got.size(), 3u);
    // Listing order is the file system's: check membership, then the plain entry.
    std::vector<WString> scanned(got.begin(), got.begin() + 2);
    std::sort(scanned.begin(), scanned.end());
    EXPECT_EQ(scanned[0], tree.Path("music/deep/two.flac"));
    EXPECT_EQ(scanned[1], tree.Path("music/one.mp3"));
    EXPECT_EQ(got[2], tree.Path("missing.mp3"));
    EXPECT_TRUE(ReadPlaylistFile(tree.Path("nothing.m3u")).empty());
    EXPECT_TRUE(ReadPlaylistFile(tree.Path("nothing.pls")).empty());
}

TEST(ReadPlaylistFile, PlsStopsAfterEntry1000)
{
    TempTree tree;
    std::string body = "[playlist]\n";
    for (int n = 1; n <= 1001; ++n) body += "File" + std::to_string(n) + "=C:\\" + std::to_string(n) + ".mp3\n";
    std::vector<WString> got = ReadPlaylistFile(tree.File("big.pls", body));
    ASSERT_EQ(got.size(), 1000u);
    EXPECT_EQ(got.back(), WString(u"C:\\1000.mp3"));
}

// A list named relative to the working folder reads as the same list named in full:
// the PLS too, whose profile reader would look the name up in the Windows folder.
TEST(ReadPlaylistFile, RelativeNamesAreTakenFromTheWorkingFolder)
{
    TempTree tree;
    tree.File("lists/y.pls", "[playlist]\r\nFile1=a.mp3\r\nFile2=C:\\b.mp3\r\n");
    tree.File("lists/y.m3u", "a.mp3\r\nC:\\b.mp3\r\n");
    tree.File("top.pls", "[playlist]\r\nFile1=a.mp3\r\n");
    std::vector<WString> expected = {tree.Path("lists/a.mp3"), u"C:\\b.mp3"};
    WorkingFolder here(tree.Root());
    EXPECT_EQ(ReadPlaylistFile(u"lists\\y.pls"), expected);
    EXPECT_EQ(ReadPlaylistFile(u"lists/y.pls"), expected);
    EXPECT_EQ(ReadPlaylistFile(u"lists\\y.m3u"), expected);
    EXPECT_EQ(ReadPlaylistFile(u"top.pls"), std::vector<WString>{tree.Path("a.mp3")});
    EXPECT_EQ(ReadPlaylistFile(u".\\lists\\..\\top.pls"), std::vector<WString>{tree.Path("a.mp3")});
}

TEST(WriteM3uPlaylist, BytesAndReadBack)
{
    TempTree tree;
    std::vector<WString> entries = {u"C:\\Music\\Caf\u00E9.mp3", u"https://host/a b", u"D:\\\U0001F3B5.flac"};
    WString path = tree.Path("out.m3u");
    ASSERT_TRUE(WriteM3uPlaylist(path, entries));
    EXPECT_EQ(TempTree::ReadBytes(path),
              "\xEF\xBB\xBF#EXTM3U\r\nC:\\Music\\Caf\xC3\xA9.mp3\r\nhttps://host/a b\r\nD:\\\xF0\x9F\x8E\xB5.flac\r\n");
    EXPECT_EQ(ReadPlaylistFile(path), entries);
    // Writing again replaces the file; an empty list leaves the header only.
    ASSERT_TRUE(WriteM3uPlaylist(path, {}));
    EXPECT_EQ(TempTree::ReadBytes(path), "\xEF\xBB\xBF#EXTM3U\r\n");
    EXPECT_FALSE(PathExists(path + TEXT(".tmp")));
}

TEST(WriteM3uPlaylist, FailureLeavesNothingAndKeepsOldFile)
{
    TempTree tree;
    EXPECT_FALSE(WriteM3uPlaylist(tree.Path("no/such/folder/x.m3u"), {u"C:\\a.mp3"}));
    EXPECT_FALSE(PathExists(tree.Path("no/such/folder/x.m3u")));
    // A target that cannot be replaced (a folder of that name) keeps what was there.
    WString blocked = tree.Folder("taken.m3u");
    EXPECT_FALSE(WriteM3uPlaylist(blocked, {u"C:\\a.mp3"}));
    EXPECT_TRUE(IsDirectoryPath(blocked));
    EXPECT_FALSE(PathExists(blocked + TEXT(".tmp")));
}

TEST(IsValidUtf8, StrictForms)
{
    struct Case { std::string bytes; bool valid; } cases[] = {
        {"", true}, {"abc", true}, {"\xC3\xA9", true}, {"\xE2\x82\xAC", true}, {"\xF0\x9F\x8E\xB5", true},
        {"\xC3", false}, {"\xC0\xAF", false}, {"\xE0\x80\xAF", false}, {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false}, {"\xF8\x88\x80\x80\x80", false}, {"\x80", false}, {"\xE2\x82", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes.data(), c.bytes.size()), c.valid) << c.bytes;
}

// Lines that name folders, spelled every way a playlist may spell them, expand to the
// folder's audio files; lines naming files stay as written whether the file exists,
// is of another type or has no extension.
TEST(ReadPlaylistFile, FolderLinesInEverySpelling)
{
    TempTree tree;
    WString song = tree.File("lists/music/one.mp3");
    tree.File("lists/music/cover.jpg");
    WString disc = tree.File("lists/Vol. 2/two.flac");
    WString part = tree.File("lists/Live.2001/three.ogg");
    tree.File("lists/notes");
    tree.File("lists/cover.jpg");
    const WString root = tree.Path("lists");
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<WString> expected;
    } cases[] = {
        // The scan joins the line as written, a separator and each name.
        {"rel.m3u", "music\nmusic\\\nmusic/\nMUSIC\n",
         {song, root + u"\\music\\\\one.mp3", root + u"\\music/\\one.mp3", root + u"\\MUSIC\\one.mp3"}},
        {"dots.m3u", "Vol. 2\nLive.2001\r\n", {disc, part}},
        {"abs.m3u", WideToUtf8(root) + "\\music\n", {song}},
        {"files.m3u", "notes\ncover.jpg\nghost.flac\n",
         {root + u"\\notes", root + u"\\cover.jpg", root + u"\\ghost.flac"}},
        {"list.pls", "[playlist]\nFile1=music\nFile2=Vol. 2\\two.flac\n", {song, disc}},
    };
    for (const Case& c : cases) {
        WString path = tree.File("lists/" + std::string(c.name), c.bytes);
        EXPECT_EQ(ReadPlaylistFile(path), c.expected) << c.name;
    }
}

// An entry whose name ends in a type the player opens is a file entry, and the reader
// does not ask the file system about it: a folder given such a name is not entered.
TEST(ReadPlaylistFile, NamesOfPlayableTypesAreNotAskedAbout)
{
    TempTree tree;
    tree.File("set.mp3/a.mp3");
    tree.File("Concert.MKV/b.mp3");
    tree.File("plain/c.mp3");
    WString list = tree.File("list.m3u", "set.mp3\nConcert.MKV\nplain\n");
    EXPECT_EQ(ReadPlaylistFile(list),
              (std::vector<WString>{tree.Path("set.mp3"), tree.Path("Concert.MKV"), tree.Path("plain/c.mp3")}));
}

// Lines cut by the ends of the reader's buffer. It reads a power of two of at least 64
// bytes at a time, so with 64-byte lines every buffer end falls at one place of a
// line; the padding in front moves that place: to a line's start, between CR and LF,
// before the CR, into the text, after its first byte. A 100,032-byte line across a buffer end is dropped.
TEST(ReadPlaylistFile, LinesAcrossReadBoundaries)
{
    TempTree tree;
    const std::string pads[] = {"", "\n", "#\n", "#" + std::string(31, 'p') + "\n", "#" + std::string(61, 'p') + "\n"};
    for (const std::string& pad : pads) {
        std::string bytes = pad;
        std::vector<WString> expected;
        for (int i = 0; i < 16384; ++i) {
            if (i == 4000) bytes += std::string(100030, 'z') + "\r\n";
            char line[65];
            snprintf(line, sizeof line, "C:\\%055d.mp3\r\n", i);   // 64 bytes with CR LF
            bytes += line;
            expected.push_back(Utf8ToWide(std::string(line, 62)));
        }
        WString path = tree.File("cut" + std::to_string(pad.size()) + ".m3u", bytes);
        std::vector<WString> got = ReadPlaylistFile(path);
        ASSERT_EQ(got.size(), expected.size()) << pad.size();
        EXPECT_TRUE(got == expected) << "padding " << pad.size();
    }
}

// The player's lists and the radio favourites' import read a file by one reader: the
// same entries and titles, in the same encodings, from M3U and PLS alike.
TEST(ReadPlaylistEntries, TitlesAndEitherEncodingInBothFormats)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::pair<std::string, std::string>> expected;   // (target, title)
    } cases[] = {
        {"titles.m3u",
         "#EXTM3U\n#EXTINF:12,  Caf\xC3\xA9\nmusic\\a.mp3\n#EXTINF:no comma\nhttp://h/b\n# a comment\n"
         "#extinf:-1,Latin\xE9 One\nC:\\x.mp3\nC:\\untitled.mp3\n",
         {{"music\\a.mp3", "Caf\xC3\xA9"}, {"http://h/b", ""}, {"C:\\x.mp3", "Latin\xC3\xA9 One"},
          {"C:\\untitled.mp3", ""}}},
        // UTF-8 with no byte-order mark, as most PLS files are written now.
        {"utf8.pls", "[playlist]\nFile1=C:\\Caf\xC3\xA9.mp3\nTitle1=R\xC3\xA9veil\nFile2=http://h/2\n",
         {{"C:\\Caf\xC3\xA9.mp3", "R\xC3\xA9veil"}, {"http://h/2", ""}}},
        {"latin.pls", "[playlist]\r\nfile1=C:\\Caf\xE9.mp3\r\nTITLE1=\"Caf\xE9\"\r\n",
         {{"C:\\Caf\xC3\xA9.mp3", "Caf\xC3\xA9"}}},
    };
    TempTree tree;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WString path = tree.File(c.name, c.bytes);
        std::vector<std::pair<std::string, std::string>> got;
        ReadPlaylistEntries(path, PlaylistFormatOf(path), [&](PlaylistFileEntry& entry) {
            got.emplace_back(WideToUtf8(entry.target), WideToUtf8(entry.title));
        });
        EXPECT_EQ(got, c.expected);
    }
    // The player takes the same PLS file's entry as the favourites' import does.
    EXPECT_EQ(ReadPlaylistFile(tree.Path("utf8.pls")), (std::vector<WString>{u"C:\\Caf\u00E9.mp3", u"http://h/2"}));
}
