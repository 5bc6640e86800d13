// The Signalsmith processor's sound beside `rubberband` (default and -3) on the same
// 16-bit files: partial tuning and off-harmonic energy of sawtooths and a chord at every
// semitone, transients at several tempos and pitches, level on noise, speech and a
// vibrato voice, and the duration of a stretched tone. Ours is heard at a test device.
#pragma once
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>
#include <windows.h>
#include "app/settings.h"
#include "platform/audio/bass.h"
#include "playback/real_fft.h"
#include "playback/tempo/tempo_processor.h"
#include "tests/native_process.h"

namespace quality {

const int kRate = 44100;
typedef std::vector<float> Mono;

inline void Put(FILE* f, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++) fputc((v >> (8 * i)) & 255, f);
}

// A stereo 16-bit WAV with the same signal on both sides.
inline void Write16(const std::string& path, const Mono& x)
{
    FILE* f = fopen(path.c_str(), "wb");
    uint32_t data = uint32_t(x.size() * 4);
    fwrite("RIFF", 1, 4, f), Put(f, 36 + data, 4), fwrite("WAVEfmt ", 1, 8, f), Put(f, 16, 4), Put(f, 1, 2);
    Put(f, 2, 2), Put(f, kRate, 4), Put(f, kRate * 4, 4), Put(f, 4, 2), Put(f, 16, 2);
    fwrite("data", 1, 4, f), Put(f, data, 4);
    for (float v : x) {
        uint16_t s = uint16_t(int16_t(std::lround(std::max(-1.0f, std::min(1.0f, v)) * 32767)));
        Put(f, s, 2), Put(f, s, 2);
    }
    fclose(f);
}

// The first channel of a 16-bit or float WAV; empty when unreadable.
inline Mono ReadLeft(const std::string& path)
{
    Mono out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    std::string b;
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) b.append(chunk, got);
    fclose(f);
    int channels = 2, bits = 16, format = 1;
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t size;
        memcpy(&size, &b[at + 4], 4);
        if (b.compare(at, 4, "fmt ") == 0) {
            uint16_t v;
            memcpy(&v, &b[at + 8], 2), format = v;
            memcpy(&v, &b[at + 10], 2), channels = v;
            memcpy(&v, &b[at + 22], 2), bits = v;
            if (format == 0xFFFE) memcpy(&v, &b[at + 32], 2), format = v;
        } else if (b.compare(at, 4, "data") == 0) {
            size_t bytes = std::min<size_t>(size, b.size() - at - 8), frame = size_t(channels) * bits / 8;
            for (size_t i = 0; i + frame <= bytes; i += frame) {
                const char* p = &b[at + 8 + i];
                if (format == 3 && bits == 32) {
                    float v;
                    memcpy(&v, p, 4);
                    out.push_back(v);
                } else if (bits == 16) {
                    int16_t v;
                    memcpy(&v, p, 2);
                    out.push_back(v / 32768.0f);
                } else if (bits == 24) {
                    int32_t v = (uint8_t(p[0]) << 8) | (uint8_t(p[1]) << 16) | (uint8_t(p[2]) << 24);
                    out.push_back(float(v / 2147483648.0));
                }
            }
            break;
        }
        at += 8 + size + (size & 1);
    }
    return out;
}

