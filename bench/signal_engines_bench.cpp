// Real-time factors of the signal engines at 44.1 kHz stereo on one thread, each in
// one run beside its reference, in turns (three rounds): the speech speed-up kit
// against Sonic's own speed change at speed 2; the stretch layer (+50 %, WAV to WAV)
// against the `rubberband` and `soundstretch` commands on the same WAV; convolution
// with a 2 s response against a plain FFT overlap-add of our own; 3D against none.
// Run: build/bench/signal_engines_bench.exe.so under wine (rubberband-cli and
// soundstretch installed). Prints "name: seconds (x real time)".
// With "quality [ROUNDS [SECTION...]]": the Signalsmith processor's sound, and rhythm
// through every tempo processor and Speedy's lengths, beside `rubberband`
// (bench/stretch_quality.h, bench/stretch_rhythm.h; espeak-ng and sox installed), only the sections
// named when some are, then the stretch rounds (none when ROUNDS is 0).
// With "stretch [ROUNDS]": only the stretch layer at +50 % on a 3-minute WAV, whole
// file, against `rubberband` at its default and at its fastest settings, in
// interleaved rounds (5 by default); prints each one's median wall and CPU time and
// the ratios.
#define NOMINMAX
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <sonic.h>
#include "platform/speedy/speedy.h"
#include "platform/stretch/stretch.h"
#include "playback/effects/center_cancel.h"
#include "playback/effects/convolution.h"
#include "playback/effects/effects.h"
#include "playback/effects/spatial.h"
#include "platform/audio/core/bass.h"
#include "bench/run_times.h"
#include "bench/stretch_quality.h"
#include "tests/native_process.h"

extern char** environ;

namespace {

using bench::MonotonicNow;
using bench::Median;
// Every engine in the default run is timed on 60 s of audio (kFrames = 60 × 44100 = 2,646,000
// frames), and Report divides that duration by the measured time.
const unsigned kRate = 44100;
const double kSeconds = 60;
const size_t kFrames = static_cast<size_t>(kSeconds * kRate);

// Builds interleaved stereo from a linear congruential generator seeded with 7, so every call
// yields the same samples. The envelope swings between 0.2 and 1.0 at 1.5 Hz. Each channel sums
// two sines of amplitude 0.3 and 0.15, so the peak stays near 0.45 and WriteWav16's clamp does not
// cut it.
std::vector<float> Music(size_t frames = kFrames)
{
    std::vector<float> s(2 * frames);
    unsigned seed = 7;
    for (size_t i = 0; i < frames; ++i) {
        double t = double(i) / kRate;
        seed = seed * 1664525u + 1013904223u;
        // The top 23 bits of the seed are divided by 2^23 and scaled to at most 0.03 in size. The
        // same noise value goes into both channels of a frame.
        double noise = ((seed >> 9) / 8388608.0 - 1.0) * 0.03;
        double env = 0.6 + 0.4 * std::sin(2 * M_PI * 1.5 * t);
        s[2 * i] = float(env * (0.3 * std::sin(2 * M_PI * 196 * t) + 0.15 * std::sin(2 * M_PI * 587 * t)) + noise);
        s[2 * i + 1] = float(env * (0.3 * std::sin(2 * M_PI * 247 * t) + 0.15 * std::sin(2 * M_PI * 740 * t)) + noise);
    }
    return s;
}

// Writes the low `bytes` bytes of v, least significant first, which is the byte order the WAV
// header and samples use.
void Put(FILE* f, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++) fputc((v >> (8 * i)) & 255, f);
}

// Writes the plain 44-byte PCM header that StretchLayer skips by a fixed offset, always at kRate.
// The data size is two bytes per sample, and the RIFF size is that plus 36.
void WriteWav16(const char* path, const std::vector<float>& s, unsigned channels)
{
    FILE* f = fopen(path, "wb");
    uint32_t data = uint32_t(s.size() * 2);
    fwrite("RIFF", 1, 4, f), Put(f, 36 + data, 4), fwrite("WAVEfmt ", 1, 8, f), Put(f, 16, 4), Put(f, 1, 2);
    Put(f, channels, 2), Put(f, kRate, 4), Put(f, kRate * 2 * channels, 4), Put(f, 2 * channels, 2), Put(f, 16, 2);
    fwrite("data", 1, 4, f), Put(f, data, 4);
    // Samples are clamped to [-1, 1] and scaled by 32767. The value is cast through int16_t to
    // uint16_t so Put writes the two's-complement bytes of negative samples.
    for (float v : s) Put(f, uint16_t(int16_t(std::max(-1.0f, std::min(1.0f, v)) * 32767)), 2);
    fclose(f);
}

