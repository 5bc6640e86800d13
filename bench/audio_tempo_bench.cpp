// The tempo processors against their command-line peers on one 3-minute 44.1 kHz stereo
// 16-bit WAV, in one run, the cases in turns (nine rounds; medians of wall and CPU times
// and their ratios):
// - the SoundTouch processor at +50 % with the program's default options, the way the
//   player builds it, played to an unpaced test device (from the open of the file to
//   the END sync), and the same tempo stream pulled as a decoding channel in the
//   device's 100 ms blocks and written as a 16-bit WAV; beside
//   `soundstretch in.wav out.wav -tempo=50`;
// - the Speedy processor at 1.5 (nonlinear, the default, and linear) as the player builds
//   it, timed from the open of the file to the END sync: the audio library decodes the
//   16-bit WAV to floats, the processor's stream procedure reads 2048 frames at a time
//   through the kit (in nonlinear mode its spectrum of every chunk and its schedule)
//   into sonic and its FIFO, and the unpaced test device mixes the output and writes it
//   as a 32-bit float stereo WAV; beside bench/sonic_speed, a plain C program over
//   libsonic at its defaults (speed 1.5, linear: sonic has no nonlinear mode), timed
//   from its start to its exit, that reads the same 16-bit WAV 2048 frames at a time,
//   writes those samples to sonic, reads sonic's 16-bit output 2048 frames at a time
//   and writes it as the same 32-bit float stereo WAV. Both outputs are checked to hold
//   the 120 s that speed 1.5 makes of the 180 s.
// Run: bench/audio_tempo.sh [--rounds N] [TEXT...] (after scripts/build.sh audio_tempo_bench;
// soundstretch installed); with TEXTs, only the cases whose name holds one of them run
// (to profile them).
#include <windows.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "base/ini_text.h"
#include "base/paths.h"
#include "platform/paths.h"
#include "base/settings.h"
#include "base/settings_rows.h"
#include "bench/bench_clock.h"
#include "tests/native_process.h"
#include "platform/audio/core/bass.h"
#include "platform/audio/fx/bass_fx.h"
#include "playback/tempo/tempo_processor.h"
#include "bench/run_times.h"

extern char** environ;

