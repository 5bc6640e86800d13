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
#include "base/settings.h"
#include "platform/audio/core/bass.h"
#include "playback/tempo/tempo_processor.h"
#include "tests/native_process.h"
#include "tests/stretch_measures.h"

namespace quality {

using namespace measures;

// Writes the low `bytes` bytes of v, lowest first (little-endian), as WAV headers need; e.g.
// Put(f, 16, 4) writes 10 00 00 00.
inline void Put(FILE* f, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++) fputc((v >> (8 * i)) & 255, f);
}

// A stereo 16-bit WAV with the same signal on both sides.
inline void Write16(const std::string& path, const Mono& x)
{
    FILE* f = fopen(path.c_str(), "wb");
    // Data bytes are frames times two channels times two bytes; e.g. 44100 samples give 176400.
    uint32_t data = uint32_t(x.size() * 4);
    // The RIFF size counts everything after its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk
    // and 8 for the data header make 36, plus the samples; fmt size 16 and format 1 mean plain
    // PCM.
    fwrite("RIFF", 1, 4, f), Put(f, 36 + data, 4), fwrite("WAVEfmt ", 1, 8, f), Put(f, 16, 4), Put(f, 1, 2);
    // Two channels, the rate, bytes a second (rate times 4), 4 bytes a frame and 16 bits a sample.
    Put(f, 2, 2), Put(f, kRate, 4), Put(f, kRate * 4, 4), Put(f, 4, 2), Put(f, 16, 2);
    fwrite("data", 1, 4, f), Put(f, data, 4);
    for (float v : x) {
        // Clamps to [-1, 1], scales by 32767 and rounds away from zero on halves; e.g. -0.5 gives
        // -16384, kept as 0xC000 through the unsigned cast so Put writes its two's-complement
        // bytes.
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
    // Defaults used when a data chunk comes before any fmt chunk: stereo 16-bit PCM.
    int channels = 2, bits = 16, format = 1;
    // Chunks start after the 12 bytes of "RIFF", its size and "WAVE"; each has a 4-byte id and a
    // 4-byte size, and the loop stops once fewer than 8 bytes remain.
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t size;
        memcpy(&size, &b[at + 4], 4);
        if (b.compare(at, 4, "fmt ") == 0) {
            uint16_t v;
            // Offsets within the fmt chunk: the format tag at 8, channels at 10, bits a sample at
            // 22.
            memcpy(&v, &b[at + 8], 2), format = v;
            memcpy(&v, &b[at + 10], 2), channels = v;
            memcpy(&v, &b[at + 22], 2), bits = v;
            // For WAVE_FORMAT_EXTENSIBLE the real format is the first two bytes of the sub-format
            // GUID, 24 bytes into the chunk's body.
            if (format == 0xFFFE) memcpy(&v, &b[at + 32], 2), format = v;
        } else if (b.compare(at, 4, "data") == 0) {
            // A data size past the end of what was read is cut to the bytes there; e.g. stereo
            // 16-bit makes frame 4.
            size_t bytes = std::min<size_t>(size, b.size() - at - 8), frame = size_t(channels) * bits / 8;
            // Only whole frames are read, taking the first sample of each (the left); a trailing
            // partial frame is dropped, and formats other than 32-bit float, 16-bit or 24-bit add
            // nothing, leaving out empty.
            for (size_t i = 0; i + frame <= bytes; i += frame) {
                const char* p = &b[at + 8 + i];
                if (format == 3 && bits == 32) {
                    float v;
                    memcpy(&v, p, 4);
                    out.push_back(v);
                } else if (bits == 16) {
                    int16_t v;
                    memcpy(&v, p, 2);
                    // Divides by 32768, so a sample that Write16 wrote as 1.0 (32767) reads back
                    // just under 1.
                    out.push_back(v / 32768.0f);
                } else if (bits == 24) {
                    // The three little-endian bytes fill the top 24 bits, so the sign comes from
                    // the last byte; dividing by 2^31 keeps the result in [-1, 1), e.g. 00 00 80
                    // gives -1.
                    int32_t v = (uint8_t(p[0]) << 8) | (uint8_t(p[1]) << 16) | (uint8_t(p[2]) << 24);
                    out.push_back(float(v / 2147483648.0));
                }
            }
            // Only the first data chunk is read.
            break;
        }
        // A chunk of odd size is followed by one pad byte; e.g. size 7 puts the next chunk 16
        // bytes on.
        at += 8 + size + (size & 1);
    }
    return out;
}