// Counts only the calling thread's CPU time, which covers the stretch layer because it runs on
// this thread.
double ThreadCpu()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Runs a command with its output thrown away: its wall time (-1 when it failed), and
// the CPU time it and its threads used in *cpu when asked.
double Run(const std::vector<std::string>& args, double* cpu = nullptr)
{
    double t0 = MonotonicNow();
    // A zero pid means the spawn failed. The wall time then starts at the spawn, so process
    // start-up is part of every command's time.
    pid_t pid = SpawnQuiet(args);
    if (!pid) return -1;
    int status = 0;
    rusage usage = {};
    // wait4 fills `usage` with the finished child's user and system time, which is where the CPU
    // figure comes from.
    wait4(pid, &status, 0, &usage);
    double wall = MonotonicNow() - t0;
    if (cpu)
        *cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? wall : -1;
}

// Feeds 2048 frames at a time and drains after each write in reads of 4096 frames, so output never
// piles up inside the stream. The last block is 2,646,000 − 1291 × 2048 = 2032 frames. Creating
// and destroying the stream are inside the timing.
double SpeedyKit(const std::vector<float>& in)
{
    double t0 = MonotonicNow();
    SpeedyStream* s = speedyCreateStream(kRate, 2);
    speedySetNonlinearFactor(s, 1.0f);
    speedySetSpeed(s, 2.0f);
    std::vector<float> out(2 * 4096);
    for (size_t at = 0; at < kFrames; at += 2048) {
        speedyWriteFloatToStream(s, &in[2 * at], int(std::min<size_t>(2048, kFrames - at)));
        while (speedyReadFloatFromStream(s, out.data(), 4096) > 0) {}
    }
    speedyFlushStream(s);
    while (speedyReadFloatFromStream(s, out.data(), 4096) > 0) {}
    speedyDestroyStream(s);
    return MonotonicNow() - t0;
}

// The input is taken by copy, which is made before t0, so the copy is not timed. The loop matches
// SpeedyKit block for block, so the two results differ only by engine.
double SonicAlone(std::vector<float> in)
{
    double t0 = MonotonicNow();
    sonicStream s = sonicCreateStream(kRate, 2);
    sonicSetSpeed(s, 2.0f);
    std::vector<float> out(2 * 4096);
    for (size_t at = 0; at < kFrames; at += 2048) {
        sonicWriteFloatToStream(s, &in[2 * at], int(std::min<size_t>(2048, kFrames - at)));
        while (sonicReadFloatFromStream(s, out.data(), 4096) > 0) {}
    }
    sonicFlushStream(s);
    while (sonicReadFloatFromStream(s, out.data(), 4096) > 0) {}
    sonicDestroyStream(s);
    return MonotonicNow() - t0;
}

