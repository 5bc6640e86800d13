// Throughput of the audio layer on a 10-minute 44.1 kHz stereo MP3 and FLAC (made with
// sox and ffmpeg in a temp folder): played into a test device in its unpaced mode
// (QUORVELLINE_AUDIO_SPEED=0), decoded alone (BASS_STREAM_DECODE + BASS_ChannelGetData),
// and `ffmpeg -i FILE -f f32le -y /dev/null` on the same file, interleaved in one run.
// Prints every time and the layer's speed as a share of FFmpeg's (goal: at least 1.2).
// FFmpeg's time includes starting the program, which a loaded machine stretches a lot;
// the same command on a tenth of a second of the same format is timed in each round
// too, and the share is also given against FFmpeg's time less that start.
// Run: wine build/bench/playback_throughput_bench.exe.so  (any prefix; needs sox and ffmpeg)
#include "bench/benchmark_win.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <spawn.h>
#include <sys/resource.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "base/text.h"
#include "platform/audio/core/bass.h"
#include "tests/native_process.h"
#include "bench/run_times.h"


namespace {

using bench::MonotonicNow;
using bench::Median;

const double kSeconds = 600;
const int kRounds = 5;

std::string g_dir;   // the temp folder (Unix path)
std::map<std::string, std::vector<double>> g_times;   // case -> seconds of each round
std::map<std::string, std::vector<double>> g_cpu;     // layer cases -> CPU seconds of each round

// CPU seconds this process (all its threads) has used.
double CpuSeconds()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Runs a native program and waits for it; true when it exited with 0.
bool Run(const std::vector<std::string>& args) { return RunNative(args) == 0; }

// The two files: a slow sweep on the left, pink noise on the right, so that the
// encoders have real work and the decoders a realistic bit rate.
bool MakeFiles()
{
    char pattern[] = "/tmp/quorvelline-throughput.XXXXXX";
    if (!mkdtemp(pattern)) return false;
    g_dir = pattern;
    std::string wav = g_dir + "/source.wav";
    std::string length = std::to_string((int)kSeconds);
    return Run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", length, "sine", "100-4000",
                "pinknoise", "gain", "-6"}) &&
           Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", wav, "-c:a", "libmp3lame", "-b:a", "192k", "-y",
                g_dir + "/long.mp3"}) &&
           Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", wav, "-y", g_dir + "/long.flac"}) &&
           Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", g_dir + "/long.mp3", "-t", "0.1", "-c", "copy",
                "-y", g_dir + "/short.mp3"}) &&
           Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", g_dir + "/long.flac", "-t", "0.1", "-c", "copy",
                "-y", g_dir + "/short.flac"}) &&
           unlink(wav.c_str()) == 0;
}

void RemoveFiles()
{
    for (const char* name : {"/long.mp3", "/long.flac", "/short.mp3", "/short.flac", "/device.wav"}) unlink((g_dir + name).c_str());
    rmdir(g_dir.c_str());
}

// The add-on files the build writes next to the benchmarks, as the program loads them.
void LoadAddons()
{
    WCHAR exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    WString folder(exe);
    folder = folder.substr(0, folder.find_last_of('\\'));   // build\bench
    folder = folder.substr(0, folder.find_last_of('\\'));   // build
    WString addon = folder + TEXT("\\lib\\bassflac.dll");
    if (!BASS_PluginLoad(addon.c_str(), BASS_UNICODE)) fprintf(stderr, "no FLAC add-on (error %d)\n", BASS_ErrorGetCode());
}

void CALLBACK OnEnd(HSYNC, DWORD, DWORD, void* user) { SetEvent(static_cast<HANDLE>(user)); }

void Record(benchmark::State& state, const std::string& name, double seconds)
{
    g_times[name].push_back(seconds);
    state.SetIterationTime(seconds);
    if (name.find("short") == std::string::npos) state.counters["x_realtime"] = kSeconds / seconds;
}

void Ffmpeg(benchmark::State& state, const std::string& file)
{
    for (auto _ : state) {
        double start = MonotonicNow();
        if (!Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", g_dir + "/" + file, "-f", "f32le", "-y",
                  "/dev/null"})) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        Record(state, "ffmpeg " + file, MonotonicNow() - start);
    }
}

// From the open of the file to the END sync of the played stream (the device has taken
// its last sample), with the device writing to `devicePath` as fast as it can.
void LayerPlay(benchmark::State& state, const std::string& file, const std::string& devicePath, const char* label)
{
    SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", ("Bench=" + devicePath).c_str());
    SetEnvironmentVariableA("QUORVELLINE_AUDIO_SPEED", "0");
    if (!BASS_Init(1, 44100, 0, nullptr, nullptr)) {
        state.SkipWithError("no test device");
        return;
    }
    HANDLE ended = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    for (auto _ : state) {
        double start = MonotonicNow(), cpu = CpuSeconds();
        HSTREAM stream = BASS_StreamCreateFile(FALSE, (g_dir + "/" + file).c_str(), 0, 0, BASS_SAMPLE_FLOAT);
        if (!stream) {
            state.SkipWithError("cannot open the file");
            break;
        }
        BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, OnEnd, ended);
        BASS_ChannelPlay(stream, FALSE);
        WaitForSingleObject(ended, INFINITE);
        double seconds = MonotonicNow() - start;
        cpu = CpuSeconds() - cpu;
        QWORD played = BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
        double heard = BASS_ChannelBytes2Seconds(stream, played);
        BASS_StreamFree(stream);
        if (heard < kSeconds - 0.1) {
            state.SkipWithError("the stream ended early");
            break;
        }
        Record(state, std::string(label) + " " + file, seconds);
        g_cpu[std::string(label) + " " + file].push_back(cpu);
    }
    CloseHandle(ended);
    BASS_Free();
    unlink((g_dir + "/device.wav").c_str());
}

