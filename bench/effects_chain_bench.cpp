// The whole effects chain on a 44.1 kHz stereo stream with every group switched on:
// how many times faster than real time one core runs it.
// Run: build/bench/effects_chain_bench.exe.so under wine (the ./run environment).
#include "bench/benchmark_win.h"
#include <cmath>
#include <vector>
#include "app/settings.h"
#include "playback/effects.h"
#include "playback/effects_chain.h"
#include "playback/player.h"
#include "platform/audio/bass.h"
#include "platform/audio/bass_modules.h"

namespace {

const DWORD kRate = 44100;
const DWORD kBlockFrames = 4410;   // 100 ms per read

struct Source { DWORD frame = 0; };

DWORD CALLBACK Tones(HSTREAM, void* buffer, DWORD length, void* user)
{
    Source* s = static_cast<Source*>(user);
    float* out = static_cast<float*>(buffer);
    DWORD frames = length / 8;
    for (DWORD i = 0; i < frames; ++i, ++s->frame) {
        float t = float(s->frame % kRate) / kRate;
        out[2 * i] = 0.4f * std::sin(6.2831853f * 220.0f * t) + 0.1f * std::sin(6.2831853f * 3100.0f * t);
        out[2 * i + 1] = 0.4f * std::sin(6.2831853f * 330.0f * t + 1.0f);
    }
    return frames * 8;
}

// One chain: `reverb` is the algorithm; groups 1 to 7 all on or all off.
void RunChain(benchmark::State& state, int reverb, bool allGroups)
{
    static bool modules = (BassInitModules(), true);
    (void)modules;
    if (!BASS_Init(0, kRate, 0, nullptr, nullptr) && BASS_ErrorGetCode() != BASS_ERROR_ALREADY) {
        state.SkipWithError("the audio library did not start");
        return;
    }
    InitEffectDefaults();
    Source source;
    HSTREAM stream = BASS_StreamCreate(kRate, 2, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE, Tones, &source);
    g_player.outputStream = stream;
    SetEffectParam(EFFECT_VOLUME, 0.8f);
    SetEffectParam(EFFECT_EQ_BASS, 6);
    SetEffectParam(EFFECT_STEREO_WIDTH, 150);
    for (int g = 1; g < kEffectGroupCount; ++g) SetEffectGroupEnabled(g, allGroups);
    SetReverbAlgorithm(reverb);
    ApplyEffectsToChannel();

    std::vector<float> block(kBlockFrames * 2);
    for (auto _ : state) {
        BASS_ChannelGetData(stream, block.data(), kBlockFrames * 8);
        benchmark::DoNotOptimize(block.data());
    }
    // Seconds of audio per second of one core: the real-time factor.
    state.counters["realtime_x"] = benchmark::Counter(double(state.iterations()) * kBlockFrames / kRate,
                                                      benchmark::Counter::kIsRate);
    RemoveAllEffects();
    for (int g = 1; g < kEffectGroupCount; ++g) SetEffectGroupEnabled(g, false);
    SetReverbAlgorithm(0);
    BASS_StreamFree(stream);
    g_player.outputStream = 0;
}

void ChainVolumeOnly(benchmark::State& state) { RunChain(state, REVERB_OFF, false); }
void ChainAllGroupsFreeverb(benchmark::State& state) { RunChain(state, REVERB_FREEVERB, true); }
void ChainAllGroupsDx8(benchmark::State& state) { RunChain(state, REVERB_DX8, true); }
void ChainAllGroupsI3dl2(benchmark::State& state) { RunChain(state, REVERB_I3DL2, true); }

} // namespace

BENCHMARK(ChainVolumeOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(ChainAllGroupsFreeverb)->Unit(benchmark::kMicrosecond);
BENCHMARK(ChainAllGroupsDx8)->Unit(benchmark::kMicrosecond);
BENCHMARK(ChainAllGroupsI3dl2)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
