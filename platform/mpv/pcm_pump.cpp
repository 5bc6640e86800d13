// A native thread (it calls no Win32) that reads each WAV libmpv writes into the FIFO and
// appends its samples to one WAV file, sleeping so that no more than real time is written.
#include "platform/mpv/pcm_pump.h"
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mpvwrap {

namespace {

// State of the single pump: the FIFO inside its own temporary folder, the target WAV and its
// descriptor, and the count of sample bytes appended so far. The count spans every session libmpv
// opens, so all of them grow one file; `started` lets Start and Stop pair up.
struct Pump {
    std::string fifo, folder, target;
    int out = -1;
    uint32_t dataBytes = 0;
    bool headerWritten = false;
    pthread_t thread;
    bool started = false;
};
Pump g_pump;
// Read by the pump thread between sessions; StopPcmPump sets it before waking the thread.
std::atomic<bool> g_stopping{false};

// Monotonic seconds, so a change of the wall clock cannot stretch or shrink the pacing.
double Now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Loops because a pipe returns only what has been written so far; false on end of file or error,
// so a writer that closes partway through a header ends that session.
bool ReadExactly(int fd, void* buffer, size_t size)
{
    char* p = static_cast<char*>(buffer);
    while (size > 0) {
        ssize_t n = read(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void Put32(unsigned char* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

void Put16(unsigned char* at, uint16_t v)
{
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
}

// The 44-byte canonical PCM header. For 44100 Hz, 2 channels and 16 bits, the byte rate is
// 44100*2*16/8 = 176400 and the block size is 4. The RIFF size is 36 + data because the file is 44
// + data bytes and that field leaves out its first 8. `headerWritten` is set only on a full write,
// so the next session tries again.
void WriteHeader(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits)
{
    unsigned char h[44];
    memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + g_pump.dataBytes);
    memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, format);
    Put16(h + 22, channels);
    Put32(h + 24, rate);
    Put32(h + 28, rate * channels * bits / 8);
    Put16(h + 32, static_cast<uint16_t>(channels * bits / 8));
    Put16(h + 34, bits);
    memcpy(h + 36, "data", 4);
    Put32(h + 40, g_pump.dataBytes);
    if (pwrite(g_pump.out, h, sizeof h, 0) == static_cast<ssize_t>(sizeof h)) g_pump.headerWritten = true;
}

// Rewrites the RIFF size at offset 4 and the data size at offset 40 after each block, so the file
// reads as a whole WAV at any moment.
void UpdateSizes()
{
    unsigned char v[4];
    Put32(v, 36 + g_pump.dataBytes);
    if (pwrite(g_pump.out, v, 4, 4) != 4) return;
    Put32(v, g_pump.dataBytes);
    if (pwrite(g_pump.out, v, 4, 40) != 4) return;
}

// One WAV from libmpv: its header's chunks up to "data", then samples until it closes.
void CopySession(int in)
{
    // "RIFF", its size and "WAVE"; only the first four bytes are checked.
    unsigned char riff[12];
    if (!ReadExactly(in, riff, sizeof riff) || memcmp(riff, "RIFF", 4) != 0) return;
    // Used when no "fmt " chunk precedes "data"; they match what ApplySoundHook asks libmpv for.
    uint16_t format = 1, channels = 2, bits = 16;
    uint32_t rate = 44100;
    for (;;) {
        unsigned char chunk[8];
        if (!ReadExactly(in, chunk, sizeof chunk)) return;
        uint32_t size = chunk[4] | chunk[5] << 8 | chunk[6] << 16 | static_cast<uint32_t>(chunk[7]) << 24;
        if (memcmp(chunk, "data", 4) == 0) break;
        unsigned char body[256];
        // A chunk over 256 bytes ends the session.
        if (size > sizeof body || !ReadExactly(in, body, size)) return;
        if (memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            format = static_cast<uint16_t>(body[0] | body[1] << 8);
            channels = static_cast<uint16_t>(body[2] | body[3] << 8);
            rate = body[4] | body[5] << 8 | body[6] << 16 | static_cast<uint32_t>(body[7]) << 24;
            bits = static_cast<uint16_t>(body[14] | body[15] << 8);
            // 0xFFFE is WAVE_FORMAT_EXTENSIBLE, whose sub-format GUID begins at byte 24 of the
            // chunk with the real format code.
            if (format == 0xFFFE && size >= 26) format = static_cast<uint16_t>(body[24] | body[25] << 8);
        }
    }
    // Only the first session's format reaches the header; later sessions append their samples as
    // they come.
    if (!g_pump.headerWritten) WriteHeader(format, channels, rate, bits);
    double byteRate = static_cast<double>(rate) * channels * bits / 8;
    if (byteRate <= 0) return;
    double start = Now();
    double sent = 0;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n <= 0) return;
        // Writing at 44 + dataBytes places the samples straight after those already in the file.
        if (pwrite(g_pump.out, buffer, static_cast<size_t>(n), 44 + g_pump.dataBytes) != n) return;
        g_pump.dataBytes += static_cast<uint32_t>(n);
        UpdateSizes();
        sent += n;
        // How far the output is ahead of real time. After 176400 bytes at 176400 bytes a second,
        // `sent / byteRate` is 1 s; if 0.3 s have passed, the thread sleeps 0.7 s.
        double ahead = sent / byteRate - (Now() - start);
        if (ahead > 0) usleep(static_cast<useconds_t>(ahead * 1e6));
        else if (ahead < -0.2) start = Now() - sent / byteRate;   // after a pause: no catching up
    }
}

// Each open blocks until libmpv opens the FIFO for writing, and each opening is one session. A
// failed open ends the thread.
void* PumpThread(void*)
{
    while (!g_stopping) {
        int in = open(g_pump.fifo.c_str(), O_RDONLY);
        if (in < 0) break;
        // Checked again because the wake-up open in StopPcmPump also lets this open return.
        if (!g_stopping) CopySession(in);
        close(in);
    }
    return nullptr;
}

}  // namespace

// While a pump runs, the same FIFO is returned. The output file is truncated, and an empty result
// means no FIFO to hand libmpv.
std::string StartPcmPump(const std::string& wavPath)
{
    if (g_pump.started) return g_pump.fifo;
    char folder[] = "/tmp/quorvelline-ao-XXXXXX";
    if (!mkdtemp(folder)) return std::string();
    g_pump.folder = folder;
    g_pump.fifo = g_pump.folder + "/pcm.wav";
    g_pump.target = wavPath;
    if (mkfifo(g_pump.fifo.c_str(), 0600) != 0) return std::string();
    g_pump.out = open(wavPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (g_pump.out < 0) return std::string();
    // Cleared before the thread starts, so a flag left over from an earlier stop cannot end the
    // new thread at once.
    g_stopping = false;
    if (pthread_create(&g_pump.thread, nullptr, PumpThread, nullptr) != 0) return std::string();
    g_pump.started = true;
    return g_pump.fifo;
}

void StopPcmPump()
{
    if (!g_pump.started) return;
    // The flag, the wake-up and the join come before closing `out`, so the thread never writes
    // into a closed descriptor. The reset afterwards lets the next start make a fresh folder.
    g_stopping = true;
    // A writer that opens and closes at once wakes a reader waiting in open().
    int wake = open(g_pump.fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (wake >= 0) close(wake);
    pthread_join(g_pump.thread, nullptr);
    close(g_pump.out);
    unlink(g_pump.fifo.c_str());
    rmdir(g_pump.folder.c_str());
    g_pump = Pump();
}

}  // namespace mpvwrap