// WAV to WAV through the stretch layer at +50 %, as the processor drives it.
double StretchLayer(const char* in, const char* out, int preset = 0, double* cpu = nullptr)
{
    double t0 = MonotonicNow(), c0 = ThreadCpu();
    FILE* f = fopen(in, "rb");
    FILE* o = fopen(out, "wb");
    // Skips a 44-byte header, so this relies on the input having WriteWav16's layout. The output
    // gets 44 zero bytes in place of a header.
    fseek(f, 44, SEEK_SET);
    char header[44] = {};
    fwrite(header, 1, 44, o);
    SignalsmithStretch stretch;
    if (preset == 1) stretch.presetCheaper(2, kRate);
    else stretch.presetDefault(2, kRate);
    std::vector<int16_t> raw(2 * 1024), pcm(2 * 1024);
    std::vector<float> inL(1024), inR(1024), outL(1024), outR(1024);
    float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    for (;;) {
        // Reads up to 1024 stereo 16-bit frames of 4 bytes each. A short count ends the file on
        // the next pass.
        size_t n = fread(raw.data(), 4, 1024, f);
        if (!n) break;
        for (size_t i = 0; i < n; ++i) inL[i] = raw[2 * i] / 32768.0f, inR[i] = raw[2 * i + 1] / 32768.0f;
        // Asks for 1/1.5 of the input length, rounded: 1024 frames in gives int(682.67 + 0.5) =
        // 683 out. At least one frame is always requested.
        int m = std::max(1, int(n / 1.5 + 0.5));
        stretch.process(ins, int(n), outs, m);
        for (int i = 0; i < m; ++i) {
            pcm[2 * i] = int16_t(std::max(-1.0f, std::min(1.0f, outL[i])) * 32767);
            pcm[2 * i + 1] = int16_t(std::max(-1.0f, std::min(1.0f, outR[i])) * 32767);
        }
        fwrite(pcm.data(), 4, m, o);
    }
    fclose(f);
    fclose(o);
    if (cpu) *cpu = ThreadCpu() - c0;
    return MonotonicNow() - t0;
}

// The stretch layer at +50 % on a 3-minute WAV against Rubber Band's command line.
int StretchAgainstRubberBand(int rounds)
{
    const double seconds = 180;
    const char* wav = "/tmp/qv_stretch_bench_in.wav";
    const char* out = "/tmp/qv_stretch_bench_out.wav";
    // 180 s is 7,938,000 frames, about 31.75 MB of 16-bit stereo.
    WriteWav16(wav, Music(size_t(seconds * kRate)), 2);
    struct Row {
        const char* name;
        // Rows with -1 run the rubberband command with `options`. Rows 0 and 1 must stay the two
        // presets, because the ratio loop indexes rows by preset number.
        int preset;                      // ours: the preset; -1 for a command
        std::vector<std::string> options;
        std::vector<double> wall, cpu;
    } rows[] = {
        {"stretch layer, preset 0", 0, {}, {}, {}},
        {"stretch layer, preset 1", 1, {}, {}, {}},
        {"rubberband (default)", -1, {}, {}, {}},
        {"rubberband -c 6", -1, {"-c", "6"}, {}, {}},
        {"rubberband -c 6 --no-threads", -1, {"-c", "6", "--no-threads"}, {}, {}},
        {"rubberband --window-short --no-transients --no-lamination --no-threads", -1,
         {"--window-short", "--no-transients", "--no-lamination", "--no-threads"}, {}, {}},
    };
    const int count = int(sizeof rows / sizeof rows[0]);
    printf("%.0f s of 44.1 kHz stereo at +50 %%, %d interleaved rounds\n", seconds, rounds);
    for (int round = 0; round < rounds; ++round)
        for (int i = 0; i < count; ++i) {
            // Rotates the starting row each round: round 0 starts at row 0, round 1 at row 1, and
            // so on. No engine always runs first, after a given neighbour, or on a warm file
            // cache.
            Row& r = rows[(i + round) % count];
            double cpu = 0, wall;
            if (r.preset >= 0) {
                wall = StretchLayer(wav, out, r.preset, &cpu);
            } else {
                // A time ratio of 0.6667 gives output 2/3 as long, the same amount StretchLayer's
                // n / 1.5 gives.
                std::vector<std::string> argv = {"rubberband", "-q", "-t", "0.6667"};
                argv.insert(argv.end(), r.options.begin(), r.options.end());
                argv.push_back(wav);
                argv.push_back(out);
                wall = Run(argv, &cpu);
            }
            // One failure ends the whole comparison with status 1. No medians are printed and the
            // WAV files are left in /tmp.
            if (wall < 0) {
                printf("%s failed\n", r.name);
                return 1;
            }
            r.wall.push_back(wall);
            r.cpu.push_back(cpu);
        }
    remove(wav);
    remove(out);
    printf("%-72s %8s %8s\n", "median of the rounds", "wall s", "CPU s");
    for (Row& r : rows) printf("%-72s %8.3f %8.3f\n", r.name, Median(r.wall), Median(r.cpu));
    // Only command rows with options compete here, so the default rubberband row (row 2) is never
    // chosen as the fastest.
    const Row* fastest = nullptr;
    for (const Row& r : rows)
        if (r.preset < 0 && !r.options.empty() && (!fastest || Median(r.wall) < Median(fastest->wall))) fastest = &r;
    // Each ratio puts the peer's median over ours, so a value above 1 means the preset is faster.
    // For example, 6.0 s against 2.0 s prints 3.00.
    for (const Row* peer : {static_cast<const Row*>(&rows[2]), fastest})
        for (int preset : {0, 1})
            printf("preset %d runs at %.2f times the speed of %s (CPU time: %.2f times)\n", preset,
                   Median(peer->wall) / Median(rows[preset].wall), peer->name,
                   Median(peer->cpu) / Median(rows[preset].cpu));
    return 0;
}

