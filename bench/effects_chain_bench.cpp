// The effects chain over a whole file: every group doing real work (centre cancel at
// 100, convolution with a 2 s and a 5 s impulse response, 3D at full blend through
// lib\phonon.dll, every reverb algorithm, echo, EQ, compressor, stereo width, volume),
// each group alone and all at once, as times real time per core (thread CPU time),
// median of interleaved rounds. "net" leaves out reading the file itself. Then the
// floor: the bare transforms and multiply-adds the spectral groups must make.
// Run: bench/effects_chain.sh [SECONDS] [ROUNDS] [NAME PART [compare]] (after
// scripts/build.sh effects_chain_bench); a name part runs only the cases whose names
// hold it, and the file read alone (for profiling one group; "" for all, "floor" for
// the floor alone); "compare"
// runs each case a second time with the plain inner loops where the wide ones run.
#include <windows.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>
#include "base/settings.h"
#include "playback/effects/convolution.h"
#include "playback/effects/effects.h"
#include "playback/effects/effects_chain.h"
#include "playback/player.h"
#include "playback/effects/real_fft.h"
#include "playback/effects/spatial.h"
#include "dsp/spectrum_kernels.h"
#include "platform/audio/core/bass.h"
#include "platform/audio/core/bass_modules.h"
#include "bench/run_times.h"

