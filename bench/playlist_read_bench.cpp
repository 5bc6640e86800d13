// Reading 10,000- and 200,000-entry M3U files against mpv loading the same 10,000-entry
// file, and gathering a 10,000-file tree against `find | sort`, in interleaved rounds so
// that every figure meets the same load; each is the median of the rounds. The tree is
// also walked with the platform's listing calls alone, the floor under the scan.
// The player: ReadPlaylistFile, and ScanFolderRecursive plus the ordinal sort (what Add
// Folder does before it plays). mpv (--no-config --idle=no --frames=0 --ao=null
// --no-video, started at the last entry so that it opens one entry only): its own log
// from the open of the list to "Playing:" of an entry, which is after the list was
// parsed and expanded (the like-for-like figure), and its whole run as a process.
// The entries name files that exist, relative to the list's folder, so that both
// readers resolve the same lines to the same files.
// Argument: an empty Unix folder for the fixture (made here with POSIX calls, which is
// quicker than through wine). Run: bench/playlist_read.sh.
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <functional>   // before windows.h defines min and max (playlist_files.h takes a std::function)
#include "base/paths.h"
#include "playback/playlist/media_gathering.h"
#include "playback/playlist/playlist_files.h"
#include "tests/native_process.h"

namespace {

const int kRounds = 15;

double Now()
{
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

void Touch(const std::string& path)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) close(fd);
}

