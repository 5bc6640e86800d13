// Settings file timings with a 10,000-item saved playlist: the save at exit, a save
// while playing (shuffle), and the start-up restore (settings and playlist). Beside
// each, the reference: the same keys read or written one profile call at a time, the
// whole file read for its byte-order mark before every write, as the program did before.
// Run: build/bench/settings_save_bench.exe.so under wine. The reference exit alone
// takes minutes; --benchmark_filter=-Reference leaves the references out.
#include "bench/benchmark_win.h"
#include "base/ini_text.h"
#include "base/whole_file.h"
#include "playback/playback_state.h"
#include "base/settings.h"
#include "base/settings_rows.h"
#include "playback/player.h"
#include <vector>

namespace {

const int kItems = 10000;

WString ItemPath(int i)
{
    return WStrPrintf("C:\\Music\\Artist %d\\Album %d\\%05d - A song with a title of usual length.mp3", i / 120,
                      i / 12, i);
}

// The profile functions re-read a file written less than about two seconds ago on
// every call; a start-up or a key press finds the file older than that.
void LetTheFileSettle() { Sleep(2200); }

void FillSession()
{
    g_settings = AppSettings();
    ResolveIniPath();
    DeleteFileW(g_settings.iniPath.c_str());
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, g_settings.iniPath.c_str());
    g_settings.rememberState = true;
    g_player.playlist.clear();
    for (int i = 0; i < kItems; ++i) g_player.playlist.push_back(ItemPath(i));
    g_player.currentIndex = kItems / 2;
    RecentFiles().clear();
    for (int i = 0; i < 10; ++i) RecentFiles().push_back(ItemPath(i * 7));
}

void SavedSession()
{
    FillSession();
    SavePlaybackState();
    SaveSettings();
    LetTheFileSettle();
}

void CheckRestored(benchmark::State& state)
{
    if (g_player.playlist.size() != static_cast<size_t>(kItems) || g_player.playlist.back() != ItemPath(kItems - 1))
        state.SkipWithError("the playlist was not restored");
}