inline bool RunQuiet(const std::vector<std::string>& args)
{
    pid_t pid = SpawnQuiet(args);
    if (!pid) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---- the engines -------------------------------------------------------------------

// Ours: the file played through the Signalsmith processor to a test device, unpaced;
// the device's left channel.
inline Mono Ours(const std::string& wav, float tempo, float pitch)
{
    const std::string device = wav + ".device.wav";
    std::string devices = "Test=" + device;
    SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", devices.c_str());
    SetEnvironmentVariableA("QUORVELLINE_AUDIO_SPEED", "0");
    if (!BASS_Init(1, kRate, 0, nullptr, nullptr)) return Mono();
    std::u16string path = u"Z:";
    for (char c : wav) path += c == '/' ? u'\\' : char16_t(c);
    DWORD source = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    DWORD out = CreateTempoOutput(TempoProcessorSignalsmith, source, float(kRate), tempo, pitch);
    if (out && BASS_ChannelPlay(out, FALSE))
        for (int i = 0; i < 60000 && BASS_ChannelIsActive(out) != BASS_ACTIVE_STOPPED; ++i) Sleep(1);
    DestroyTempoProcessor();
    BASS_StreamFree(source);
    BASS_Free();
    Mono heard = ReadLeft(device);
    remove(device.c_str());
    return heard;
}

// `rubberband` on the same file (extra options such as -3), tempo in percent as ours.
inline Mono RubberBand(const std::string& wav, float tempo, float pitch, const std::vector<std::string>& extra)
{
    const std::string out = wav + ".rb.wav";
    char t[32], p[32];
    snprintf(t, sizeof t, "%.6f", (tempo + 100.0) / 100.0);
    snprintf(p, sizeof p, "%.3f", pitch);
    std::vector<std::string> args = {"rubberband", "-q", "-T", t, "-p", p};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(wav), args.push_back(out);
    Mono heard = RunQuiet(args) ? ReadLeft(out) : Mono();
    remove(out.c_str());
    return heard;
}

// ---- the signals ---------------------------------------------------------------------

// Sawtooths (partials to 5 kHz, falling as 1/h), one per note, summed.
inline Mono Saws(const std::vector<double>& notes, double seconds)
{
    Mono x(size_t(seconds * kRate), 0.0f);
    for (double f0 : notes)
        for (int h = 1; h * f0 < 5000; ++h)
            for (size_t i = 0; i < x.size(); ++i)
                x[i] += float(0.25 / notes.size() / h * std::sin(2 * M_PI * h * f0 * i / kRate));
    return x;
}

inline Mono Noise(double seconds, double rms)
{
    Mono x(size_t(seconds * kRate));
    unsigned seed = 11;
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = float(((seed >> 9) / 8388608.0 - 1.0) * rms * std::sqrt(3.0));
    }
    return x;
}

// Hits every `spacing` seconds: a 3-sample click, or a drum (a noise burst over a
// falling 90 Hz thump).
inline Mono Hits(bool drum, double seconds, double spacing, std::vector<double>& at)
{
    Mono x(size_t(seconds * kRate), 0.0f);
    unsigned seed = 5;
    for (double t = 0.3; t < seconds - 0.3; t += spacing) {
        size_t start = size_t(t * kRate);
        at.push_back(double(start));
        if (!drum) {
            x[start] = 0.4f, x[start + 1] = 0.9f, x[start + 2] = 0.4f;
            continue;
        }
        for (size_t i = 0; i < size_t(0.25 * kRate) && start + i < x.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            double s = double(i) / kRate, noise = (seed >> 9) / 8388608.0 - 1.0;
            x[start + i] += float(0.5 * noise * std::exp(-s / 0.02) + 0.5 * std::sin(2 * M_PI * (90 * s - 60 * s * s)) * std::exp(-s / 0.12));
        }
    }
    return x;
}

// A sung vowel: a 220 Hz pulse through three formants, with 5.5 Hz vibrato of 60 cents.
inline Mono VibratoVoice(double seconds)
{
    Mono x(size_t(seconds * kRate));
    double phase = 0;
    const double formants[3][2] = {{700, 1.0}, {1220, 0.5}, {2600, 0.25}};
    for (size_t i = 0; i < x.size(); ++i) {
        double t = double(i) / kRate, f0 = 220 * std::pow(2.0, 0.6 / 12 * std::sin(2 * M_PI * 5.5 * t));
        phase += f0 / kRate;
        double v = 0;
        for (int h = 1; h * f0 < 6000; ++h) {
            double f = h * f0, gain = 0;
            for (auto& fm : formants) gain += fm[1] / (1 + std::pow((f - fm[0]) / 120, 2));
            v += gain / std::sqrt(double(h)) * std::sin(2 * M_PI * h * phase);
        }
        x[i] = float(0.08 * v);
    }
    return x;
}