namespace {

using bench::Median;

const unsigned kRate = 44100;
const double kSeconds = 180;
const int kRounds = 9;   // unless --rounds N is given
const float kTempo = 50;

std::string g_dir;   // the temp folder (Unix path)
// The frames a WAV's header says it holds (32-bit float stereo): -1 when unreadable.
double WavFrames(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return -1;
    unsigned char h[44];
    bool ok = fread(h, 1, 44, f) == 44 && h[20] == 3 && h[34] == 32 && h[22] == 2;
    fclose(f);
    return ok ? ((uint32_t)h[40] | (uint32_t)h[41] << 8 | (uint32_t)h[42] << 16 | (uint32_t)h[43] << 24) / 8.0 : -1;
}

// True when the WAV holds what speed 1.5 makes of the input, within half a second
// (the device ends on a whole block, and the nonlinear schedule may run a little long).
bool HoldsTheSpedUpInput(const std::string& path)
{
    return std::fabs(WavFrames(path) - kSeconds * kRate / 1.5) < kRate / 2;
}

std::map<std::string, std::vector<double>> g_times, g_cpu;   // case -> seconds of each round
double g_lastCpu = 0;   // the CPU seconds of the last case run

// The CPU time (user and system, every thread) of a process so far.
double CpuSeconds(clockid_t clock)
{
    timespec t;
    return clock_gettime(clock, &t) == 0 ? t.tv_sec + t.tv_nsec * 1e-9 : 0;
}

double OwnCpu() { return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

void Put(FILE* f, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++) fputc((v >> (8 * i)) & 255, f);
}

// Two tones a side under a slow swell, and a little noise.
bool WriteTestWav(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    uint32_t frames = (uint32_t)(kSeconds * kRate), data = frames * 4;
    fwrite("RIFF", 1, 4, f), Put(f, 36 + data, 4), fwrite("WAVEfmt ", 1, 8, f);
    Put(f, 16, 4), Put(f, 1, 2), Put(f, 2, 2), Put(f, kRate, 4), Put(f, kRate * 4, 4), Put(f, 4, 2), Put(f, 16, 2);
    fwrite("data", 1, 4, f), Put(f, data, 4);
    unsigned seed = 7;
    std::vector<int16_t> block(2 * 4096);
    for (uint32_t i = 0; i < frames; i += 4096) {
        uint32_t n = std::min<uint32_t>(4096, frames - i);
        for (uint32_t k = 0; k < n; k++) {
            double t = (double)(i + k) / kRate;
            seed = seed * 1664525u + 1013904223u;
            double noise = ((seed >> 9) / 8388608.0 - 1.0) * 0.03;
            double env = 0.6 + 0.4 * std::sin(2 * M_PI * 1.5 * t);
            double l = env * (0.3 * std::sin(2 * M_PI * 196 * t) + 0.15 * std::sin(2 * M_PI * 587 * t)) + noise;
            double r = env * (0.3 * std::sin(2 * M_PI * 247 * t) + 0.15 * std::sin(2 * M_PI * 740 * t)) + noise;
            block[2 * k] = (int16_t)(l * 32767);
            block[2 * k + 1] = (int16_t)(r * 32767);
        }
        fwrite(block.data(), 4, n, f);
    }
    return fclose(f) == 0;
}

// Runs a native program with its output thrown away: its time, or -1 when it failed.
double TimeNative(const std::vector<std::string>& args)
{
    double t0 = bench::Now();
    int status = 0;
    pid_t pid = SpawnQuiet(args);
    bool started = pid != 0;
    // Its CPU time is read once it has ended, before it is reaped.
    siginfo_t info;
    if (!started || waitid(P_PID, pid, &info, WEXITED | WNOWAIT) != 0) return -1;
    clockid_t clock;
    g_lastCpu = clock_getcpuclockid(pid, &clock) == 0 ? CpuSeconds(clock) : 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? bench::Now() - t0 : -1;
}

bench::WString WindowsPath(const std::string& unixPath)
{
    bench::WString path = TEXT("Z:");
    for (char c : unixPath) path += c == '/' ? TEXT('\\') : (WCHAR)c;
    return path;
}

// The player's source: the file as a float decoding stream.
DWORD OpenSource()
{
    return BASS_StreamCreateFile(FALSE, WindowsPath(g_dir + "/in.wav").c_str(), 0, 0,
                                 BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
}

// The audio library on a fresh unpaced test device, with the player's buffer and period.
bool StartDevice()
{
    SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", ("Bench=" + g_dir + "/device.wav").c_str());
    SetEnvironmentVariableA("QUORVELLINE_AUDIO_SPEED", "0");
    if (!BASS_Init(1, kRate, 0, nullptr, nullptr)) return false;
    BASS_SetConfig(BASS_CONFIG_BUFFER, (DWORD)g_settings.bufferSizeMs);
    BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, (DWORD)g_settings.updatePeriodMs);
    return true;
}

// False when the device's WAV does not hold the sped-up input.
bool StopDevice()
{
    BASS_Free();
    bool whole = HoldsTheSpedUpInput(g_dir + "/device.wav");
    unlink((g_dir + "/device.wav").c_str());
    return whole;
}

void CALLBACK OnEnd(HSYNC, DWORD, DWORD, void* user) { SetEvent(static_cast<HANDLE>(user)); }

// From the open of the file to the END sync of the played stream: the processor of
// kind `algorithm` at +50 %, built as the player builds it. -1 on failure.
double PlayToDevice(int algorithm)
{
    if (!StartDevice()) return -1;
    HANDLE ended = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    double t0 = bench::Now(), cpu0 = OwnCpu();
    DWORD source = OpenSource();
    DWORD output = source ? CreateTempoOutput(algorithm, source, kRate, kTempo, 0) : 0;
    bool ok = output && GetTempoProcessor()->GetType() == algorithm;
    if (ok) {
        BASS_ChannelSetSync(output, BASS_SYNC_END, 0, OnEnd, ended);
        ok = BASS_ChannelPlay(output, FALSE) && WaitForSingleObject(ended, 600000) == WAIT_OBJECT_0;
    }
    double t = bench::Now() - t0;
    g_lastCpu = OwnCpu() - cpu0;
    DestroyTempoProcessor();
    if (algorithm != TempoProcessorSoundTouch) BASS_StreamFree(source);
    CloseHandle(ended);
    ok = StopDevice() && ok;
    return ok ? t : -1;
}

// The SoundTouch processor's tempo stream with the same options, pulled as a decoding
// channel in 100 ms blocks and written as a 16-bit WAV like soundstretch writes.
double PullSoundTouch()
{
    if (!BASS_Init(0, kRate, 0, nullptr, nullptr)) return -1;
    double t0 = bench::Now(), cpu0 = OwnCpu();
    DWORD source = OpenSource();
    DWORD t = source ? BASS_FX_TempoCreate(source, BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE | BASS_STREAM_DECODE) : 0;
    if (!t) {
        BASS_Free();
        return -1;
    }
    BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO_OPTION_USE_AA_FILTER, g_settings.soundTouchAntiAlias ? 1.0f : 0.0f);
    BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO_OPTION_AA_FILTER_LENGTH, (float)g_settings.soundTouchFilterLength);
    BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO_OPTION_USE_QUICKALGO, g_settings.soundTouchQuick ? 1.0f : 0.0f);
    BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO_OPTION_SEQUENCE_MS, (float)g_settings.soundTouchSequenceMs);
    BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO_OPTION_SEEKWINDOW_MS, (float)g_settings.soundTouchSeekWindowMs);
    BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO_OPTION_OVERLAP_MS, (float)g_settings.soundTouchOverlapMs);
    BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO_OPTION_PREVENT_CLICK, g_settings.soundTouchPreventClick ? 1.0f : 0.0f);
    BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO, kTempo);
    FILE* o = fopen((g_dir + "/pulled.wav").c_str(), "wb");
    char header[44] = {};
    fwrite(header, 1, 44, o);
    const size_t block = kRate / 10;
    std::vector<float> buf(block * 2);
    std::vector<int16_t> pcm(block * 2);
    size_t total = 0;
    for (;;) {
        DWORD got = BASS_ChannelGetData(t, buf.data(), (DWORD)(block * 8) | BASS_DATA_FLOAT);
        if (got == (DWORD)-1) break;
        size_t n = got / 8;
        for (size_t i = 0; i < n * 2; i++) {
            float v = buf[i] * 32768.0f;
            pcm[i] = (int16_t)(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
        }
        fwrite(pcm.data(), 4, n, o);
        total += n;
    }
    fclose(o);
    BASS_StreamFree(t);
    double elapsed = bench::Now() - t0;
    g_lastCpu = OwnCpu() - cpu0;
    BASS_Free();
    unlink((g_dir + "/pulled.wav").c_str());
    return std::fabs(total - kSeconds * kRate / 1.5) < kRate ? elapsed : -1;
}