// Works on its own copy in place, in 1024-frame blocks. PrepareConvolution is inside the timing,
// and whether a response is loaded depends on main's LoadImpulseResponse.
double Convolution(std::vector<float> s)
{
    double t0 = MonotonicNow();
    ConvolutionReverb* r = GetConvolutionReverb();
    PrepareConvolution(r, kRate);
    for (size_t at = 0; at < kFrames; at += 1024)
        ProcessConvolution(r, &s[2 * at], int(std::min<size_t>(1024, kFrames - at)), 50, 0);
    return MonotonicNow() - t0;
}

// The same 2 s response applied by one large transform per block, per channel.
double PlainOverlapAdd(const std::vector<float>& s, const std::vector<float>& ir)
{
    double t0 = MonotonicNow();
    // m = 88,200 response frames and n = 2^18 = 262,144. block = 173,945, so block + m − 1 equals
    // n exactly and the circular product holds the full linear convolution without wrapping.
    // 2,646,000 frames take 16 blocks per channel.
    const size_t m = ir.size() / 2, n = 262144, block = n - m + 1;
    for (int c = 0; c < 2; ++c) {
        // The response is zero-padded to n and transformed once per channel. Each block then costs
        // one forward and one inverse transform.
        std::vector<ComplexF> h(n), x(n);
        for (size_t i = 0; i < m; ++i) h[i] = ir[2 * i + c];
        FftComplexInPlace(h.data(), int(n), false);
        // Sized kFrames + n so the tail of the last block has room. The result is only added up
        // and never read, since only the time is reported.
        std::vector<float> out(kFrames + n);
        for (size_t at = 0; at < kFrames; at += block) {
            std::fill(x.begin(), x.end(), ComplexF());
            for (size_t i = 0; i < block && at + i < kFrames; ++i) x[i] = s[2 * (at + i) + c];
            FftComplexInPlace(x.data(), int(n), false);
            for (size_t k = 0; k < n; ++k) x[k] *= h[k];
            FftComplexInPlace(x.data(), int(n), true);
            for (size_t i = 0; i < n && at + i < out.size(); ++i) out[at + i] += x[i].real();
        }
    }
    return MonotonicNow() - t0;
}

// When `on` is false the loop only walks the blocks, so "without 3D" measures the bare loop and
// copy that the 3D figure also contains.
double Spatial(std::vector<float> s, bool on)
{
    double t0 = MonotonicNow();
    SpatialAudioState* state = GetSteamAudio();
    for (size_t at = 0; at < kFrames; at += 1024) {
        int frames = int(std::min<size_t>(1024, kFrames - at));
        if (on) ProcessSteamAudio(state, &s[2 * at], frames, 1.0f);
    }
    return MonotonicNow() - t0;
}

