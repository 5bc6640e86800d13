// From BASS_ChannelPlay of a new local-file stream to its first sample at the device,
// median of 20, for a WAV and an MP3 tone made with sox and ffmpeg: at the test device's
// WAV (real time), and at the system output, whose ALSA default device is here
// ALSA's file plugin over its null device, so that what Wine hands ALSA lands in a file.
// Right after the play call this thread reads the growing file and notes when the first
// sample that is not silence lands (silence is exact zeros, and both files start with
// the tone; the plugin starts its file again when the system output, closed while
// idle, opens the device again).
// Each play comes after a pause in which nothing plays: the system output
// starts again from idle.
// Two more measures at each device, median of 20: a seek from the silent first half of
// a WAV to its tone (from BASS_ChannelSetPosition to the first sample of the tone), and
// a pause of the playing tone (from BASS_ChannelPause to the end of its sound: 10 ms of
// silence, or its last sample where the device is then given nothing).
// Run: wine build/bench/play_latency_bench.exe.so  (any prefix; needs sox and ffmpeg)
#include "bench/benchmark_win.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "platform/audio/core/bass.h"
#include "bench/device_wav.h"
#include "tests/native_process.h"


namespace {

const int kRuns = 20;
std::string g_dir;

bool Run(const std::vector<std::string>& args) { return RunNative(args) == 0; }

bool MakeFiles()
{
    char pattern[] = "/tmp/quorvelline-playlatency.XXXXXX";
    if (!mkdtemp(pattern)) return false;
    g_dir = pattern;
    // The MP3 comes from FFmpeg's LAME encoder, whose header carries the encoder delay,
    // so that the decoded stream starts with the tone as the WAV does.
    return Run({"sox", "-n", "-r", "44100", "-c", "2", g_dir + "/tone.wav", "synth", "3", "sine", "440", "gain", "-6"}) &&
           Run({"sox", "-n", "-r", "44100", "-c", "2", g_dir + "/quiet.wav", "synth", "2", "sine", "440", "gain", "-6",
                "pad", "2", "0"}) &&
           Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", g_dir + "/tone.wav", "-c:a", "libmp3lame", "-b:a",
                "192k", "-y", g_dir + "/tone.mp3"});
}

// ALSA reads its configuration from the Unix environment when the system output first
// opens: its default device becomes the file plugin writing the raw samples to `raw`.
void SendAlsaToFile(const std::string& raw)
{
    std::string conf = g_dir + "/asound.conf";
    std::ofstream(conf) << "pcm.!default { type file slave.pcm \"null\" file \"" << raw
                        << "\" format \"raw\" }\nctl.!default { type hw card 0 }\n";
    setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + conf).c_str(), 1);
}

// The time the first byte that is not silence appears past byte `from` of the plugin's
// file, or from its start once it has been started again; 0 after 5 s.
double WaitForSystemSound(HANDLE raw, LONGLONG from)
{
    double deadline = Now() + 5;
    std::vector<char> block(65536);
    while (Now() < deadline) {
        LONGLONG size = FileSize(raw);
        if (size < from) from = 0;
        if (size <= from) {
            Sleep(0);
            continue;
        }
        LARGE_INTEGER pos;
        pos.QuadPart = from;
        SetFilePointerEx(raw, pos, nullptr, FILE_BEGIN);
        DWORD got = 0;
        if (!ReadFile(raw, block.data(), static_cast<DWORD>(std::min<LONGLONG>(size - from, block.size())), &got, nullptr))
            continue;
        for (DWORD i = 0; i < got; ++i)
            if (block[i] != 0) return Now();
        from += got;
    }
    return 0;
}

// The time the sound ends past byte `from` of the device's file (a WAV after its
// header, or the system's raw file): when the first 10 ms of silence (exact zeros on
// both sides) arrive, or, where the device is given nothing more (the system output
// at rest), when the last sample of sound arrived once nothing has come for 300 ms;
// 0 after 5 s.
double WaitForSilence(HANDLE f, LONGLONG from, bool system)
{
    const int kRun = 441;
    double deadline = Now() + 5, lastSound = Now(), lastGrowth = Now();
    LONGLONG at = system ? from - from % 8 : from - (from - 44) % 8;
    std::vector<float> block(16384);
    int zeros = 0;
    while (Now() < deadline) {
        LONGLONG size = FileSize(f);
        if (system && size < at) at = 0;
        if (size - at < 8) {
            if (Now() - lastGrowth > 0.3) return lastSound;
            Sleep(0);
            continue;
        }
        lastGrowth = Now();
        LARGE_INTEGER pos;
        pos.QuadPart = at;
        SetFilePointerEx(f, pos, nullptr, FILE_BEGIN);
        DWORD got = 0;
        if (!ReadFile(f, block.data(), static_cast<DWORD>(std::min<LONGLONG>(size - at, block.size() * 4)), &got, nullptr))
            continue;
        got -= got % 8;
        for (DWORD i = 0; i + 1 < got / 4; i += 2) {
            zeros = block[i] == 0.0f && block[i + 1] == 0.0f ? zeros + 1 : 0;
            if (zeros == 0) lastSound = Now();
            if (zeros >= kRun) return Now();
        }
        at += got;
    }
    return 0;
}