std::string PeerPath()
{
    WCHAR exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::string path = ToUnixPath(exe);
    return path.substr(0, path.find_last_of('/') + 1) + "sonic_speed";
}

// Ours against the peer: the ratio of the median wall times, of the best ones, the
// median of each round's own ratio (the two ran seconds apart, under the same load),
// and the ratio of the median CPU times.
void Ratio(const char* ours, const char* peer)
{
    auto& a = g_times[ours];
    auto& b = g_times[peer];
    if (a.empty() || a.size() != b.size()) return;
    std::vector<double> rounds;
    for (size_t i = 0; i < a.size(); ++i) rounds.push_back(b[i] / a[i]);
    printf("%-24s %.2f of %s's speed (median wall times; best %.2f; per round %.2f; CPU %.2f)\n", ours,
           Median(b) / Median(a), peer, *std::min_element(b.begin(), b.end()) / *std::min_element(a.begin(), a.end()),
           Median(rounds), Median(g_cpu[peer]) / Median(g_cpu[ours]));
}

}  // namespace

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/quorvelline-tempo-bench.XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    g_dir = pattern;
    std::string in = g_dir + "/in.wav";
    if (!WriteTestWav(in)) return 1;
    IniText defaults;
    LoadSettingRows(defaults, false);   // the program's default options
    std::string peer = PeerPath();
    int rounds = kRounds;
    std::vector<const char*> wanted;   // the TEXTs
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::max(1, atoi(argv[++i]));
        else wanted.push_back(argv[i]);
    }
    printf("%.0f s of 44.1 kHz stereo at +50 %% tempo (speed 1.5), %d rounds, cases in turns\n", kSeconds, rounds);
    struct Case {
        const char* name;
        double (*run)(const std::string& in, const std::string& dir, const std::string& peer);
    };
    const Case cases[] = {
        {"soundstretch", [](const std::string& in, const std::string& dir, const std::string&) {
             return TimeNative({"soundstretch", in, dir + "/ss.wav", "-tempo=50"});
         }},
        {"SoundTouch to device", [](const std::string&, const std::string&, const std::string&) {
             return PlayToDevice(TempoProcessorSoundTouch);
         }},
        {"SoundTouch pulled", [](const std::string&, const std::string&, const std::string&) {
             return PullSoundTouch();
         }},
        {"sonic (plain C)", [](const std::string& in, const std::string& dir, const std::string& peer) {
             double t = TimeNative({peer, in, dir + "/sonic.wav", "1.5"});
             return HoldsTheSpedUpInput(dir + "/sonic.wav") ? t : -1;
         }},
        {"Speedy to device", [](const std::string&, const std::string&, const std::string&) {
             g_settings.speedyNonlinear = true;
             return PlayToDevice(TempoProcessorSpeedy);
         }},
        {"Speedy linear to device", [](const std::string&, const std::string&, const std::string&) {
             g_settings.speedyNonlinear = false;
             double t = PlayToDevice(TempoProcessorSpeedy);
             g_settings.speedyNonlinear = true;
             return t;
         }},
    };
    for (int round = 1; round <= rounds; ++round) {
        printf("round %d:", round);
        for (const Case& c : cases) {
            bool asked = wanted.empty();
            for (const char* text : wanted) asked = asked || strstr(c.name, text);
            if (!asked) continue;
            double t = c.run(in, g_dir, peer);
            if (t < 0) {
                printf("  %s failed", c.name);
            } else {
                printf("  %s %.3f (CPU %.3f)", c.name, t, g_lastCpu);
                g_times[c.name].push_back(t);
                g_cpu[c.name].push_back(g_lastCpu);
            }
            fflush(stdout);
        }
        printf("\n");
    }
    printf("\n%-24s %9s %9s %10s %9s\n", "case", "median s", "best s", "x realtime", "CPU s");
    for (const Case& c : cases) {
        auto& v = g_times[c.name];
        if (v.empty()) continue;
        printf("%-24s %9.3f %9.3f %10.0f %9.3f\n", c.name, Median(v), *std::min_element(v.begin(), v.end()),
               kSeconds / Median(v), Median(g_cpu[c.name]));
    }
    printf("\n");
    Ratio("SoundTouch to device", "soundstretch");
    Ratio("SoundTouch pulled", "soundstretch");
    Ratio("Speedy to device", "sonic (plain C)");
    Ratio("Speedy linear to device", "sonic (plain C)");
    for (const char* f : {"/in.wav", "/ss.wav", "/sonic.wav"}) unlink((g_dir + f).c_str());
    rmdir(g_dir.c_str());
    return 0;
}
