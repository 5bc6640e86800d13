// The tempo path (SoundTouch at +50 %) against Debian's soundstretch on the same
// WAV, in one run; prints both times and their ratio (goal: at least 0.9).
// Run: build/bench/audio_tempo_bench.exe.so under wine (soundstretch must be installed).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "platform/audio/tempo_engine.h"
#include "platform/audio/bass_fx.h"
#include "platform/audio/bass_modules.h"

extern char** environ;

namespace {

const unsigned kRate = 44100;
const double kSeconds = 180;

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

void Put(FILE* f, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) fputc((v >> (8 * i)) & 255, f);
}

bool WriteTestWav(const char* path) {
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    uint32_t frames = (uint32_t)(kSeconds * kRate), data = frames * 4;
    fwrite("RIFF", 1, 4, f); Put(f, 36 + data, 4); fwrite("WAVEfmt ", 1, 8, f);
    Put(f, 16, 4); Put(f, 1, 2); Put(f, 2, 2); Put(f, kRate, 4); Put(f, kRate * 4, 4); Put(f, 4, 2); Put(f, 16, 2);
    fwrite("data", 1, 4, f); Put(f, data, 4);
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
    fclose(f);
    return true;
}

struct WavSource {
    FILE* f = nullptr;
    std::vector<int16_t> raw;
    static size_t Pull(void* ctx, float* out, size_t frames, bool* ended) {
        WavSource* s = (WavSource*)ctx;
        if (s->raw.size() < frames * 2) s->raw.resize(frames * 2);
        size_t n = fread(s->raw.data(), 4, frames, s->f);
        for (size_t i = 0; i < n * 2; i++) out[i] = s->raw[i] * (1.0f / 32768.0f);
        *ended = n == 0;
        return n;
    }
    static bool Seek(void* ctx, uint64_t frame) {
        return fseek(((WavSource*)ctx)->f, (long)(44 + frame * 4), SEEK_SET) == 0;
    }
};

// Writes `count` stereo float frames as 16-bit PCM, clipped, through `pcm`.
void WritePcm16(FILE* o, const float* frames, size_t count, std::vector<int16_t>& pcm) {
    for (size_t i = 0; i < count * 2; i++) {
        float v = frames[i] * 32768.0f;
        pcm[i] = (int16_t)(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
    }
    fwrite(pcm.data(), 4, count, o);
}

// Our path: read the WAV, change the tempo, write the result as a WAV like soundstretch does.
double RunOurs(const char* in, const char* out) {
    double t0 = Now();
    WavSource src;
    src.f = fopen(in, "rb");
    if (!src.f) return -1;
    fseek(src.f, 44, SEEK_SET);
    FILE* o = fopen(out, "wb");
    TempoEngine engine(kRate, 2, {WavSource::Pull, WavSource::Seek, &src}, (int64_t)(kSeconds * kRate));
    engine.SetTempo(50);
    std::vector<float> buf(4096 * 2);
    std::vector<int16_t> pcm(4096 * 2);
    char header[44] = {};
    fwrite(header, 1, 44, o);
    size_t total = 0;
    for (;;) {
        size_t n = engine.Read(buf.data(), 4096);
        WritePcm16(o, buf.data(), n, pcm);
        total += n;
        if (n < 4096) break;
    }
    fclose(o);
    fclose(src.f);
    double t = Now() - t0;
    printf("  ours:         %.3f s (%.1f s of output)\n", t, total / (double)kRate);
    return t;
}

// The library path: the core decodes the WAV, a tempo stream changes it, GetData
// pulls it (the same work the player's tempo stream does), written as a WAV.
double RunLibrary(const char* in, const char* out) {
    double t0 = Now();
    std::u16string windowsPath = u"Z:";   // the library takes Windows paths
    for (const char* c = in; *c; c++) windowsPath += *c == '/' ? u'\\' : (char16_t)*c;
    HSTREAM src = BASS_StreamCreateFile(FALSE, windowsPath.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    if (!src) return -1;
    HSTREAM t = BASS_FX_TempoCreate(src, BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE | BASS_STREAM_DECODE);
    if (!t) return -1;
    BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO, 50);
    FILE* o = fopen(out, "wb");
    char header[44] = {};
    fwrite(header, 1, 44, o);
    std::vector<float> buf(4096 * 2);
    std::vector<int16_t> pcm(4096 * 2);
    size_t total = 0;
    for (;;) {
        DWORD got = BASS_ChannelGetData(t, buf.data(), 4096 * 8 | BASS_DATA_FLOAT);
        if (got == (DWORD)-1) break;
        size_t n = got / 8;
        WritePcm16(o, buf.data(), n, pcm);
        total += n;
        if (n < 4096) break;
    }
    fclose(o);
    BASS_StreamFree(t);
    double elapsed = Now() - t0;
    printf("  library path: %.3f s (%.1f s of output)\n", elapsed, total / (double)kRate);
    return elapsed;
}

double RunSoundstretch(const char* in, const char* out) {
    const char* argv[] = {"soundstretch", in, out, "-tempo=50", nullptr};
    double t0 = Now();
    pid_t pid;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
    if (posix_spawnp(&pid, "soundstretch", &actions, nullptr, (char**)argv, environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    double t = Now() - t0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    printf("  soundstretch: %.3f s\n", t);
    return t;
}

}  // namespace

int main() {
    char dir[] = "/tmp/qv_tempo_bench_XXXXXX";
    if (!mkdtemp(dir)) return 1;
    std::string in = std::string(dir) + "/in.wav", a = std::string(dir) + "/a.wav", b = std::string(dir) + "/b.wav";
    if (!WriteTestWav(in.c_str())) return 1;
    printf("%.0f s of 44.1 kHz stereo at +50 %% tempo, best of 3 each:\n", kSeconds);
    bool library = BASS_Init(0, kRate, 0, nullptr, nullptr) != FALSE;
    BassInitModules();
    double ours = 1e9, theirs = 1e9, lib = 1e9;
    for (int i = 0; i < 3; i++) {
        if (library) {
            double l = RunLibrary(in.c_str(), a.c_str());
            if (l < 0) library = false;
            else lib = (std::min)(lib, l);
        }
        double s = RunSoundstretch(in.c_str(), b.c_str());
        if (s < 0) { printf("soundstretch could not be run\n"); return 1; }
        theirs = (std::min)(theirs, s);
        ours = (std::min)(ours, RunOurs(in.c_str(), a.c_str()));
    }
    printf("soundstretch %.3f s, ours %.3f s: ours runs at %.2f of soundstretch's speed\n", theirs, ours, theirs / ours);
    if (library)
        printf("through the library (decode + tempo stream + GetData) %.3f s: %.2f of soundstretch's speed\n", lib, theirs / lib);
    else
        printf("(the library path was not available: error %d)\n", BASS_ErrorGetCode());
    unlink(in.c_str()); unlink(a.c_str()); unlink(b.c_str()); rmdir(dir);
    return 0;
}
