// Every file the program rewrites, rewritten on a full disk (a small tmpfs mounted for the
// test and filled): the write fails, says why, and leaves the old file byte for byte.
#include "gtest_win.h"
#include "unit/support/temp_tree.h"
#include "native_process.h"
#include "base/ini_text.h"
#include "base/paths.h"
#include "base/whole_file.h"
#include "platform/paths.h"
#include "online/radio/radio_favorites_io.h"
#include "playback/playlist/playlist_files.h"
#include <functional>

namespace {

std::string Old()
{
    std::string text;
    for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + " of the file as it was\r\n";
    return text;
}

}  // namespace

TEST(FullDiskWrites, EveryRewriteLeavesTheOldFileWholeAndSaysWhy)
{
    TempTree tree;
    WString folder = tree.Folder("disk");
    std::string unix = ToUnixPath(folder);
    if (RunNative({"mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", unix}) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs on " << unix << " (mounting needs root)";
    const std::string bigger(200000, 'n');
    struct Writer {
        const char* name;
        std::function<bool(const WString& path)> write;
    } writers[] = {
        {"settings", [&](const WString& path) {
             IniText ini;
             ini.Read(path);
             ini.Set(TEXT("Playlist"), TEXT("Track0"), Utf8ToWide(bigger));
             return ini.Write(path);
         }},
        {"whole file (layout report, OPML export)", [&](const WString& path) { return WriteWholeFile(path, bigger); }},
        {"playlist", [&](const WString& path) { return WriteM3uPlaylist(path, {Utf8ToWide(bigger)}); }},
        {"radio favourites export", [&](const WString& path) {
             return WriteRadioFavoritesM3u(path, {RadioFavorite{1, TEXT("Jazz"), Utf8ToWide("http://a/" + bigger), 0, 0}});
         }},
    };
    std::string old = Old();
    for (size_t i = 0; i < sizeof writers / sizeof writers[0]; ++i) {
        SCOPED_TRACE(writers[i].name);
        WString path = folder + TEXT("\\file") + Utf8ToWide(std::to_string(i)) + TEXT(".txt");
        HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(f, old.data(), static_cast<DWORD>(old.size()), &written, nullptr);
        CloseHandle(f);
    }
    RunNative({"sh", "-c", "dd if=/dev/zero of='" + unix + "/filler' bs=4096 2>/dev/null; sync"});
    for (size_t i = 0; i < sizeof writers / sizeof writers[0]; ++i) {
        SCOPED_TRACE(writers[i].name);
        WString path = folder + TEXT("\\file") + Utf8ToWide(std::to_string(i)) + TEXT(".txt");
        SetLastError(0);
        EXPECT_FALSE(writers[i].write(path));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
        EXPECT_EQ(TempTree::ReadBytes(path), old);
    }
    // Nothing but the files and the filler is left behind.
    EXPECT_EQ(RunNative({"sh", "-c", "test $(ls -A '" + unix + "' | wc -l) -eq 5"}), 0);
    RunNative({"umount", "-l", unix});
}

// The playlist and the favourites export once wrote through a new file of a fixed name
// beside the target (".tmp", ".new"): a user's file of that name was written over and
// moved away, and two writers at once shared one new file.
TEST(WholeFileWrites, TakeNoNameOfTheUsersBesideTheFile)
{
    TempTree tree;
    struct Writer {
        const char* name;
        std::function<bool(const WString& path)> write;
    } writers[] = {
        {"playlist", [](const WString& path) { return WriteM3uPlaylist(path, {TEXT("C:\\a.mp3")}); }},
        {"radio favourites export", [](const WString& path) {
             return WriteRadioFavoritesM3u(path, {RadioFavorite{1, TEXT("Jazz"), TEXT("http://a/1"), 0, 0}});
         }},
    };
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        WString folder = tree.Folder(writer.name);
        WString path = JoinPath(folder, TEXT("list.m3u"));
        for (const char* suffix : {".tmp", ".new"})
            tree.File(std::string(writer.name) + "/list.m3u" + suffix, "the user's own");
        ASSERT_TRUE(writer.write(path));
        EXPECT_NE(TempTree::ReadBytes(path).find("#EXTM3U"), std::string::npos);
        for (const WCHAR* suffix : {TEXT(".tmp"), TEXT(".new")})
            EXPECT_EQ(TempTree::ReadBytes(path + suffix), "the user's own");
        // Nothing else is left beside them.
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(JoinPath(folder, TEXT("*")).c_str(), &found);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        int files = 0;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
        } while (FindNextFileW(search, &found));
        FindClose(search);
        EXPECT_EQ(files, 3);
    }
}
