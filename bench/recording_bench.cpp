// The cost of recording: a 10-minute 44.1 kHz stereo WAV (made with sox in a temp
// folder) played into a test device in its unpaced mode (QUORVELLINE_AUDIO_SPEED=0)
// without recording, the same play with an MP3 recording at "--preset cbr 192" on
// the stream (the encoder the R key starts), and Debian's `lame --preset cbr 192` on
// the same WAV, interleaved in one run. Prints every time and the recording path's
// speed as a share of the lame command's (goal: at least 0.9).
// Run: wine build/bench/recording_bench.exe.so  (any prefix; needs sox and lame)
#include "bench/benchmark_win.h"
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>
#include "base/text.h"
#include "platform/audio/core/bass.h"
#include "platform/audio/enc/bassenc_mp3.h"
#include "tests/native_process.h"
#include "bench/run_times.h"

namespace {

using bench::MonotonicNow;
using bench::Median;

const double kSeconds = 600;
const int kRounds = 3;

std::string g_dir;
std::map<std::string, std::vector<double>> g_times;

bool MakeFile()
{
    char pattern[] = "/tmp/quorvelline-recording.XXXXXX";
    if (!mkdtemp(pattern)) return false;
    g_dir = pattern;
    return RunNative({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", g_dir + "/source.wav", "synth",
                      std::to_string((int)kSeconds), "sine", "100-4000", "pinknoise", "gain", "-6"}) == 0;
}

void Record(benchmark::State& state, const std::string& name, double seconds)
{
    g_times[name].push_back(seconds);
    state.SetIterationTime(seconds);
    state.counters["x_realtime"] = kSeconds / seconds;
}

void Lame(benchmark::State& state)
{
    for (auto _ : state) {
        double start = MonotonicNow();
        if (RunNative({"lame", "--quiet", "--preset", "cbr", "192", g_dir + "/source.wav", g_dir + "/lame.mp3"}) != 0) {
            state.SkipWithError("lame failed");
            return;
        }
        Record(state, "lame --preset cbr 192", MonotonicNow() - start);
        unlink((g_dir + "/lame.mp3").c_str());
    }
}

void CALLBACK OnEnd(HSYNC, DWORD, DWORD, void* user) { SetEvent(static_cast<HANDLE>(user)); }

// From the open of the WAV to the END sync of the played stream; with `record`, an
// MP3 encoder on the stream as the recording command starts it, stopped after the end.
void Play(benchmark::State& state, bool record)
{
    SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", "Bench=/dev/null");
    SetEnvironmentVariableA("QUORVELLINE_AUDIO_SPEED", "0");
    if (!BASS_Init(1, 44100, 0, nullptr, nullptr)) {
        state.SkipWithError("no test device");
        return;
    }
    HANDLE ended = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    WString mp3 = Utf8ToWide("Z:" + g_dir + "/recorded.mp3");
    for (WCHAR& c : mp3)
        if (c == '/') c = '\\';
    for (auto _ : state) {
        double start = MonotonicNow();
        HSTREAM stream = BASS_StreamCreateFile(FALSE, (g_dir + "/source.wav").c_str(), 0, 0, BASS_SAMPLE_FLOAT);
        if (!stream) {
            state.SkipWithError("cannot open the file");
            break;
        }
        BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, OnEnd, ended);
        HENCODE encoder = 0;
        if (record) {
            encoder = BASS_Encode_MP3_StartFile(stream, "--preset cbr 192", BASS_UNICODE | BASS_ENCODE_AUTOFREE,
                                                mp3.c_str());
            if (!encoder) {
                state.SkipWithError("the MP3 encoder did not start");
                BASS_StreamFree(stream);
                break;
            }
        }
        BASS_ChannelPlay(stream, FALSE);
        WaitForSingleObject(ended, INFINITE);
        if (encoder) BASS_Encode_Stop(encoder);   // the file finished
        double seconds = MonotonicNow() - start;
        BASS_StreamFree(stream);
        Record(state, record ? "play with MP3 recording" : "play without recording", seconds);
        unlink((g_dir + "/recorded.mp3").c_str());
    }
    CloseHandle(ended);
    BASS_Free();
}

void PrintSummary()
{
    printf("\n%-26s %9s %9s %10s\n", "case (600 s of audio)", "median s", "best s", "x realtime");
    for (auto& item : g_times) {
        double median = Median(item.second);
        printf("%-26s %9.3f %9.3f %10.0f\n", item.first.c_str(), median,
               *std::min_element(item.second.begin(), item.second.end()), kSeconds / median);
    }
    auto& lame = g_times["lame --preset cbr 192"];
    auto& ours = g_times["play with MP3 recording"];
    if (!lame.empty() && !ours.empty())
        printf("recording path at %.2f of the lame command's speed (medians; best times: %.2f)\n",
               Median(lame) / Median(ours),
               *std::min_element(lame.begin(), lame.end()) / *std::min_element(ours.begin(), ours.end()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (!MakeFile()) {
        fprintf(stderr, "could not make the test file (sox is needed)\n");
        return 1;
    }
    for (int round = 1; round <= kRounds; ++round) {
        std::string tag = "/round:" + std::to_string(round);
        auto add = [&](const std::string& name, auto fn) {
            benchmark::RegisterBenchmark((name + tag).c_str(), fn)->Iterations(1)->UseManualTime()->Unit(
                benchmark::kMillisecond);
        };
        add("Lame", [](benchmark::State& s) { Lame(s); });
        add("PlayWithoutRecording", [](benchmark::State& s) { Play(s, false); });
        add("PlayWithMp3Recording", [](benchmark::State& s) { Play(s, true); });
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    unlink((g_dir + "/source.wav").c_str());
    rmdir(g_dir.c_str());
    return 0;
}