// The reference: one profile call per key.
namespace reference {

void MarkCheck()
{
    std::string bytes;
    ReadWholeFileBytes(g_settings.iniPath, bytes);
    benchmark::DoNotOptimize(HasByteOrderMark(bytes));
}

void Write(const WCHAR* section, const WCHAR* key, const WString& value)
{
    MarkCheck();
    WritePrivateProfileStringW(section, key, value.c_str(), g_settings.iniPath.c_str());
}

void Clear(const WCHAR* section)
{
    MarkCheck();
    const WCHAR empty[2] = {0, 0};
    WritePrivateProfileSectionW(section, empty, g_settings.iniPath.c_str());
}

WString Read(const WCHAR* section, const WCHAR* key, size_t chars)
{
    std::vector<WCHAR> buf(chars);
    DWORD n = GetPrivateProfileStringW(section, key, TEXT(""), buf.data(), static_cast<DWORD>(chars),
                                       g_settings.iniPath.c_str());
    return WString(buf.data(), n);
}

int ReadInt(const WCHAR* section, const WCHAR* key)
{
    return static_cast<int>(GetPrivateProfileIntW(section, key, 0, g_settings.iniPath.c_str()));
}

// The values SaveSettings writes, key by key in its order.
void SaveSettings()
{
    IniText values;
    SaveSettingRows(values);
    for (const SettingRow& row : SettingRows()) {
        const WCHAR* section = row.section.c_str();
        if (row.kind == SettingKind::RecentFiles) {
            Clear(section);
            for (const IniSection& s : values.Sections())
                if (s.name == row.section)
                    for (const IniEntry& e : s.entries) Write(section, e.name.c_str(), e.value);
            continue;
        }
        Write(section, row.key.c_str(), values.String(section, row.key.c_str(), TEXT(""), 4096));
    }
}

void SavePlaybackState()
{
    Clear(TEXT("Playlist"));
    const std::vector<WString>& list = g_player.playlist;
    Write(TEXT("State"), TEXT("TrackCount"), WStrPrintf("%d", static_cast<int>(list.size())));
    for (size_t i = 0; i < list.size(); ++i) Write(TEXT("Playlist"), WStrPrintf("Track%zu", i).c_str(), list[i]);
    Write(TEXT("State"), TEXT("CurrentTrack"), WStrPrintf("%d", g_player.currentIndex));
    Write(TEXT("State"), TEXT("LastFile"), list[static_cast<size_t>(g_player.currentIndex)]);
    Write(TEXT("State"), TEXT("LastPosition"), TEXT("0.00"));
}

// The reads of LoadSettings, LoadDspEffectsAndRecentFiles and the playlist restore.
void Restore()
{
    for (const SettingRow& row : SettingRows()) {
        const WCHAR* section = row.section.c_str();
        const WCHAR* key = row.key.c_str();
        switch (row.kind) {
        case SettingKind::Bool:
        case SettingKind::Int:
        case SettingKind::Percent:
        case SettingKind::VideoMode:
        case SettingKind::EffectGroup: benchmark::DoNotOptimize(ReadInt(section, key)); break;
        case SettingKind::YtdlpPath: break;
        case SettingKind::RecentFiles:
            for (int i = 0; i < 10; ++i) benchmark::DoNotOptimize(Read(section, WStrPrintf("File%d", i).c_str(), 260));
            break;
        default: benchmark::DoNotOptimize(Read(section, key, row.chars ? row.chars : 4096));
        }
    }
    int count = ReadInt(TEXT("State"), TEXT("TrackCount"));
    benchmark::DoNotOptimize(ReadInt(TEXT("State"), TEXT("CurrentTrack")));
    g_player.playlist.clear();
    for (int i = 0; i < count; ++i) {
        WString item = Read(TEXT("Playlist"), WStrPrintf("Track%d", i).c_str(), 2048);
        if (!item.empty()) g_player.playlist.push_back(item);
    }
    benchmark::DoNotOptimize(Read(TEXT("State"), TEXT("LastPosition"), 32));
}

}  // namespace reference

void Exit(benchmark::State& state)
{
    FillSession();
    for (auto _ : state) {
        SavePlaybackState();
        SaveSettings();
        state.PauseTiming();
        // The next exit has something new to write in both saves.
        g_player.currentIndex = (g_player.currentIndex + 1) % kItems;
        g_settings.volume = g_settings.volume < 0.5f ? 0.9f : 0.1f;
        LetTheFileSettle();
        state.ResumeTiming();
    }
}

void ReferenceExit(benchmark::State& state)
{
    FillSession();
    for (auto _ : state) {
        reference::SavePlaybackState();
        reference::SaveSettings();
    }
}

void Shuffle(benchmark::State& state)
{
    SavedSession();
    for (auto _ : state) {
        g_settings.shuffle = !g_settings.shuffle;
        SaveSettings();
        state.PauseTiming();
        LetTheFileSettle();
        state.ResumeTiming();
    }
}

void ReferenceShuffle(benchmark::State& state)
{
    SavedSession();
    for (auto _ : state) {
        g_settings.shuffle = !g_settings.shuffle;
        reference::SaveSettings();
        state.PauseTiming();
        LetTheFileSettle();
        state.ResumeTiming();
    }
}

void Restore(benchmark::State& state)
{
    SavedSession();
    for (auto _ : state) {
        g_player.playlist.clear();
        LoadSettings();
        LoadDspEffectsAndRecentFiles();
        RestorePlaybackState();
    }
    CheckRestored(state);
}

void ReferenceRestore(benchmark::State& state)
{
    SavedSession();
    for (auto _ : state) reference::Restore();
    CheckRestored(state);
}

}  // namespace

BENCHMARK(Exit)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ReferenceExit)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Shuffle)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ReferenceShuffle)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Restore)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ReferenceRestore)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ResolveIniPath();
    DeleteFileW(g_settings.iniPath.c_str());
    return 0;
}