// The real-time factor is kSeconds / seconds: for example, 0.5 s prints 120.0. A negative time,
// Run's failure value, prints "failed".
void Report(const char* name, double seconds)
{
    if (seconds < 0) printf("  %-34s failed\n", name);
    else printf("  %-34s %7.3f s  (%6.1f x real time)\n", name, seconds, kSeconds / seconds);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && strcmp(argv[1], "quality") == 0) {
        // Section names start at argv[3]. std::min keeps the start at argv + argc when there are
        // fewer arguments, which gives an empty list meaning every section.
        std::vector<std::string> only(argv + std::min(argc, 3), argv + argc);
        char dir[] = "/tmp/qv_stretch_quality.XXXXXX";
        if (!mkdtemp(dir)) return 1;
        int failures = quality::Run(dir, only);
        // rmdir removes the folder only if quality::Run left it empty.
        rmdir(dir);
        int rounds = argc > 2 ? atoi(argv[2]) : 3;
        // The exit status is StretchAgainstRubberBand's 0 or 1 plus the quality failures. A ROUNDS
        // of 0 skips the stretch rounds.
        return (rounds > 0 ? StretchAgainstRubberBand(rounds) : 0) + failures;
    }
    if (argc > 1 && strcmp(argv[1], "stretch") == 0) return StretchAgainstRubberBand(argc > 2 ? atoi(argv[2]) : 5);
    printf("%.0f s of 44.1 kHz stereo per engine\n", kSeconds);
    std::vector<float> music = Music();
    const char* wav = "/tmp/qv_signal_bench_in.wav";
    WriteWav16(wav, music, 2);
    // A 2 s decaying stereo response.
    std::vector<float> ir(2 * 2 * kRate);
    unsigned seed = 3;
    for (size_t i = 0; i < ir.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        // i / 2 is the frame index, so both channels of a frame share the envelope exp(−3t). At 2
        // s this is e^−6, about 0.0025. Seed 3 keeps this noise apart from Music's.
        ir[i] = float(((seed >> 9) / 8388608.0 - 1.0) * std::exp(-double(i / 2) / kRate * 3));
    }
    const char* irWav = "/tmp/qv_signal_bench_ir.wav";
    WriteWav16(irWav, ir, 2);
    BASS_Init(0, kRate, 0, nullptr, nullptr);
    // Builds the Wine form of the Unix path, drive Z: with backslashes, widening each byte. This
    // only suits ASCII paths like the fixed one above.
    std::u16string irPath = u"Z:";
    for (const char* c = irWav; *c; ++c) irPath += *c == '/' ? u'\\' : char16_t(*c);
    bool irLoaded = LoadImpulseResponse(WString(irPath.begin(), irPath.end()));
    InitEffectDefaults();
    SetEffectParam(EFFECT_3D_BLEND, 100);
    bool spatial = InitSteamAudio(GetSteamAudio(), kRate);
    // Three rounds with all engines in turn each round, so each engine and its reference run next
    // to each other under the same load.
    for (int round = 1; round <= 3; ++round) {
        printf("round %d\n", round);
        Report("speedy kit, speed 2, nonlinear", SpeedyKit(music));
        Report("sonic alone, speed 2", SonicAlone(music));
        Report("stretch layer +50 % (WAV to WAV)", StretchLayer(wav, "/tmp/qv_signal_bench_ours.wav"));
        // Both commands read the same 60 s WAV the stretch layer reads, so their real-time factors
        // compare directly, though they include process start-up.
        Report("rubberband -t 0.6667 (command)", Run({"rubberband", "-t", "0.6667", wav, "/tmp/qv_signal_bench_rb.wav"}));
        Report("soundstretch -tempo=+50 (command)", Run({"soundstretch", wav, "/tmp/qv_signal_bench_ss.wav", "-tempo=+50"}));
        // The label shows whether the response loaded, but the convolution is timed either way.
        Report(irLoaded ? "convolution, 2 s response" : "convolution (no response)", Convolution(music));
        Report("plain FFT overlap-add, 2 s", PlainOverlapAdd(music, ir));
        Report(spatial ? "3D binaural" : "3D (engine did not start)", Spatial(music, true));
        Report("without 3D", Spatial(music, false));
    }
    BASS_Free();
    for (const char* f : {wav, irWav, "/tmp/qv_signal_bench_ours.wav", "/tmp/qv_signal_bench_rb.wav", "/tmp/qv_signal_bench_ss.wav"})
        remove(f);
    return 0;
}
