// Rhythm through every tempo processor of the program beside `rubberband` (default and
// -3): 16th-note hats every 125 ms, a kick with its body every 250 ms and a drum loop,
// each hit found again in what comes out (tests/stretch_measures.h): hits heard of hits
// expected, each one's time against its stretched place (worst and median, ms, after
// the first hit's), doubled hits, and the level just after each attack against the
// input's at the same point of its decay, stretched or not (worst and median dropout,
// dB). Then Speedy's length on speech and music at each tempo and with the pitch alone,
// nonlinear on and off. Part of stretch_quality.h.
#pragma once
#include "bench/stretch_quality.h"

namespace quality {

// A kick (a click over a falling sine with its body) and a snare (noise over a 180 Hz
// tone), added at `start`.
inline void AddKick(Mono& x, size_t start, unsigned& seed)
{
    for (size_t i = 0; i < size_t(0.24 * kRate) && start + i < x.size(); ++i) {
        double s = double(i) / kRate;
        x[start + i] += float(0.3 * Uniform(seed) * std::exp(-s / 0.003) +
                              0.6 * std::sin(2 * M_PI * (120 * s - 100 * s * s)) * std::exp(-s / 0.09));
    }
}

inline void AddSnare(Mono& x, size_t start, unsigned& seed)
{
    for (size_t i = 0; i < size_t(0.2 * kRate) && start + i < x.size(); ++i) {
        double s = double(i) / kRate;
        x[start + i] += float(0.35 * Uniform(seed) * std::exp(-s / 0.05) + 0.3 * std::sin(2 * M_PI * 180 * s) * std::exp(-s / 0.04));
    }
}

// The hats, the kick and the loop.
inline std::vector<Rhythm> Rhythms()
{
    std::vector<Rhythm> drums;
    unsigned seed = 3;
    const double seconds = 4.6, first = 0.3;
    Rhythm hats = Hats16();
    Rhythm kick{"kick 250 ms", Mono(size_t(seconds * kRate), 0.0f), {}};
    for (int k = 0; k < 16; ++k) {
        size_t at = size_t((first + 0.25 * k) * kRate);
        AddKick(kick.x, at, seed);
        kick.at.push_back(double(at));
    }
    // Two bars of 16 steps of 125 ms: kick on 0, 8 and 10, snare on 4 and 12, hats on
    // the even steps and on 15.
    Rhythm loop{"drum loop", Mono(size_t(seconds * kRate), 0.0f), {}};
    for (int step = 0; step < 32; ++step) {
        int s = step % 16;
        bool kickHere = s == 0 || s == 8 || s == 10, snareHere = s == 4 || s == 12, hatHere = s % 2 == 0 || s == 15;
        if (!kickHere && !snareHere && !hatHere) continue;
        size_t at = size_t((first + 0.125 * step) * kRate);
        if (kickHere) AddKick(loop.x, at, seed);
        if (snareHere) AddSnare(loop.x, at, seed);
        if (hatHere) AddHat(loop.x, at, 0.4, seed);
        loop.at.push_back(double(at));
    }
    drums.push_back(hats), drums.push_back(kick), drums.push_back(loop);
    return drums;
}

struct RhythmEngine {
    const char* name;
    int kind;   // 0 ours (the processor below), 1 rubberband, 2 rubberband -3
    TempoProcessorType type;
};

inline int RunRhythm(const std::string& wav)
{
    const RhythmEngine engines[] = {{"SoundTouch", 0, TempoProcessorSoundTouch},
                                    {"Speedy", 0, TempoProcessorSpeedy},
                                    {"Signalsmith", 0, TempoProcessorSignalsmith},
                                    {"rb", 1, TempoProcessorSignalsmith},
                                    {"rb -3", 2, TempoProcessorSignalsmith}};
    printf("\nRhythm: hits heard/expected, doubled, timing error worst/median (ms), dropout after the attack "
           "worst/median (dB); goal: all once, within 5 ms, no dropout over 6 dB\n");
    g_settings.speedyNonlinear = true;   // Speedy as it plays by default
    for (const Rhythm& d : Rhythms()) {
        Write16(wav, d.x);
        for (float tempo : {-50.0f, -25.0f, 50.0f, 100.0f}) {
            double ratio = 100.0 / (100.0 + tempo);
            for (const RhythmEngine& e : engines) {
                Mono y = e.kind == 0 ? Ours(wav, tempo, 0, e.type)
                                     : RubberBand(wav, tempo, 0, e.kind == 2 ? std::vector<std::string>{"-3"}
                                                                             : std::vector<std::string>{});
                RhythmFigures f = MeasureRhythm(d, y, ratio);
                printf("%-11s tempo %+4.0f %-11s heard %2d/%2d doubled %2d  time %5.1f / %4.1f ms  drop %5.1f / %5.1f dB\n",
                       d.name, tempo, e.name, f.heard, f.expected, f.doubled, f.worstMs, f.medianMs, f.worstDropDb,
                       f.medianDropDb);
                fflush(stdout);
            }
        }
    }
    g_settings = AppSettings();
    return 0;
}

// Speedy's length: the sound's span out against the span in over the speed, in per cent.
inline int RunSpeedyLengths(const std::string& dir, const std::string& wav)
{
    printf("\nSpeedy's length against the tempo's (per cent; goal within 2, and within 1 with the pitch alone)\n");
    Mono music = Saws({220, 275, 330}, 6.0);
    std::vector<Rhythm> drums = Rhythms();
    for (size_t i = 0; i < music.size(); ++i) {
        music[i] *= float(0.6 + 0.4 * std::sin(2 * M_PI * 0.7 * i / kRate));
        if (i < drums[2].x.size()) music[i] += 0.6f * drums[2].x[i];
    }
    struct Material { const char* name; Mono x; } materials[] = {{"speech", Speech(dir)}, {"music", music}};
    struct Move { float tempo, pitch; } moves[] = {{-50, 0}, {-25, 0}, {50, 0}, {100, 0}, {0, -5}, {0, 7}};
    int failures = 0;
    for (const Material& m : materials) {
        if (m.x.empty()) {
            printf("%-7s (espeak-ng or sox missing)\n", m.name);
            ++failures;
            continue;
        }
        Write16(wav, m.x);
        const double in = SoundSeconds(ReadLeft(wav));
        for (const Move& mv : moves) {
            printf("%-7s %5.2f s tempo %+4.0f pitch %+2.0f", m.name, in, mv.tempo, mv.pitch);
            for (bool nonlinear : {true, false}) {
                g_settings.speedyNonlinear = nonlinear;
                double out = SoundSeconds(Ours(wav, mv.tempo, mv.pitch, TempoProcessorSpeedy));
                double asked = in * 100.0 / (100.0 + mv.tempo);
                printf(" | nonlinear %-3s %6.2f s %+6.2f %%", nonlinear ? "on" : "off", out, (out / asked - 1) * 100);
            }
            printf("\n");
            fflush(stdout);
        }
    }
    g_settings = AppSettings();
    return failures;
}

} // namespace quality