// True only when the process started (a zero pid means it did not) and exited normally with status
// 0; a process killed by a signal counts as failing.
inline bool RunQuiet(const std::vector<std::string>& args)
{
    pid_t pid = SpawnQuiet(args);
    if (!pid) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---- the engines -------------------------------------------------------------------

// Ours: the file played through one of the program's tempo processors (Signalsmith
// unless named) to a test device, unpaced; the device's left channel.
inline Mono Ours(const std::string& wav, float tempo, float pitch, TempoProcessorType type = TempoProcessorSignalsmith)
{
    const std::string device = wav + ".device.wav";
    std::string devices = "Test=" + device;
    SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", devices.c_str());
    SetEnvironmentVariableA("QUORVELLINE_AUDIO_SPEED", "0");
    // When the library does not start, the result is empty, and the measures get an empty signal.
    if (!BASS_Init(1, kRate, 0, nullptr, nullptr)) return Mono();
    std::u16string path = u"Z:";
    // Each char is widened on its own and '/' becomes '\', with the path under the Z: drive, which
    // Wine maps to the Unix root; only ASCII paths come through intact.
    for (char c : wav) path += c == '/' ? u'\\' : char16_t(c);
    DWORD source = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    DWORD out = CreateTempoOutput(type, source, float(kRate), tempo, pitch);
    if (out && BASS_ChannelPlay(out, FALSE))
        for (int i = 0; i < 60000 && BASS_ChannelIsActive(out) != BASS_ACTIVE_STOPPED; ++i) Sleep(1);
    // The processor is destroyed before its source stream is freed, and the device's file is read
    // only after the library is freed.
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
    // Converts tempo in percent to the speed factor rubberband's -T takes: +50 gives 1.500000, -50
    // gives 0.500000.
    snprintf(t, sizeof t, "%.6f", (tempo + 100.0) / 100.0);
    snprintf(p, sizeof p, "%.3f", pitch);
    std::vector<std::string> args = {"rubberband", "-q", "-T", t, "-p", p};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(wav), args.push_back(out);
    // A failed run gives an empty signal, and the output file is removed either way.
    Mono heard = RunQuiet(args) ? ReadLeft(out) : Mono();
    remove(out.c_str());
    return heard;
}

// Speech from espeak-ng at 44.1 kHz; empty when espeak-ng or sox is missing.
inline Mono Speech(const std::string& dir)
{
    const std::string raw = dir + "/speech_raw.wav", wav = dir + "/speech44.wav";
    Mono x;
    // espeak-ng speaks at 150 words a minute into a WAV, and sox turns it into 44.1 kHz mono
    // 16-bit; if either fails, x stays empty, and both files are removed either way.
    if (RunQuiet({"espeak-ng", "-v", "en", "-s", "150", "-w", raw,
                  "The quick brown fox jumps over the lazy dog while the band plays on, and every "
                  "word should keep its level."}) &&
        RunQuiet({"sox", raw, "-r", "44100", "-c", "1", "-b", "16", wav}))
        x = ReadLeft(wav);
    remove(raw.c_str()), remove(wav.c_str());
    return x;
}

// ---- the report ------------------------------------------------------------------------

struct Engine {
    const char* name;
    int kind;   // 0 ours, 1 rubberband, 2 rubberband -3
};
// The order matters: Run indexes per-engine arrays by position and treats 0 as ours and 1 as
// default rubberband.
const Engine kEngines[] = {{"ours", 0}, {"rb", 1}, {"rb -3", 2}};

// Any kind other than 0 or 1 runs rubberband with -3.
inline Mono Through(const Engine& e, const std::string& wav, float tempo, float pitch)
{
    if (e.kind == 0) return Ours(wav, tempo, pitch);
    if (e.kind == 1) return RubberBand(wav, tempo, pitch, {});
    return RubberBand(wav, tempo, pitch, {"-3"});
}

// bench/stretch_rhythm.h: hits heard and timed, and Speedy's lengths.
inline int RunRhythm(const std::string& wav);
inline int RunSpeedyLengths(const std::string& dir, const std::string& wav);

// The sections whose name holds one of `only` (all when empty): partials, transients,
// level, duration, rhythm, speedy.
inline int Run(const std::string& dir, const std::vector<std::string>& only)
{
    // Matches by substring, so "d" selects both duration and speedy.
    auto wanted = [&](const char* section) {
        if (only.empty()) return true;
        for (const std::string& o : only)
            if (std::string(section).find(o) != std::string::npos) return true;
        return false;
    };
    struct Move { float tempo, pitch; };
    // Settings go back to their defaults so that each engine runs as configured by default.
    g_settings = AppSettings();
    // One file is rewritten for every case and removed at the end.
    const std::string wav = dir + "/case.wav";
    int failures = 0;

    if (wanted("partials")) {
        printf("Partials: worst mistuning (cents) / energy off the partials (dB); 3 s files, middle 2 s\n");
        struct Sound { const char* name; std::vector<double> notes; } sounds[] = {
            {"saw 131", {130.81}}, {"saw 220", {220}}, {"saw 330", {329.63}}, {"chord 4:5:6", {220, 275, 330}},
        };
        // Cents start at 0 and dB at -999, so the first measurement replaces the dB start.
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
                    // Tempo 0: only the pitch moves.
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
    }

    if (wanted("transients")) {
        printf("\nTransients: pre-energy (dB below the attack) / concentration (dB) / offset spread (ms)\n");
        Move moves[] = {{-50, 0}, {-25, 0}, {50, 0}, {100, 0}, {0, -5}, {0, 3}};
        for (int drum = 0; drum < 2; ++drum) {
            std::vector<double> at;
            Mono x = Hits(drum != 0, 6.0, drum ? 0.5 : 0.4, at);
            Write16(wav, x);
            for (const Move& m : moves) {
                // The expected output length over the input's: +100 gives 0.5, -50 gives 2.
                double ratio = 100.0 / (100.0 + m.tempo);
                printf("%-6s tempo %+4.0f pitch %+3.0f", drum ? "drums" : "clicks", m.tempo, m.pitch);
                double oursPre = 0, rbPre = 0;
                for (int e = 0; e < 3; ++e) {
                    Attack a = MeasureAttacks(Through(kEngines[e], wav, m.tempo, m.pitch), at, ratio);
                    if (e == 0) oursPre = a.preDb;
                    if (e == 1) rbPre = a.preDb;
                    printf(" | %s %6.1f %5.1f %4.1f", kEngines[e].name, a.preDb, a.concentrationDb, a.jitterMs);
                }
                // Flags only where ours' pre-energy figure is larger than default rubberband's; -3
                // is not compared.
                printf("%s\n", oursPre <= rbPre ? "" : "  (ours above rb)");
                fflush(stdout);
            }
        }
    }

    if (wanted("level")) {
        printf("\nLevel: output against input (dB; moved up, the input under half the rate over the transposition)\n");
        Mono speech = Speech(dir);
        struct Material { const char* name; Mono x; } materials[] = {
            {"noise", Noise(4.0, 0.1)}, {"speech", speech}, {"vibrato voice", VibratoVoice(4.0)},
        };
        Move levels[] = {{50, 0}, {-25, 0}, {0, 5}, {0, -7}, {25, -3}};
        for (const Material& mat : materials) {
            // A material that came back empty counts as one failure and is skipped.
            if (mat.x.empty()) {
                printf("%-14s (espeak-ng or sox missing)\n", mat.name);
                ++failures;
                continue;
            }
            Write16(wav, mat.x);
            // The input is read back from the written file, so it is compared after the same
            // 16-bit clamping and rounding the engines read.
            Mono in = ReadLeft(wav);
            for (const Move& m : levels) {
                double ratio = 100.0 / (100.0 + m.tempo);
                printf("%-14s tempo %+4.0f pitch %+3.0f", mat.name, m.tempo, m.pitch);
                // e.g. -7 semitones give about 0.667, +5 about 1.335.
                const double transpose = std::pow(2.0, m.pitch / 12.0);
                for (const Engine& e : kEngines)
                    printf(" | %s %+5.2f", e.name, LevelDb(in, Through(e, wav, m.tempo, m.pitch), ratio, transpose));
                printf("\n");
                fflush(stdout);
            }
        }
    }

    if (wanted("duration")) {
        printf("\nDuration of a 4 s 440 Hz tone (asked / heard, s)\n");
        Mono tone(4 * kRate);
        // A sine at half scale, four seconds long.
        for (size_t i = 0; i < tone.size(); ++i) tone[i] = float(0.5 * std::sin(2 * M_PI * 440 * i / kRate));
        Write16(wav, tone);
        for (float tempo : {-50.0f, 100.0f}) {
            // The asked length: -50 gives 8.000 s, +100 gives 2.000 s.
            printf("tempo %+4.0f: asked %.3f", tempo, 4.0 * 100 / (100 + tempo));
            for (const Engine& e : kEngines) printf(" | %s %.3f", e.name, SoundSeconds(Through(e, wav, tempo, 0)));
            printf("\n");
        }
    }
    // RunRhythm only prints and returns 0; RunSpeedyLengths adds one failure for each material
    // that came back empty.
    if (wanted("rhythm")) failures += RunRhythm(wav);
    if (wanted("speedy")) failures += RunSpeedyLengths(dir, wav);
    remove(wav.c_str());
    return failures;
}

} // namespace quality

#include "bench/stretch_rhythm.h"