// Speech from espeak-ng at 44.1 kHz; empty when espeak-ng or sox is missing.
inline Mono Speech(const std::string& dir)
{
    const std::string raw = dir + "/speech_raw.wav", wav = dir + "/speech44.wav";
    Mono x;
    if (RunQuiet({"espeak-ng", "-v", "en", "-s", "150", "-w", raw,
                  "The quick brown fox jumps over the lazy dog while the band plays on, and every "
                  "word should keep its level."}) &&
        RunQuiet({"sox", raw, "-r", "44100", "-c", "1", "-b", "16", wav}))
        x = ReadLeft(wav);
    remove(raw.c_str()), remove(wav.c_str());
    return x;
}

// ---- the measures --------------------------------------------------------------------

struct Tuning {
    double cents = 99, offDb = 0;   // worst partial's mistuning; energy off the partials
};

// The steady middle 2 s of `y` (its sound span's centre), Blackman-Harris windowed:
// each expected partial's peak within its neighbourhood, and the energy outside 3 Hz
// (or 3 cents) of every expected partial, below the highest partial + 200 Hz.
inline Tuning MeasureTuning(const Mono& y, std::vector<double> partials)
{
    Tuning t;
    size_t first = y.size(), last = 0;
    for (size_t i = 0; i < y.size(); ++i)
        if (std::fabs(y[i]) > 0.01f) first = std::min(first, i), last = i + 1;
    const size_t len = 2 * kRate, n = 131072;
    if (last < first + len) return t;
    size_t from = (first + last) / 2 - len / 2;
    RealFft fft;
    fft.Plan(int(n));
    FftFloats frame(n, 0.0f);
    FftBins bins(n / 2 + 1);
    for (size_t i = 0; i < len; ++i) {
        double a = 2 * M_PI * i / (len - 1);
        frame[i] = float(y[from + i] * (0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) - 0.01168 * std::cos(3 * a)));
    }
    fft.Forward(frame.data(), bins.data());
    std::vector<double> power(bins.size());
    for (size_t k = 0; k < bins.size(); ++k) power[k] = std::norm(bins[k]);
    const double hzPerBin = double(kRate) / n;
    std::sort(partials.begin(), partials.end());
    double top = 0;
    std::vector<double> level(partials.size(), 0), found(partials.size(), 0);
    for (size_t j = 0; j < partials.size(); ++j) {
        double f = partials[j], gap = 1e9;
        if (j > 0) gap = std::min(gap, f - partials[j - 1]);
        if (j + 1 < partials.size()) gap = std::min(gap, partials[j + 1] - f);
        double reach = std::min(f * (std::pow(2.0, 60 / 1200.0) - 1), 0.45 * gap);
        int lo = int((f - reach) / hzPerBin), hi = int((f + reach) / hzPerBin) + 1, best = lo;
        for (int k = lo; k <= hi; ++k)
            if (power[k] > power[best]) best = k;
        double a = std::log(power[best - 1] + 1e-30), b = std::log(power[best] + 1e-30), c = std::log(power[best + 1] + 1e-30);
        double curve = a - 2 * b + c, offset = curve < 0 ? 0.5 * (a - c) / curve : 0;
        found[j] = (best + offset) * hzPerBin;
        level[j] = power[best];
        top = std::max(top, power[best]);
    }
    t.cents = 0;
    for (size_t j = 0; j < partials.size(); ++j)
        if (level[j] > top * 3e-5)   // partials within 45 dB of the loudest
            t.cents = std::max(t.cents, std::fabs(1200 * std::log2(found[j] / partials[j])));
    double total = 0, off = 0;
    size_t j = 0;
    for (size_t k = size_t(30 / hzPerBin); k * hzPerBin < partials.back() + 200 && k < power.size(); ++k) {
        double f = k * hzPerBin;
        while (j + 1 < partials.size() && partials[j + 1] < f) ++j;
        double closest = std::fabs(f - partials[j]);
        if (j + 1 < partials.size()) closest = std::min(closest, std::fabs(partials[j + 1] - f));
        double band = std::max(3.0, f * (std::pow(2.0, 3 / 1200.0) - 1));
        total += power[k];
        if (closest > band) off += power[k];
    }
    t.offDb = 10 * std::log10(std::max(off, 1e-30) / std::max(total, 1e-30));
    return t;
}

