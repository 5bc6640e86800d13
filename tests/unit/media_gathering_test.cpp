// Gathering media: extension tests, folder scans over a temporary tree, siblings
// of one file, the clipboard, and the Open and Add Folder commands with their
// dialogs replaced.
#include "gtest_win.h"
#include "base/seams.h"
#include "base/settings.h"
#include "playback/playlist/media_gathering.h"
#include "playback/player.h"
#include "playback/playlist/playlist_files.h"
#include "unit/support/temp_tree.h"
#include "base/paths.h"
#include "platform/paths.h"
#include <shlobj.h>
#include <unistd.h>
#include <algorithm>

namespace {

WString g_pickedFolder;
std::vector<WCHAR> g_pickedFiles;

bool PickTestFolder(HWND, const WString&, bool, WString& folder)
{
    folder = g_pickedFolder;
    return !folder.empty();
}

bool PickTestFiles(const FileDialogRequest&, bool, std::vector<WCHAR>& selection)
{
    selection = g_pickedFiles;
    return !selection.empty();
}

// The dialog's buffer: each part ended by NUL, then an empty part.
std::vector<WCHAR> Selection(const std::vector<WString>& parts)
{
    std::vector<WCHAR> buf;
    for (const WString& p : parts) {
        buf.insert(buf.end(), p.begin(), p.end());
        buf.push_back(0);
    }
    buf.push_back(0);
    return buf;
}

void PutOnClipboard(const std::vector<WString>& drops, const WString* text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    if (!drops.empty()) {
        size_t chars = 1;
        for (const WString& d : drops) chars += d.size() + 1;
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(WCHAR));
        auto* df = static_cast<DROPFILES*>(GlobalLock(h));
        df->pFiles = sizeof(DROPFILES);
        df->fWide = TRUE;
        WCHAR* p = reinterpret_cast<WCHAR*>(df + 1);
        for (const WString& d : drops) {
            std::copy(d.begin(), d.end(), p);
            p += d.size() + 1;
        }
        GlobalUnlock(h);
        SetClipboardData(CF_HDROP, h);
    }
    if (text) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text->size() + 1) * sizeof(WCHAR));
        auto* p = static_cast<WCHAR*>(GlobalLock(h));
        std::copy(text->begin(), text->end(), p);
        p[text->size()] = 0;
        GlobalUnlock(h);
        SetClipboardData(CF_UNICODETEXT, h);
    }
    CloseClipboard();
}

// Opening what the tests gather fails (the files are not audio) and may show a
// message box; a timer of this thread closes such boxes inside their modal loop.
BOOL CALLBACK CloseBox(HWND window, LPARAM)
{
    WCHAR cls[16] = {0};
    GetClassNameW(window, cls, 16);
    if (WString(cls) == u"#32770") PostMessageW(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

void CALLBACK CloseBoxes(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), CloseBox, 0); }

class Gathering : public testing::Test {
protected:
    void SetUp() override
    {
        boxTimer_ = SetTimer(nullptr, 0, 100, CloseBoxes);
        SetFolderPickForTests(PickTestFolder);
        SetFilePickForTests(PickTestFiles);
        g_player.playlist.clear();
        g_player.currentIndex = -1;
        g_settings.loadFolder = false;
        TakeGatherLimitReached();
    }
    void TearDown() override
    {
        KillTimer(nullptr, boxTimer_);
        SetFolderPickForTests(nullptr);
        SetFilePickForTests(nullptr);
        g_pickedFolder.clear();
        g_pickedFiles.clear();
    }
    TempTree tree;
    UINT_PTR boxTimer_ = 0;
};