namespace {

using bench::UpperMedian;
const int kRate = 44100;
const DWORD kReadFrames = 4410;   // 100 ms per read, as the output asks for it

double ThreadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

void Put32(std::string& s, unsigned v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void Put16(std::string& s, unsigned short v) { s.append(reinterpret_cast<const char*>(&v), 2); }

// 16-bit stereo PCM.
bool WriteWav(const WString& path, const std::vector<float>& interleaved)
{
    std::string data;
    data.reserve(interleaved.size() * 2 + 44);
    data += "RIFF";
    Put32(data, static_cast<unsigned>(36 + interleaved.size() * 2));
    data += "WAVEfmt ";
    Put32(data, 16);
    Put16(data, 1);
    Put16(data, 2);
    Put32(data, kRate);
    Put32(data, kRate * 4);
    Put16(data, 4);
    Put16(data, 16);
    data += "data";
    Put32(data, static_cast<unsigned>(interleaved.size() * 2));
    for (float v : interleaved) Put16(data, static_cast<unsigned short>(static_cast<short>(std::max(-1.0f, std::min(1.0f, v)) * 32767.0f)));
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(f, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    CloseHandle(f);
    return ok && written == data.size();
}

unsigned g_seed = 12345;
float Noise()
{
    g_seed = g_seed * 1664525u + 1013904223u;
    return static_cast<float>((g_seed >> 9) / 8388608.0 - 1.0);
}

// Music-like material: a centre-panned voice with vibrato, a chord spread across the
// image and a little noise, so that every bin of the spectral effects carries signal.
std::vector<float> Music(double seconds)
{
    size_t frames = static_cast<size_t>(seconds * kRate);
    std::vector<float> out(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        double t = double(i) / kRate;
        double voice = 0.25 * std::sin(2 * M_PI * 440 * t + 3 * std::sin(2 * M_PI * 5 * t)) * (0.6 + 0.4 * std::sin(2 * M_PI * 0.5 * t));
        double left = 0.12 * std::sin(2 * M_PI * 196 * t) + 0.08 * std::sin(2 * M_PI * 1568 * t);
        double right = 0.12 * std::sin(2 * M_PI * 247 * t + 1) + 0.08 * std::sin(2 * M_PI * 2637 * t);
        out[2 * i] = static_cast<float>(voice + left + 0.02 * Noise());
        out[2 * i + 1] = static_cast<float>(voice + right + 0.02 * Noise());
    }
    return out;
}

// A room: decaying noise, different on each side, 60 dB down at its end.
std::vector<float> Impulse(double seconds)
{
    size_t frames = static_cast<size_t>(seconds * kRate);
    std::vector<float> out(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        float decay = static_cast<float>(std::pow(10.0, -3.0 * double(i) / double(frames)));
        out[2 * i] = 0.5f * decay * Noise();
        out[2 * i + 1] = 0.5f * decay * Noise();
    }
    out[0] = out[1] = 0.9f;
    return out;
}

enum Groups : unsigned {
    ECHO = 1 << EFFECT_GROUP_ECHO, EQ = 1 << EFFECT_GROUP_EQ, COMPRESSOR = 1 << EFFECT_GROUP_COMPRESSOR,
    WIDTH = 1 << EFFECT_GROUP_STEREO_WIDTH, CENTER = 1 << EFFECT_GROUP_CENTER_CANCEL,
    CONVOLUTION = 1 << EFFECT_GROUP_CONVOLUTION, SPATIAL = 1 << EFFECT_GROUP_SPATIAL,
    ALL = ECHO | EQ | COMPRESSOR | WIDTH | CENTER | CONVOLUTION | SPATIAL,
};

struct Case {
    const char* name;
    int reverb;        // ReverbAlgorithm
    unsigned groups;   // Groups
    int impulse;       // 0 none, 1 the 2 s response, 2 the 5 s one
    bool volume;       // the volume DSP at 80 %
    std::vector<double> seconds;
    bool plain = false;   // the plain inner loops, even where the wide ones run
};

// CPU seconds of this thread to read the whole file through the chain of `c`.
double Run(const WString& file, const Case& c, const WString* impulses)
{
    HSTREAM stream = BASS_StreamCreateFile(FALSE, file.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    if (!stream) return -1;
    if (c.impulse) LoadImpulseResponse(impulses[c.impulse - 1]);
    g_settings.volume = c.volume ? 0.8f : 1.0f;
    g_player.outputStream = stream;
    for (int g = 1; g < kEffectGroupCount; ++g) SetEffectGroupEnabled(g, (c.groups >> g) & 1);
    SetReverbAlgorithm(c.reverb);
    ApplyEffectsToChannel();
    UseWideKernels(!c.plain);
    std::vector<float> block(kReadFrames * 2);
    double start = ThreadSeconds();
    while (BASS_ChannelGetData(stream, block.data(), kReadFrames * 8) != static_cast<DWORD>(-1)) {
    }
    double spent = ThreadSeconds() - start;
    UseWideKernels(true);
    RemoveAllEffects();
    for (int g = 1; g < kEffectGroupCount; ++g) SetEffectGroupEnabled(g, false);
    SetReverbAlgorithm(REVERB_OFF);
    g_player.outputStream = 0;
    BASS_StreamFree(stream);
    return spent;
}

// The floor: the transforms that centre cancel, the convolution (5 s response) and
// 3D must make for `seconds` of audio with the sizes they are fixed at, on FFTW's
// plans as the effects make them, and the least complex multiply-adds that go with
// them; nothing else (no windows, rings or mixing). CPU seconds of each, by group.
struct FloorWork {
    const char* name;
    int frames;   // one step per this many frames
    int size;     // transform points
    int forward, inverse;
    int terms, bins;   // one sum of products of `terms` spectra over `bins`, times `sums`
    int sums;
    std::vector<double> transforms, multiplyAdds;
};

std::vector<FloorWork> FloorCases()
{
    // Centre cancel: both channels into and out of 4096-point spectra at each hop of 1024.
    std::vector<FloorWork> work = {{"centre cancel", 1024, 4096, 2, 2, 0, 0, 0, {}, {}}};
    // The convolution: at each block of a partition size, both channels' input into a
    // spectrum of twice that size and their sums back, each sum over that size's partitions.
    for (auto level : ConvolutionPartitionSizes(5 * kRate))
        work.push_back({"convolution, 5 s", level.first, 2 * level.first, 2, 2, level.second, level.first + 1, 2, {}, {}});
    // 3D: two sources, each 128 frames into one 256-point spectrum and two ears out, each ear a
    // sum over the 5 partitions of its 512-tap response with up to 64 frames of delay.
    work.push_back({"3D", 128, 256, 2, 4, 5, 129, 4, {}, {}});
    return work;
}

void RunFloor(FloorWork& w, double seconds)
{
    RealFft fft;
    if (!fft.Plan(w.size)) return;
    const int steps = static_cast<int>(seconds * kRate / w.frames);
    FftFloats time(w.size);
    for (int i = 0; i < w.frames; ++i) time[i] = Noise();
    std::vector<FftBins> spectra(std::max(1, w.terms), FftBins(w.size / 2 + 1));
    fft.Forward(time.data(), spectra[0].data());
    for (auto& spectrum : spectra) spectrum = spectra[0];
    FftBins work(w.size / 2 + 1), sum(w.size / 2 + 1);
    double start = ThreadSeconds();
    for (int s = 0; s < steps; ++s) {
        for (int f = 0; f < w.forward; ++f) fft.Forward(time.data(), work.data());
        for (int i = 0; i < w.inverse; ++i) {
            sum = work;   // the inverse uses its input up
            fft.Inverse(sum.data(), time.data());
        }
    }
    double copies = ThreadSeconds();
    for (int s = 0; s < steps; ++s)
        for (int i = 0; i < w.inverse; ++i) sum = work;   // taken back out below
    double end = ThreadSeconds();
    w.transforms.push_back((copies - start) - (end - copies));
    std::vector<const float*> h, x;
    for (int t = 0; t < w.terms; ++t) {
        h.push_back(reinterpret_cast<const float*>(spectra[t].data()));
        x.push_back(reinterpret_cast<const float*>(spectra[(t + 1) % w.terms].data()));
    }
    start = ThreadSeconds();
    for (int s = 0; s < steps && w.terms; ++s)
        for (int i = 0; i < w.sums; ++i) SumOfProducts(reinterpret_cast<float*>(sum.data()), h.data(), x.data(), w.terms, w.bins);
    w.multiplyAdds.push_back(ThreadSeconds() - start);
}

WString Widen(const std::string& s) { return WString(s.begin(), s.end()); }
} // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? atof(argv[1]) : 30;
    int rounds = argc > 2 ? atoi(argv[2]) : 3;
    std::string only = argc > 3 ? argv[3] : "";
    bool compare = argc > 4 && std::string(argv[4]) == "compare";
    BassInitModules();
    if (!BASS_Init(0, kRate, 0, nullptr, nullptr)) {
        fprintf(stderr, "the audio library did not start\n");
        return 1;
    }
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    WString folder = WString(temp) + Widen("quorvelline-effects-bench-" + std::to_string(GetTickCount()) + "\\");
    CreateDirectoryW(folder.c_str(), nullptr);
    WString file = folder + Widen("music.wav");
    WString impulses[2] = {folder + Widen("room2s.wav"), folder + Widen("hall5s.wav")};
    if (!WriteWav(file, Music(seconds)) || !WriteWav(impulses[0], Impulse(2)) || !WriteWav(impulses[1], Impulse(5))) {
        fprintf(stderr, "the test files could not be written\n");
        return 1;
    }

    InitEffectDefaults();
    SetEffectParam(EFFECT_EQ_PREAMP, -3);
    SetEffectParam(EFFECT_EQ_BASS, 4);
    SetEffectParam(EFFECT_EQ_MID, -3);
    SetEffectParam(EFFECT_EQ_TREBLE, 5);
    SetEffectParam(EFFECT_STEREO_WIDTH, 150);
    SetEffectParam(EFFECT_CENTER_CANCEL, 100);
    SetEffectParam(EFFECT_CONV_MIX, 50);
    SetEffectParam(EFFECT_3D_BLEND, 100);
    // 3D only when the library starts here (the chain would otherwise show a message box).
    SpatialAudioState* spatial = GetSteamAudio();
    bool spatialOk = spatial && InitSteamAudio(spatial, kRate);
    unsigned all = spatialOk ? ALL : ALL & ~SPATIAL;
    if (!spatialOk) fprintf(stderr, "3D audio left out: the 3D library did not start here\n");

    std::vector<Case> cases = {
        {"reading the file, no effect", REVERB_OFF, 0, 0, false, {}},
        {"volume at 80 %", REVERB_OFF, 0, 0, true, {}},
        {"reverb: Freeverb", REVERB_FREEVERB, 0, 0, false, {}},
        {"reverb: DX8", REVERB_DX8, 0, 0, false, {}},
        {"reverb: I3DL2", REVERB_I3DL2, 0, 0, false, {}},
        {"echo", REVERB_OFF, ECHO, 0, false, {}},
        {"EQ (preamp and 3 bands)", REVERB_OFF, EQ, 0, false, {}},
        {"compressor", REVERB_OFF, COMPRESSOR, 0, false, {}},
        {"stereo width 150 %", REVERB_OFF, WIDTH, 0, false, {}},
        {"centre cancel 100 %", REVERB_OFF, CENTER, 0, false, {}},
        {"convolution, 2 s response", REVERB_OFF, CONVOLUTION, 1, false, {}},
        {"convolution, 5 s response", REVERB_OFF, CONVOLUTION, 2, false, {}},
    };
    if (spatialOk) cases.push_back({"3D, binaural, blend 100 %", REVERB_OFF, SPATIAL, 0, false, {}});
    cases.push_back({"whole chain: Freeverb, 2 s response", REVERB_FREEVERB, all, 1, true, {}});
    cases.push_back({"whole chain: Freeverb, 5 s response", REVERB_FREEVERB, all, 2, true, {}});
    cases.push_back({"whole chain: DX8, 5 s response", REVERB_DX8, all, 2, true, {}});
    cases.push_back({"whole chain: I3DL2, 5 s response", REVERB_I3DL2, all, 2, true, {}});

    if (!only.empty())
        cases.erase(std::remove_if(cases.begin() + 1, cases.end(),
                                   [&](const Case& c) { return std::string(c.name).find(only) == std::string::npos; }),
                    cases.end());
    std::vector<FloorWork> floor = only.empty() || only == "floor" ? FloorCases() : std::vector<FloorWork>();
    // Each case a second time with the plain inner loops, for a comparison in one run.
    if (compare && WideKernelsAvailable())
        for (size_t i = 1, n = cases.size(); i < n; ++i) {
            Case plain = cases[i];
            plain.plain = true;
            cases.push_back(plain);
        }
    for (int r = 0; r < rounds; ++r) {
        for (auto& c : cases) {
            double s = Run(file, c, impulses);
            if (s < 0) {
                fprintf(stderr, "the test file could not be opened\n");
                return 1;
            }
            c.seconds.push_back(s);
        }
        for (auto& w : floor) RunFloor(w, seconds);
    }

    double base = UpperMedian(cases[0].seconds);
    printf("%.0f s of 44.1 kHz stereo, %d rounds, medians; times real time per core\n", seconds, rounds);
    printf("%-40s %10s %10s\n", "", "gross", "net");
    for (size_t i = 0; i < cases.size(); ++i) {
        bool chain = std::string(cases[i].name).rfind("whole", 0) == 0;
        if (chain && std::string(cases[i - 1].name).rfind("whole", 0) != 0) printf("\n");
        if (cases[i].plain && !cases[i - 1].plain) printf("\nthe same with the plain inner loops:\n");
        double spent = UpperMedian(cases[i].seconds), net = spent - base;
        if (i == 0) printf("%-40s %9.0fx\n", cases[i].name, seconds / spent);
        else printf("%-40s %9.0fx %9.0fx\n", cases[i].name, seconds / spent, net > 0 ? seconds / net : 0.0);
    }
    if (!floor.empty()) {
        printf("\nthe floor: only the transforms and the least multiply-adds of the sizes fixed\n");
        printf("%-40s %10s %10s %10s\n", "", "FFTs", "mul-adds", "both");
        double allTransforms = 0, allProducts = 0;
        for (size_t i = 0; i < floor.size();) {
            double transforms = 0, products = 0;
            size_t j = i;
            for (; j < floor.size() && std::string(floor[j].name) == floor[i].name; ++j) {
                transforms += UpperMedian(floor[j].transforms);
                if (floor[j].terms) products += UpperMedian(floor[j].multiplyAdds);
            }
            if (products > 0)
                printf("%-40s %9.0fx %9.0fx %9.0fx\n", floor[i].name, seconds / transforms, seconds / products,
                       seconds / (transforms + products));
            else
                printf("%-40s %9.0fx %10s %9.0fx\n", floor[i].name, seconds / transforms, "-", seconds / transforms);
            allTransforms += transforms;
            allProducts += products;
            i = j;
        }
        printf("%-40s %9.0fx %9.0fx %9.0fx\n", "all three", seconds / allTransforms, seconds / allProducts,
               seconds / (allTransforms + allProducts));
    }
    DeleteFileW(file.c_str());
    DeleteFileW(impulses[0].c_str());
    DeleteFileW(impulses[1].c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
