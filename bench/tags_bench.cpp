// Reading every tag of 1,000 tagged MP3 files (ID3v2.3 and ID3v1) through the
// program's lookups (open through the audio library, the seven tag texts of the
// tag window, close), against ffprobe -show_format on the same files, whole
// process each. Both report items_per_second in wall time: files a second.
// Run: build/bench/tags_bench.exe.so under wine (the ./run environment); needs ffmpeg.
#include "bench/benchmark_win.h"
#include "tests/native_process.h"
#include "base/paths.h"
#include "platform/audio/core/bass.h"
#include "platform/audio/core/bass_modules.h"
#include "platform/paths.h"
#include "playback/player.h"
#include "playback/tags/tags.h"
#include <vector>

namespace {

const int kFiles = 1000;
const int kProbed = 100;   // ffprobe runs a process per file: a tenth of the files is enough to time it

// The ID3v2 header size in four 7-bit bytes, high bits clear, 28 bits in all; e.g. 300 gives 00 00
// 02 2C.
std::string SyncSafe(uint32_t n)
{
    return {char((n >> 21) & 0x7f), char((n >> 14) & 0x7f), char((n >> 7) & 0x7f), char(n & 0x7f)};
}
// An ID3v2.3 frame: the 4-character id, a plain big-endian size (not sync-safe in this version),
// two zero flag bytes and the payload.
std::string Frame(const std::string& id, const std::string& payload)
{
    uint32_t n = static_cast<uint32_t>(payload.size());
    return id + std::string{char(n >> 24), char((n >> 16) & 0xff), char((n >> 8) & 0xff), char(n & 0xff)} +
           std::string(2, '\0') + payload;
}

// Windows and Unix forms of each path, at matching indexes.
struct Files {
    std::vector<WString> paths;
    std::vector<std::string> unixPaths;
};

const Files& Made()
{
    // Built once and kept, so every benchmark run after the first reuses the same files.
    static Files files;
    if (!files.paths.empty()) return files;
    WCHAR temp[MAX_PATH];
    WString root = WString(temp, GetTempPathW(MAX_PATH, temp)) +
                   WStrPrintf("qv_tags_bench_%lu", (unsigned long)GetCurrentProcessId());
    CreateDirectoryW(root.c_str(), nullptr);
    std::string body = ToUnixPath(root + TEXT("\\body.mp3"));
    // A one-second 440 Hz mono MP3 with neither tag written, so the only tags are the ones added
    // below.
    RunNative({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=440:d=1", "-ac", "1", "-id3v2_version", "0",
               "-write_id3v1", "0", body});
    std::string audio = ReadAll(body);
    for (int i = 0; i < kFiles; ++i) {
        // Each text payload opens with its encoding byte (0 Latin-1, 1 UTF-16 with a byte-order
        // mark); lengths are given where payloads hold NULs, which would end a plain literal; COMM
        // carries a language and an empty description, APIC a MIME type, a picture type, an empty
        // description and 2000 bytes.
        std::string frames = Frame("TIT2", std::string(1, '\0') + StrPrintf("Track %04d", i)) + Frame("TPE1", std::string("\3Band")) +
                             Frame("TALB", std::string("\1\xff\xfe" "A\0l\0b\0u\0m\0", 13)) +
                             Frame("TYER", std::string("\0" "1999", 5)) + Frame("TRCK", std::string(1, '\0') + std::to_string(i % 20 + 1)) +
                             Frame("TCON", std::string("\0Rock", 5)) +
                             Frame("COMM", std::string("\0eng\0", 5) + "A comment of some length") +
                             Frame("APIC", std::string("\0image/png\0\3\0", 13) + std::string(2000, '\x55'));
        // Padding of 256 zero bytes, counted in the tag's size.
        frames += std::string(256, '\0');
        // "ID3", version 3.0, no flags, then the size of everything after this 10-byte header.
        std::string tag = std::string("ID3\3\0\0", 6) + SyncSafe(static_cast<uint32_t>(frames.size())) + frames;
        // ID3v1: "TAG", then title, artist and album at 30 bytes each, the year at 4 and the
        // comment at 28, space-padded; a zero byte, the track number and a genre byte make the
        // 128.
        std::string v1 = "TAG" + StrPrintf("%-30s%-30s%-30s%-4s%-28s", "Old", "Old", "Old", "1999", "c");
        v1 += std::string(1, '\0') + char(i % 20 + 1) + char(17);
        WString path = root + WStrPrintf("\\track %04d.mp3", i);
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        // ID3v2 first, then the audio, with the ID3v1 block as the file's last 128 bytes.
        std::string bytes = tag + audio + v1;
        DWORD written = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(h);
        files.paths.push_back(path);
        files.unixPaths.push_back(ToUnixPath(path));
    }
    return files;
}

void ProgramLookups(benchmark::State& state)
{
    // Runs once per process: no test device, and device 0 of the audio library (no sound), which
    // is enough for decoding streams.
    static bool ready = [] {
        SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", nullptr);
        bool ok = BASS_Init(0, 44100, 0, nullptr, nullptr) != FALSE;
        BassInitModules();
        return ok;
    }();
    if (!ready) {
        state.SkipWithError("the audio library cannot start");
        return;
    }
    const Files& files = Made();
    size_t chars = 0;
    for (auto _ : state) {
        for (const WString& path : files.paths) {
            DWORD h = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
            // The lookups read the player's source stream, so each file is set there before the
            // seven texts are read and cleared after it is freed.
            g_player.sourceStream = h;
            for (WString (*text)() : {GetTitleText, GetArtistText, GetAlbumText, GetYearText, GetTrackText,
                                      GetGenreText, GetCommentText})
                chars += text().size();
            BASS_StreamFree(h);
            g_player.sourceStream = 0;
        }
    }
    // Summing the lengths and passing them on keeps the lookups from being optimised away.
    benchmark::DoNotOptimize(chars);
    // With real time, items a second are files a second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFiles);
}

void FfprobeShowFormat(benchmark::State& state)
{
    const Files& files = Made();
    for (auto _ : state) {
        for (int i = 0; i < kProbed; ++i)
            RunNative({"ffprobe", "-v", "quiet", "-show_format", "-o", "/dev/null", files.unixPaths[static_cast<size_t>(i)]});
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kProbed);
}

}  // namespace

// Each benchmark is registered twice, alternating; the files are made at the first ProgramLookups,
// before its timed loop.
BENCHMARK(ProgramLookups)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(FfprobeShowFormat)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ProgramLookups)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(FfprobeShowFormat)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_MAIN();