std::vector<WString> Sorted(std::vector<WString> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(MediaExtensions, AudioAndPlaylistTests)
{
    for (const char16_t* ext : {u".mp3", u".WAV", u".ogg", u".oga", u".Flac", u".m4a", u".m4b", u".wma", u".aac",
                                u".opus", u".aiff", u".ape", u".wv", u".mid", u".MIDI", u".dff", u".dsf"})
        EXPECT_TRUE(IsSupportedAudioExtension(ext)) << WideToUtf8(ext);
    for (const char16_t* ext : {u"", u".", u"mp3", u".mp4", u".mkv", u".m3u", u".aif", u".mp3x", u".mod", u".cda"})
        EXPECT_FALSE(IsSupportedAudioExtension(ext)) << WideToUtf8(ext);
    for (const char16_t* path : {u"a.m3u", u"C:\\x\\A.M3U8", u"b.PLS", u"dir.v1/list.pls"})
        EXPECT_TRUE(IsPlaylistFile(path)) << WideToUtf8(path);
    for (const char16_t* path : {u"", u"m3u", u"a.mp3", u"a.m3u.txt", u"C:\\lists.m3u\\noext"})
        EXPECT_FALSE(IsPlaylistFile(path)) << WideToUtf8(path);
}

TEST(MediaExtensions, OpenableNames)
{
    for (const char16_t* path : {u"a.mp3", u"C:\\x\\Song.FLAC", u"dir.v1/clip.m2ts", u"x.Mkv", u"list.m3u8", u".mp3",
                                 u"rel\\track.it", u"C:/a/b.rmvb"})
        EXPECT_TRUE(IsOpenableMediaName(path)) << WideToUtf8(path);
    // The type is the file name's: a folder part with a dot, a trailing separator or
    // dot, other types and letters outside ASCII do not count.
    for (const char16_t* path : {u"", u"mp3", u"music", u"C:\\a.mp3\\noext", u"a.mp3/", u"a.mp3\\", u"a.mp3.",
                                 u"cover.jpg", u"a.mp3x", u"a.mp", u"Vol. 2", u"a.m\u0440\u0443", u"a.\uFF4D\uFF50\uFF13"})
        EXPECT_FALSE(IsOpenableMediaName(path)) << WideToUtf8(path);
}

TEST(MediaExtensions, OpenDialogFilterRows)
{
    const WString& filter = OpenFileFilter();
    std::vector<WString> parts;
    size_t start = 0;
    for (size_t i = 0; i < filter.size(); ++i)
        if (!filter[i]) {
            parts.push_back(filter.substr(start, i - start));
            start = i + 1;
        }
    const std::vector<WString> expected = {
        u"All Supported",
        u"*.mp3;*.mp2;*.mp1;*.wav;*.ogg;*.oga;*.flac;*.m4a;*.m4b;*.m4r;*.mp4;*.wma;*.wmv;*.aac;*.opus;*.aiff;*.aif;*.ape;"
        u"*.wv;*.alac;*.mid;*.midi;*.rmi;*.kar;*.dff;*.dsf;*.cda;*.mod;*.s3m;*.xm;*.it;*.mtm;*.umx;*.mkv;*.avi;*.mov;"
        u"*.webm;*.flv;*.ts;*.m2ts;*.vob;*.ogv;*.3gp;*.mpg;*.mpeg;*.m4v;*.divx;*.rmvb;*.m3u;*.m3u8;*.pls",
        u"Audio Files",
        u"*.mp3;*.mp2;*.mp1;*.wav;*.ogg;*.oga;*.flac;*.m4a;*.m4b;*.m4r;*.mp4;*.wma;*.aac;*.opus;*.aiff;*.aif;*.ape;*.wv;"
        u"*.alac;*.mid;*.midi;*.rmi;*.kar;*.dff;*.dsf;*.cda;*.mod;*.s3m;*.xm;*.it;*.mtm;*.umx",
        u"Video Files",
        u"*.mp4;*.mkv;*.avi;*.mov;*.webm;*.wmv;*.flv;*.ts;*.m2ts;*.vob;*.ogv;*.3gp;*.mpg;*.mpeg;*.m4v;*.divx;*.rmvb",
        u"Playlists",
        u"*.m3u;*.m3u8;*.pls",
        u"All Files (*.*)",
        u"*.*",
        u"",   // the closing NUL
    };
    EXPECT_EQ(parts, expected);
    EXPECT_EQ(start, filter.size());
    // Every type of the first row is a name the playlist reader takes as a file.
    for (size_t at = 0; at < expected[1].size();) {
        size_t end = expected[1].find(';', at);
        if (end == WString::npos) end = expected[1].size();
        EXPECT_TRUE(IsOpenableMediaName(u"x" + expected[1].substr(at + 1, end - at - 1)));
        at = end + 1;
    }
}

TEST_F(Gathering, ScanTakesFilesByNameAndFoldersByAttribute)
{
    tree.File("scan/.mp3");
    tree.File("scan/mp3");
    tree.File("scan/Loud.OGG");
    tree.File("scan/a.b/noext");
    tree.File("scan/a.b/in.wav");
    tree.File("scan/set.mp3/inside.flac");
    tree.File("elsewhere/linked.mp3");
    // A link to a folder is not followed (it lists as a reparse point).
    ASSERT_EQ(symlink(ToUnixPath(tree.Path("elsewhere")).c_str(), (ToUnixPath(tree.Path("scan")) + "/away").c_str()), 0);
    std::vector<WString> out;
    ScanFolderRecursive(tree.Path("scan"), out, 0);
    EXPECT_EQ(Sorted(out), Sorted({tree.Path("scan/.mp3"), tree.Path("scan/Loud.OGG"), tree.Path("scan/a.b/in.wav"),
                                   tree.Path("scan/set.mp3/inside.flac")}));
}

TEST_F(Gathering, AddFolderSortsOrdinallyAndSkipsOtherFiles)
{
    tree.File("music/b.mp3");
    tree.File("music/A.mp3");
    tree.File("music/a/x.mp3");
    tree.File("music/a/cover.jpg");
    tree.File("music/notes.txt");
    tree.File("music/noext");
    tree.File("music/list.m3u", "C:\\elsewhere.mp3\n");
    tree.File("music/clip.mp4");
    g_pickedFolder = tree.Path("music");
    OpenFolderAsPlaylist();
    std::vector<WString> expected = {tree.Path("music/A.mp3"), tree.Path("music/a/x.mp3"), tree.Path("music/b.mp3")};
    EXPECT_EQ(g_player.playlist, expected);
    EXPECT_NE(g_player.currentIndex, -1);   // playing started (these files then fail to open)
}

TEST_F(Gathering, AddFolderWithoutAudioOrCancelledKeepsPlaylist)
{
    tree.File("empty/readme.txt");
    g_player.playlist = {u"C:\\kept.mp3"};
    g_player.currentIndex = 0;
    g_pickedFolder = tree.Path("empty");
    OpenFolderAsPlaylist();
    g_pickedFolder.clear();
    OpenFolderAsPlaylist();
    EXPECT_EQ(g_player.playlist, std::vector<WString>{u"C:\\kept.mp3"});
    EXPECT_EQ(g_player.currentIndex, 0);
}

TEST_F(Gathering, ScanStopsThirtyTwoLevelsDown)
{
    std::string path = "deep";
    tree.File(path + "/0.mp3");
    for (int level = 1; level <= 33; ++level) {
        path += "/d";
        tree.File(path + "/" + std::to_string(level) + ".mp3");
    }
    std::vector<WString> out;
    ScanFolderRecursive(tree.Path("deep"), out, 0);
    ASSERT_EQ(out.size(), 33u);   // the start folder and 32 levels below it
    EXPECT_EQ(FileNameFromPath(out.back()), WString(u"32.mp3"));
}

TEST_F(Gathering, ScanStopsAtTheGatherLimitAndSaysSo)
{
    for (int i = 0; i < 5; ++i) tree.File("many/" + std::to_string(i) + ".mp3");
    std::vector<WString> out(kMaxGatheredFiles - 2, u"C:\\earlier.mp3");
    ScanFolderRecursive(tree.Path("many"), out, 0);
    EXPECT_EQ(out.size(), kMaxGatheredFiles);
    EXPECT_TRUE(TakeGatherLimitReached());
    EXPECT_FALSE(TakeGatherLimitReached());
    out.resize(10);
    ScanFolderRecursive(tree.Path("many"), out, 0);
    EXPECT_EQ(out.size(), 15u);
    EXPECT_FALSE(TakeGatherLimitReached());
}

TEST_F(Gathering, SiblingsOfOneFile)
{
    WString song = tree.File("album/song.mp3");
    tree.File("album/intro.ogg");
    tree.File("album/cover.jpg");
    tree.File("album/sub/hidden.mp3");
    WString clip = tree.File("album/clip.mkv");
    std::vector<WString> expected = Sorted({tree.Path("album/intro.ogg"), song});

    std::vector<WString> out = {u"old"};
    int index = LoadSiblingFiles(tree.Path("album/Song.MP3"), out);   // case ignored
    EXPECT_EQ(Sorted(out), expected);
    ASSERT_LT(static_cast<size_t>(index), out.size());
    EXPECT_EQ(out[static_cast<size_t>(index)], song);

    // Forward slashes split like backslashes.
    WString slashed = tree.Root() + TEXT("/album/intro.ogg");
    index = LoadSiblingFiles(slashed, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(FileNameFromPath(out[static_cast<size_t>(index)]), WString(u"intro.ogg"));
    // A chosen file of a type the folder's files are not gathered by (a video, an
    // .mp4, an .aif) is kept among them, and it is the one that starts.
    WString film = tree.File("album/film.mp4"), aif = tree.File("album/take.aif");
    for (const WString& chosen : {clip, film, aif}) {
        index = LoadSiblingFiles(chosen, out);
        EXPECT_EQ(Sorted(out), Sorted({tree.Path("album/intro.ogg"), song, chosen})) << WideToUtf8(chosen);
        ASSERT_LT(static_cast<size_t>(index), out.size());
        EXPECT_EQ(out[static_cast<size_t>(index)], chosen);
    }

    // No separator, or a folder that cannot be listed: the path alone.
    EXPECT_EQ(LoadSiblingFiles(u"bare.mp3", out), 0);
    EXPECT_EQ(out, std::vector<WString>{u"bare.mp3"});
    WString missing = tree.Path("nowhere/x.mp3");
    EXPECT_EQ(LoadSiblingFiles(missing, out), 0);
    EXPECT_EQ(out, std::vector<WString>{missing});
    // A folder without audio: the chosen file alone.
    WString lone = tree.File("videos/film.mkv");
    EXPECT_EQ(LoadSiblingFiles(lone, out), 0);
    EXPECT_EQ(out, std::vector<WString>{lone});
}

TEST_F(Gathering, ClipboardFilesAndText)
{
    WString a = tree.File("clip/a.mp3");
    WString folder = tree.Folder("clip/inner");
    WString inner = tree.File("clip/inner/b.flac");
    tree.File("clip/inner/c.txt");
    WString text = tree.File("clip/notes.txt");

    // A drop list: supported files and folders, in order; the rest skipped.
    PutOnClipboard({a, text, tree.Path("clip/gone.mp3"), folder}, nullptr);
    EXPECT_EQ(GetFilesFromClipboard(), (std::vector<WString>{a, inner}));

    // Text lines: URLs as they are (blanks trimmed), paths as files or folders.
    WString lines = u"  https://radio.example/live \t\r\n\r\n" + folder + u"\r\nHTTP://SHOUT.example/x\nmms://m/s\r" +
                    u"rtsp://r/s\n" + a + u"\n" + text;
    PutOnClipboard({}, &lines);
    EXPECT_EQ(GetFilesFromClipboard(),
              (std::vector<WString>{u"https://radio.example/live", inner, u"mms://m/s", u"rtsp://r/s", a}));

    // A drop list that gives nothing lets the text be read.
    WString url = u"http://host/stream";
    PutOnClipboard({text}, &url);
    EXPECT_EQ(GetFilesFromClipboard(), std::vector<WString>{url});
    PutOnClipboard({}, nullptr);
    EXPECT_TRUE(GetFilesFromClipboard().empty());
}

TEST_F(Gathering, OpenDialogSelections)
{
    WString one = tree.File("pick/one.mp3");
    WString two = tree.File("pick/two.ogg");
    WString film = tree.File("pick/film.mkv");
    WString list = tree.File("pick/list.m3u", "C:\\x.mp3\nhttp://h/s\n");

    // Several files: folder plus names; a playlist among them stands for its entries.
    g_pickedFiles = Selection({tree.Path("pick"), u"film.mkv", u"list.m3u", u"one.mp3"});
    OpenFilesDialog();
    EXPECT_EQ(g_player.playlist, (std::vector<WString>{film, u"C:\\x.mp3", u"http://h/s", one}));
    EXPECT_NE(g_player.currentIndex, -1);

    // One playlist file.
    g_pickedFiles = Selection({list});
    OpenFilesDialog();
    EXPECT_EQ(g_player.playlist, (std::vector<WString>{u"C:\\x.mp3", u"http://h/s"}));

    // One file: alone, or with its folder when LoadFolder is on.
    g_pickedFiles = Selection({two});
    OpenFilesDialog();
    EXPECT_EQ(g_player.playlist, std::vector<WString>{two});
    g_settings.loadFolder = true;
    OpenFilesDialog();
    EXPECT_EQ(Sorted(g_player.playlist), Sorted({one, two}));

    // A video with LoadFolder on brings the folder's audio, and stays in the list.
    g_pickedFiles = Selection({film});
    OpenFilesDialog();
    EXPECT_EQ(Sorted(g_player.playlist), Sorted({film, one, two}));

    // Cancel keeps the playlist.
    g_pickedFiles.clear();
    OpenFilesDialog();
    EXPECT_EQ(g_player.playlist.size(), 3u);
}

TEST(SplitOpenFileSelection, OneOrSeveral)
{
    std::vector<WCHAR> single = {'C', ':', '\\', 'a', 0, 0};
    EXPECT_EQ(SplitOpenFileSelection(single), std::vector<WString>{u"C:\\a"});
    std::vector<WCHAR> root = {'C', ':', '\\', 0, 'a', 0, 'b', 0, 0};
    EXPECT_EQ(SplitOpenFileSelection(root), (std::vector<WString>{u"C:\\a", u"C:\\b"}));
    EXPECT_TRUE(SplitOpenFileSelection(std::vector<WCHAR>(4, 0)).empty());
}