struct Attack {
    double preDb = 0, concentrationDb = 0, jitterMs = 0;
};

inline double Energy(const Mono& y, long from, long to)
{
    double e = 0;
    for (long i = std::max(0L, from); i < std::min(long(y.size()), to); ++i) e += double(y[i]) * y[i];
    return e;
}

// For each hit (its input position over the time ratio), the loudest millisecond near
// where it belongs: the energy in the 57 ms before it against the 10 ms from it
// (pre-energy), the energy of those 10 ms against the 114 ms around it
// (concentration), and the spread of the hits' offsets from where they belong.
inline Attack MeasureAttacks(const Mono& y, const std::vector<double>& at, double ratio)
{
    Attack r;
    std::vector<double> pre, conc, offsets;
    const long ms = kRate / 1000;
    for (size_t h = 1; h + 1 < at.size(); ++h) {
        long expect = long(at[h] * ratio);
        long best = -1;
        double loudest = -1;
        for (long c = expect - 40 * ms; c < expect + 40 * ms; c += 4) {
            double e = Energy(y, c - ms / 2, c + ms / 2);
            if (e > loudest) loudest = e, best = c;
        }
        if (best < 0) continue;
        double in = Energy(y, best - ms, best + 10 * ms);
        pre.push_back(10 * std::log10((Energy(y, best - 57 * ms, best - ms) + 1e-12) / (in + 1e-12)));
        conc.push_back(10 * std::log10((in + 1e-12) / (Energy(y, best - 57 * ms, best + 57 * ms) + 1e-12)));
        offsets.push_back(double(best - expect) / ms);
    }
    if (offsets.empty()) return r;
    double sum = 0;
    for (double p : pre) sum += p;
    r.preDb = sum / pre.size();
    sum = 0;
    for (double c : conc) sum += c;
    r.concentrationDb = sum / conc.size();
    r.jitterMs = *std::max_element(offsets.begin(), offsets.end()) - *std::min_element(offsets.begin(), offsets.end());
    return r;
}

// Output power over the asked duration against the input's power, in dB.
inline double LevelDb(const Mono& in, const Mono& out, double ratio)
{
    double e = Energy(out, 0, long(out.size())), ein = Energy(in, 0, long(in.size()));
    return 10 * std::log10((e / (in.size() * ratio)) / (ein / in.size()));
}

// The span of `y` above 0.02, in seconds.
inline double SoundSeconds(const Mono& y)
{
    size_t first = y.size(), last = 0;
    for (size_t i = 0; i < y.size(); ++i)
        if (std::fabs(y[i]) > 0.02f) first = std::min(first, i), last = i + 1;
    return last > first ? double(last - first) / kRate : 0;
}

// ---- the report ------------------------------------------------------------------------

struct Engine {
    const char* name;
    int kind;   // 0 ours, 1 rubberband, 2 rubberband -3
};
const Engine kEngines[] = {{"ours", 0}, {"rb", 1}, {"rb -3", 2}};

inline Mono Through(const Engine& e, const std::string& wav, float tempo, float pitch)
{
    if (e.kind == 0) return Ours(wav, tempo, pitch);
    if (e.kind == 1) return RubberBand(wav, tempo, pitch, {});
    return RubberBand(wav, tempo, pitch, {"-3"});
}