enum class Measure { Play, Seek, Pause };

void PlayLatency(benchmark::State& state, const std::string& file, bool system, Measure measure = Measure::Play)
{
    std::string device = g_dir + (system ? "/system.raw" : "/device.wav");
    if (system) {
        SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", nullptr);
    } else {
        SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", ("Bench=" + device).c_str());
        SetEnvironmentVariableA("QUORVELLINE_AUDIO_SPEED", "1");
    }
    if (!BASS_Init(system ? -1 : 1, 44100, 0, nullptr, nullptr)) {
        state.SkipWithError("no device");
        return;
    }
    BASS_DEVICEINFO info;
    if (system && (!BASS_GetDeviceInfo(1, &info) || std::string(info.name) == "Null output")) {
        BASS_Free();
        state.SkipWithError("no system output (waveOut lists no device)");
        return;
    }
    std::string windowsDevice = "Z:" + device;
    std::replace(windowsDevice.begin(), windowsDevice.end(), '/', '\\');
    HANDLE wav = CreateFileA(windowsDevice.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    std::vector<double> ms;
    for (auto _ : state) {
        for (int i = 0; i < kRuns; ++i) {
            HSTREAM stream = BASS_StreamCreateFile(FALSE, (g_dir + "/" + file).c_str(), 0, 0, BASS_SAMPLE_FLOAT);
            if (!stream) {
                state.SkipWithError("cannot open the file");
                break;
            }
            Sleep(37 + 13 * (i % 3));   // play at different points of the device's block
            LONGLONG from = FileSize(wav);
            double start = Now();
            BASS_ChannelPlay(stream, FALSE);
            double heard = 0;
            if (measure != Measure::Seek) heard = system ? WaitForSystemSound(wav, from) : WaitForSound(wav, from);
            if (measure == Measure::Seek) {
                // From the silent half, playing, to the tone at 2.5 s.
                Sleep(300 + 13 * (i % 3));
                from = FileSize(wav);
                start = Now();
                BASS_ChannelSetPosition(stream, BASS_ChannelSeconds2Bytes(stream, 2.5), BASS_POS_BYTE);
                heard = system ? WaitForSystemSound(wav, from) : WaitForSound(wav, from);
            } else if (measure == Measure::Pause && heard != 0) {
                Sleep(200 + 13 * (i % 3));
                from = FileSize(wav);
                start = Now();
                BASS_ChannelPause(stream);
                heard = WaitForSilence(wav, from, system);
            }
            BASS_StreamFree(stream);
            if (heard == 0) {
                state.SkipWithError("no sound at the device");
                break;
            }
            ms.push_back((heard - start) * 1000);
            // The device's file is silent again; the system output's queue has played out,
            // so the next play starts it from idle.
            Sleep(system ? 1200 : 60);
        }
    }
    CloseHandle(wav);
    BASS_Free();
    unlink(device.c_str());
    if (ms.size() < (size_t)kRuns) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = (ms[kRuns / 2 - 1] + ms[kRuns / 2]) / 2;
    state.counters["min_ms"] = ms.front();
    state.counters["max_ms"] = ms.back();
    const char* what = measure == Measure::Play   ? "BASS_ChannelPlay to first sample"
                       : measure == Measure::Seek ? "seek to the tone's first sample"
                                                  : "BASS_ChannelPause to the end of sound";
    printf("%s: %s at the %s: median %.1f ms (min %.1f, max %.1f) of %d\n", file.c_str(), what,
           system ? "system output" : "test device", (ms[kRuns / 2 - 1] + ms[kRuns / 2]) / 2, ms.front(), ms.back(), kRuns);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!MakeFiles()) {
        fprintf(stderr, "could not make the test files (sox and ffmpeg are needed)\n");
        return 1;
    }
    SendAlsaToFile(g_dir + "/system.raw");
    for (bool system : {false, true})
        for (std::string file : {"tone.wav", "tone.mp3"})
            benchmark::RegisterBenchmark(("PlayToFirstSample/" + std::string(system ? "system/" : "device/") + file).c_str(),
                                         [file, system](benchmark::State& s) { PlayLatency(s, file, system); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    for (bool system : {false, true}) {
        std::string where = system ? "system" : "device";
        benchmark::RegisterBenchmark(("SeekToSound/" + where).c_str(),
                                     [system](benchmark::State& s) { PlayLatency(s, "quiet.wav", system, Measure::Seek); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("PauseToSilence/" + where).c_str(),
                                     [system](benchmark::State& s) { PlayLatency(s, "tone.wav", system, Measure::Pause); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* name : {"/tone.wav", "/tone.mp3", "/quiet.wav", "/asound.conf", "/system.raw"}) unlink((g_dir + name).c_str());
    rmdir(g_dir.c_str());
    return 0;
}