void LayerDecode(benchmark::State& state, const std::string& file)
{
    BASS_Init(0, 44100, 0, nullptr, nullptr);
    std::vector<float> buffer(16384);
    for (auto _ : state) {
        double start = MonotonicNow(), cpu = CpuSeconds();
        HSTREAM stream =
            BASS_StreamCreateFile(FALSE, (g_dir + "/" + file).c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
        if (!stream) {
            state.SkipWithError("cannot open the file");
            break;
        }
        QWORD total = 0;
        for (;;) {
            DWORD n = BASS_ChannelGetData(stream, buffer.data(), (DWORD)(buffer.size() * 4) | BASS_DATA_FLOAT);
            if (n == (DWORD)-1) break;
            total += n;
        }
        double seconds = MonotonicNow() - start;
        cpu = CpuSeconds() - cpu;
        double decoded = BASS_ChannelBytes2Seconds(stream, total);
        BASS_StreamFree(stream);
        if (decoded < kSeconds - 0.1) {
            state.SkipWithError("the stream ended early");
            break;
        }
        Record(state, "decode " + file, seconds);
        g_cpu["decode " + file].push_back(cpu);
    }
    BASS_Free();
}

void PrintSummary()
{
    printf("\n%-26s %9s %9s %10s %9s\n", "case (600 s of audio)", "median s", "best s", "x realtime", "CPU s");
    for (auto& item : g_times) {
        if (item.first.find("short") != std::string::npos) {
            printf("%-26s %9.3f %9.3f\n", item.first.c_str(), Median(item.second),
                   *std::min_element(item.second.begin(), item.second.end()));
            continue;
        }
        double median = Median(item.second);
        printf("%-26s %9.3f %9.3f %10.0f", item.first.c_str(), median,
               *std::min_element(item.second.begin(), item.second.end()), kSeconds / median);
        if (!g_cpu[item.first].empty()) printf(" %9.3f", Median(g_cpu[item.first]));
        printf("\n");
    }
    for (const char* file : {"long.mp3", "long.flac"}) {
        std::string f = file;
        auto& ff = g_times["ffmpeg " + f];
        if (ff.empty()) continue;
        std::string shortFile = "short" + f.substr(f.find('.'));
        auto& start = g_times["ffmpeg " + shortFile];
        double ffWork = Median(ff) - (start.empty() ? 0 : Median(start));
        for (const char* label : {"device /dev/null", "device WAV", "decode"}) {
            auto& ours = g_times[std::string(label) + " " + f];
            if (ours.empty()) continue;
            printf("%s: %s at %.2f of FFmpeg's speed (medians; best times: %.2f; less FFmpeg's start: %.2f)\n",
                   file, label, Median(ff) / Median(ours),
                   *std::min_element(ff.begin(), ff.end()) / *std::min_element(ours.begin(), ours.end()),
                   ffWork / Median(ours));
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!MakeFiles()) {
        fprintf(stderr, "could not make the test files (sox and ffmpeg with libmp3lame are needed)\n");
        return 1;
    }
    BASS_Init(0, 44100, 0, nullptr, nullptr);
    LoadAddons();
    BASS_Free();
    // Rounds interleave the cases, so that a change in the machine's load hits all alike.
    for (int round = 1; round <= kRounds; ++round) {
        for (std::string file : {"long.mp3", "long.flac"}) {
            std::string tag = "/round:" + std::to_string(round);
            auto add = [&](const std::string& name, auto fn) {
                benchmark::RegisterBenchmark((name + "/" + file + tag).c_str(), fn)
                    ->Iterations(1)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            };
            add("Ffmpeg", [file](benchmark::State& s) { Ffmpeg(s, file); });
            std::string shortFile = "short" + file.substr(file.find('.'));
            add("FfmpegStart", [shortFile](benchmark::State& s) { Ffmpeg(s, shortFile); });
            add("LayerToDeviceDevNull",
                [file](benchmark::State& s) { LayerPlay(s, file, "/dev/null", "device /dev/null"); });
            add("LayerToDeviceWav",
                [file](benchmark::State& s) { LayerPlay(s, file, g_dir + "/device.wav", "device WAV"); });
            add("LayerDecode", [file](benchmark::State& s) { LayerDecode(s, file); });
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    RemoveFiles();
    return 0;
}
