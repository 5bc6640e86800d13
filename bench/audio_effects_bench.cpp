// Real-time factor of the seven effect types running at once on 44.1 kHz stereo,
// on one core, with the parameters the player gives them by default.
// Run: build/bench/audio_effects_bench.exe.so under wine.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>
#include "platform/audio/fx/fx_compressor.h"
#include "platform/audio/fx/fx_echo.h"
#include "platform/audio/fx/fx_freeverb.h"
#include "platform/audio/fx/fx_gain_eq.h"
#include "platform/audio/fx/fx_room_reverbs.h"

using namespace fxdsp;

// Counts only this thread's CPU time, and all seven effects run on this thread, so the figures
// exclude waits and other threads.
static double CpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

int main() {
    const unsigned rate = 44100, block = 1024;
    const double seconds = 120;
    // 120 s at 44.1 kHz is 5,292,000 frames; the loop below steps in 1024-frame blocks, so it runs
    // 5168 blocks and slightly overshoots.
    const size_t frames = (size_t)(seconds * rate);
    // Music-like material: a few tones with a beat and a little noise.
    std::vector<float> signal(rate * 2 * 4);
    unsigned seed = 1;
    for (size_t i = 0; i < signal.size() / 2; i++) {
        // A linear congruential step; the top 23 bits of the seed, scaled by 2^23, give the noise
        // term.
        seed = seed * 1664525u + 1013904223u;
        double t = (double)i / rate, noise = ((seed >> 9) / 8388608.0 - 1.0) * 0.05;
        // The beat: an envelope swinging between 0 and 1 twice a second.
        double env = 0.5 + 0.5 * std::sin(2 * M_PI * 2 * t);
        signal[2 * i] = (float)(0.3 * env * std::sin(2 * M_PI * 220 * t) + 0.1 * std::sin(2 * M_PI * 1760 * t) + noise);
        signal[2 * i + 1] = (float)(0.3 * env * std::sin(2 * M_PI * 330 * t) + 0.1 * std::sin(2 * M_PI * 2640 * t) + noise);
    }

    Freeverb freeverb(rate, 2);
    FreeverbParams fp; fp.dry = 0.7f; fp.wet = 0.9f; fp.roomSize = 0.5f; fp.damp = 0.5f; fp.width = 1;
    freeverb.SetParams(fp);
    Dx8Reverb dx8(rate, 2);
    Dx8ReverbParams dp; dp.inGainDb = 0; dp.reverbMixDb = -10; dp.reverbTimeMs = 1000; dp.hfRatio = 0.5f;
    dx8.SetParams(dp);
    I3dl2Reverb i3dl2(rate, 2);
    i3dl2.SetParams(I3dl2ReverbParams());
    Echo echo(rate, 2);
    EchoParams ep; ep.dry = 0.7f; ep.wet = 0.3f; ep.feedback = 0.4f; ep.delay = 0.3f; ep.stereo = true;
    echo.SetParams(ep);
    Volume volume(2);
    VolumeParams vp; vp.volume = 0.7f;   // -3 dB: a gain of 1 would skip the work
    volume.SetParams(vp);
    PeakEq eq(rate, 2);
    float centres[3] = {50, 1000, 12000}, gains[3] = {4, -3, 5};
    for (int b = 0; b < 3; b++) {
        PeakEqBand band; band.band = b; band.bandwidth = 2.5f; band.center = centres[b]; band.gainDb = gains[b];
        eq.SetBand(band);
    }
    Compressor comp(rate, 2);
    CompressorParams cp; cp.thresholdDb = -20; cp.ratio = 4; cp.attackMs = 20; cp.releaseMs = 200; cp.gainDb = 0;
    comp.SetParams(cp);

    std::vector<float> buf(block * 2);
    double perEffect[7] = {};
    double start = CpuSeconds();
    size_t src = 0;
    for (size_t done = 0; done < frames; done += block) {
        // 352,800 is not a multiple of 2048, so a block can straddle the end of the signal; the
        // modulo wraps the index mid-block.
        for (size_t i = 0; i < block * 2; i++) buf[i] = signal[(src + i) % signal.size()];
        src = (src + block * 2) % signal.size();
        // The effects run in place, one after another on the same buffer, so each one processes
        // the previous one's output; the eight readings bracket the seven calls.
        double t0 = CpuSeconds();
        freeverb.Process(buf.data(), block);
        double t1 = CpuSeconds();
        dx8.Process(buf.data(), block);
        double t2 = CpuSeconds();
        i3dl2.Process(buf.data(), block);
        double t3 = CpuSeconds();
        echo.Process(buf.data(), block);
        double t4 = CpuSeconds();
        volume.Process(buf.data(), block);
        double t5 = CpuSeconds();
        eq.Process(buf.data(), block);
        double t6 = CpuSeconds();
        comp.Process(buf.data(), block);
        double t7 = CpuSeconds();
        double t[8] = {t0, t1, t2, t3, t4, t5, t6, t7};
        for (int k = 0; k < 7; k++) perEffect[k] += t[k + 1] - t[k];
    }
    // Includes the copying and the timer calls, so it is at least the sum of the per-effect times.
    double total = CpuSeconds() - start;
    double fx = 0;
    for (double v : perEffect) fx += v;
    const char* names[7] = {"Freeverb", "DX8 reverb", "I3DL2 reverb", "echo", "volume", "peaking EQ (3 bands)", "compressor"};
    printf("%.0f s of 44.1 kHz stereo through all seven effects\n", seconds);
    // Real-time factor is audio seconds over CPU seconds: for example, 120 s processed in 0.5 s of
    // CPU prints 240x.
    for (int k = 0; k < 7; k++) printf("  %-22s %7.0fx real time\n", names[k], seconds / perEffect[k]);
    printf("all seven at once: %.0fx real time per core (%.3f s CPU; %.3f s with the copying)\n", seconds / fx, fx, total);
    return 0;
}
