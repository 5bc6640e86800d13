// Every file the program rewrites, rewritten on a full disk (a small tmpfs mounted for the
// test and filled): the write fails, says why, and leaves the old file byte for byte.
#include "gtest_win.h"
#include "unit/support/temp_tree.h"
#include "native_process.h"
#include "app/ini_text.h"
#include "app/paths.h"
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
        if (i < 2) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
        }
        EXPECT_EQ(TempTree::ReadBytes(path), old);
    }
    // Nothing but the files and the filler is left behind.
    EXPECT_EQ(RunNative({"sh", "-c", "test $(ls -A '" + unix + "' | wc -l) -eq 5"}), 0);
    RunNative({"umount", "-l", unix});
}