void WriteText(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// `folders` folders of `perFolder` tracks (and, under music/, ten covers each); the
// list holds an #EXTINF line and the relative path of every track.
void MakeTreeAndList(const std::string& dir, const char* tree, int folders, int perFolder, const char* list)
{
    mkdir((dir + "/" + tree).c_str(), 0755);
    std::string m3u = "\xEF\xBB\xBF#EXTM3U\n";
    char rel[160];
    for (int d = 0; d < folders; ++d) {
        snprintf(rel, sizeof rel, "%s/Artist %04d", tree, d);
        mkdir((dir + "/" + rel).c_str(), 0755);
        for (int f = 0; f < perFolder; ++f) {
            int n = d * perFolder + f;
            snprintf(rel, sizeof rel, "%s/Artist %04d/Track %06d - Caf\xC3\xA9.mp3", tree, d, n);
            Touch(dir + "/" + rel);
            m3u += "#EXTINF:215,Artist " + std::to_string(d) + " - Track " + std::to_string(n) + "\n";
            m3u += std::string(rel) + "\n";
        }
        if (std::string(tree) == "music") {
            for (int c = 0; c < 10; ++c) {
                snprintf(rel, sizeof rel, "%s/Artist %04d/cover %02d.jpg", tree, d, c);
                Touch(dir + "/" + rel);
            }
        }
    }
    WriteText(dir + "/" + list, m3u);
}

// One mpv run on the list: the load from its log and the whole run, in ms; false when
// it did not reach an entry.
bool TimeMpv(const std::string& list, int entries, const std::string& log, double* load, double* whole)
{
    unlink(log.c_str());
    double start = Now();
    int rc = RunNative({"mpv", "--no-config", "--idle=no", "--frames=0", "--ao=null", "--no-video", "--really-quiet",
                        "--playlist-start=" + std::to_string(entries - 1), "--log-file=" + log, list});
    *whole = (Now() - start) * 1000;
    if (rc < 0) return false;
    std::string text = ReadAll(log);
    auto timeOf = [&](const char* what) {
        size_t at = text.find(what);
        if (at == std::string::npos) return -1.0;
        size_t line = text.rfind('\n', at);
        line = line == std::string::npos ? 0 : line + 1;
        return text[line] == '[' ? strtod(text.c_str() + line + 1, nullptr) : -1.0;
    };
    double opened = timeOf("[file] Opening"), playing = timeOf("Playing:");
    if (opened < 0 || playing < 0) return false;
    *load = (playing - opened) * 1000;
    return true;
}

struct Figures {
    const char* what;
    std::vector<double> ms;
};

void Print(const Figures& f)
{
    std::vector<double> v = f.ms;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    printf("%-58s median %8.1f ms  (min %.1f, max %.1f, %zu runs)\n", f.what, (v[(n - 1) / 2] + v[n / 2]) / 2,
           v.front(), v.back(), n);
}

// The tree walked with the platform's listing calls alone, as the scan makes them, and
// nothing else done: the floor under the scan, which is the listing's own cost.
size_t ListTree(const WString& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((folder + TEXT("\\*")).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return 0;
    size_t n = 0;
    do {
        if (found.cFileName[0] == '.') continue;
        ++n;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) n += ListTree(folder + TEXT("\\") + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return n;
}

WString WindowsPath(const std::string& unixPath)
{
    WString out = TEXT("Z:") + Utf8ToWide(unixPath);
    for (WCHAR& c : out)
        if (c == '/') c = '\\';
    return out;
}

}  // namespace

int main(int argc, char** args)
{
    if (argc < 2) {
        fprintf(stderr, "usage: playlist_read_bench EMPTY_UNIX_FOLDER\n");
        return 2;
    }
    std::string dir = args[1];
    MakeTreeAndList(dir, "music", 100, 100, "list10k.m3u");
    MakeTreeAndList(dir, "big", 2000, 100, "list200k.m3u");
    WString list10k = WindowsPath(dir + "/list10k.m3u"), list200k = WindowsPath(dir + "/list200k.m3u");
    WString music = WindowsPath(dir + "/music");
    std::string findSort = "find '" + dir + "/music' | sort >/dev/null";

    Figures read10k = {"player, ReadPlaylistFile, 10,000 entries", {}};
    Figures mpvLoad = {"mpv, 10,000 entries, open of the list to its first entry", {}};
    Figures mpvWhole = {"mpv, 10,000 entries, whole process", {}};
    Figures read200k = {"player, ReadPlaylistFile, 200,000 entries", {}};
    Figures gather = {"player, ScanFolderRecursive + sort, 10,000 of 11,000 files", {}};
    Figures listing = {"the same tree through FindFirstFileEx/FindNextFile alone", {}};
    Figures find = {"find | sort, the same tree", {}};
    size_t entries10k = 0, entries200k = 0, gathered = 0, listed = 0;
    for (int round = 0; round < kRounds; ++round) {
        double t = Now();
        entries10k = ReadPlaylistFile(list10k).size();
        read10k.ms.push_back((Now() - t) * 1000);
        double load, whole;
        if (!TimeMpv(dir + "/list10k.m3u", 10000, dir + "/mpv.log", &load, &whole)) {
            fprintf(stderr, "round %d: mpv did not load the list\n", round);
            return 1;
        }
        mpvLoad.ms.push_back(load);
        mpvWhole.ms.push_back(whole);
        t = Now();
        entries200k = ReadPlaylistFile(list200k).size();
        read200k.ms.push_back((Now() - t) * 1000);
        t = Now();
        std::vector<WString> files;
        ScanFolderRecursive(music, files, 0);
        std::sort(files.begin(), files.end());
        gather.ms.push_back((Now() - t) * 1000);
        gathered = files.size();
        t = Now();
        listed = ListTree(music);
        listing.ms.push_back((Now() - t) * 1000);
        t = Now();
        if (RunNative({"sh", "-c", findSort}) != 0) {
            fprintf(stderr, "find | sort failed\n");
            return 1;
        }
        find.ms.push_back((Now() - t) * 1000);
    }
    if (entries10k != 10000 || entries200k != 200000 || gathered != 10000 || listed != 11100) {
        fprintf(stderr, "wrong counts: %zu, %zu, %zu, %zu\n", entries10k, entries200k, gathered, listed);
        return 1;
    }
    for (const Figures* f : {&read10k, &mpvLoad, &mpvWhole, &read200k, &gather, &listing, &find}) Print(*f);
    return 0;
}