inline int Run(const std::string& dir)
{
    g_settings = AppSettings();
    const std::string wav = dir + "/case.wav";
    int failures = 0;

    printf("Partials: worst mistuning (cents) / energy off the partials (dB); 3 s files, middle 2 s\n");
    struct Sound { const char* name; std::vector<double> notes; } sounds[] = {
        {"saw 131", {130.81}}, {"saw 220", {220}}, {"saw 330", {329.63}}, {"chord A-C#-E", {220, 277.18, 329.63}},
    };
    double worstCents[3] = {0, 0, 0}, worstOff[3] = {-999, -999, -999};
    for (const Sound& s : sounds) {
        Write16(wav, Saws(s.notes, 3.0));
        printf("%-13s %5s", s.name, "semi");
        for (const Engine& e : kEngines) printf(" | %-14s", e.name);
        printf("\n");
        for (int semi = -12; semi <= 12; ++semi) {
            std::vector<double> partials;
            double factor = std::pow(2.0, semi / 12.0);
            for (double f0 : s.notes)
                for (int h = 1; h * f0 < 5000; ++h) partials.push_back(h * f0 * factor);
            printf("%-13s %+5d", "", semi);
            for (int e = 0; e < 3; ++e) {
                Tuning t = MeasureTuning(Through(kEngines[e], wav, 0, float(semi)), partials);
                worstCents[e] = std::max(worstCents[e], t.cents);
                worstOff[e] = std::max(worstOff[e], t.offDb);
                printf(" | %5.1f c %6.1f dB", t.cents, t.offDb);
            }
            printf("\n");
            fflush(stdout);
        }
    }
    for (int e = 0; e < 3; ++e)
        printf("partials, worst of all: %-6s %5.1f cents, %6.1f dB off\n", kEngines[e].name, worstCents[e], worstOff[e]);

    printf("\nTransients: pre-energy (dB below the attack) / concentration (dB) / offset spread (ms)\n");
    struct Move { float tempo, pitch; } moves[] = {{-50, 0}, {-25, 0}, {50, 0}, {100, 0}, {0, -5}, {0, 3}};
    for (int drum = 0; drum < 2; ++drum) {
        std::vector<double> at;
        Mono x = Hits(drum != 0, 6.0, drum ? 0.5 : 0.4, at);
        Write16(wav, x);
        for (const Move& m : moves) {
            double ratio = 100.0 / (100.0 + m.tempo);
            printf("%-6s tempo %+4.0f pitch %+3.0f", drum ? "drums" : "clicks", m.tempo, m.pitch);
            double oursPre = 0, rbPre = 0;
            for (int e = 0; e < 3; ++e) {
                Attack a = MeasureAttacks(Through(kEngines[e], wav, m.tempo, m.pitch), at, ratio);
                if (e == 0) oursPre = a.preDb;
                if (e == 1) rbPre = a.preDb;
                printf(" | %s %6.1f %5.1f %4.1f", kEngines[e].name, a.preDb, a.concentrationDb, a.jitterMs);
            }
            printf("%s\n", oursPre <= rbPre ? "" : "  (ours above rb)");
            fflush(stdout);
        }
    }

    printf("\nLevel: output against input (dB)\n");
    Mono speech = Speech(dir);
    struct Material { const char* name; Mono x; } materials[] = {
        {"noise", Noise(4.0, 0.1)}, {"speech", speech}, {"vibrato voice", VibratoVoice(4.0)},
    };
    struct Move levels[] = {{50, 0}, {-25, 0}, {0, 5}, {0, -7}, {25, -3}};
    for (const Material& mat : materials) {
        if (mat.x.empty()) {
            printf("%-14s (espeak-ng or sox missing)\n", mat.name);
            ++failures;
            continue;
        }
        Write16(wav, mat.x);
        Mono in = ReadLeft(wav);
        for (const Move& m : levels) {
            double ratio = 100.0 / (100.0 + m.tempo);
            printf("%-14s tempo %+4.0f pitch %+3.0f", mat.name, m.tempo, m.pitch);
            for (const Engine& e : kEngines) printf(" | %s %+5.2f", e.name, LevelDb(in, Through(e, wav, m.tempo, m.pitch), ratio));
            printf("\n");
            fflush(stdout);
        }
    }

    printf("\nDuration of a 4 s 440 Hz tone (asked / heard, s)\n");
    Mono tone(4 * kRate);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = float(0.5 * std::sin(2 * M_PI * 440 * i / kRate));
    Write16(wav, tone);
    for (float tempo : {-50.0f, 100.0f}) {
        printf("tempo %+4.0f: asked %.3f", tempo, 4.0 * 100 / (100 + tempo));
        for (const Engine& e : kEngines) printf(" | %s %.3f", e.name, SoundSeconds(Through(e, wav, tempo, 0)));
        printf("\n");
    }
    remove(wav.c_str());
    return failures;
}

} // namespace quality
