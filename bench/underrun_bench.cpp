// Gaps in the sound at the system's device: a tone of SECONDS (default 600) played
// through the audio library's system output, as the player plays, while the machine
// is as busy as bench/underruns.sh makes it. ALSA's default device is here its file
// plugin over its null device writing into a pipe that this program reads, so what the
// system hands ALSA is seen as it arrives. The null device takes samples as fast as
// they come, so the program plays them out itself on a device clock of its own: the
// clock runs in real time from the first sample, and whenever it reaches a frame that
// has not arrived yet the device would have run dry: one gap, and the clock waits for
// the next frame, as a sound card starts again. The tone's frames are numbered by their
// values, so frames lost, repeated or out of place are counted too (the system's own
// silence, exact zeros while it holds nothing to play, is passed over).
// Prints what was written and what was played, and the gaps.
// Run: wine build/bench/underrun_bench.exe.so [SECONDS]  (better: bench/underruns.sh)
#include <windows.h>
#include "platform/audio/core/bass.h"
#include "tests/numbered_frames.h"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const long kRate = 44100;

double Seconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Frame k of the tone: a 441 Hz sawtooth on the left, never zero, and its negative on
// the right; k's place within its period and its period's count tell the frame.
float Left(long k) { return 0.25f + 0.5f * (float)(k % 100) / 100.0f + 0.001f * (float)((k / 100) % 97); }
float Right(long k) { return -Left(k); }

void CALLBACK OnEnd(HSYNC, DWORD, DWORD, void* user) { SetEvent(static_cast<HANDLE>(user)); }

// The device at the end of the pipe.
struct Device {
    std::string pipe;
    long expected = 0;              // frames of the tone
    std::atomic<bool> stop{false};
    long arrived = 0;               // frames of the tone that came, in order or not
    long outOfPlace = 0;            // frames that were not the next frame of the tone
    long gaps = 0;
    double longestGap = 0;          // seconds the device would have been dry, the longest time
    double dry = 0;                 // seconds dry in all
};

DWORD WINAPI ReadDevice(void* param)
{
    Device& d = *static_cast<Device*>(param);
    char block[65536];
    size_t held = 0;                // bytes of a frame cut at the end of a read
    double clockStart = 0;          // real time at which the device clock read frame 0
    while (!d.stop.load()) {
        // ALSA opens and closes the device as the system lists and starts it: each
        // opening is a new writer of the pipe.
        int fd = open(d.pipe.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return 0;
        fcntl(fd, F_SETFL, 0);
        fcntl(fd, F_SETPIPE_SZ, 1 << 20);
        for (;;) {
            ssize_t n = read(fd, block + held, sizeof block - held);
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) {   // no writer yet, or the writer closed
                if (d.stop.load()) break;
                Sleep(1);
                continue;
            }
            if (n < 0) break;
            double now = Seconds();
            size_t bytes = held + (size_t)n, frames = bytes / 8;
            // Once the whole tone has come, what follows is read and passed over, so that
            // the system's writes go on until it is closed.
            for (size_t i = 0; i < frames && d.arrived < d.expected; ++i) {
                float f[2];
                memcpy(f, block + i * 8, 8);
                if (f[0] == 0 && f[1] == 0) continue;
                long k = d.arrived;
                if (k == 0) clockStart = now;
                if (f[0] != Left(k) || f[1] != Right(k)) ++d.outOfPlace;
                // The device clock has passed this frame: it was dry until now.
                double due = clockStart + (double)k / kRate;
                if (now > due + 0.001) {
                    ++d.gaps;
                    d.dry += now - due;
                    d.longestGap = std::max(d.longestGap, now - due);
                    clockStart += now - due;
                }
                ++d.arrived;
            }
            held = bytes - frames * 8;
            memmove(block, block + frames * 8, held);
        }
        close(fd);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? atof(argv[1]) : 600;
    if (seconds <= 0) {
        fprintf(stderr, "usage: underrun_bench [SECONDS]\n");
        return 2;
    }
    char pattern[] = "/tmp/quorvelline-underruns.XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    std::string dir = pattern, conf = dir + "/asound.conf";
    Device device;
    device.pipe = dir + "/device.pipe";
    device.expected = (long)(seconds * kRate);
    mkfifo(device.pipe.c_str(), 0600);
    std::ofstream(conf) << "pcm.!default { type file slave.pcm \"null\" file \"" << device.pipe
                        << "\" format \"raw\" }\nctl.!default { type hw card 0 }\n";
    setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + conf).c_str(), 1);
    SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", nullptr);
    HANDLE reader = CreateThread(nullptr, 0, ReadDevice, &device, 0, nullptr);
    int rc = 1;
    BASS_DEVICEINFO info;
    if (!BASS_Init(-1, 44100, 0, nullptr, nullptr)) {
        fprintf(stderr, "the system output does not start\n");
    } else if (!BASS_GetDeviceInfo(1, &info) || strcmp(info.name, "Null output") == 0) {
        fprintf(stderr, "the system lists no output device\n");
    } else {
        NumberedFrames tone;
        tone.left = Left;
        tone.frames = device.expected;
        HSTREAM stream = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, NumberedFramesProc, &tone);
        HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, OnEnd, ended);
        double start = Seconds();
        BASS_ChannelPlay(stream, FALSE);
        // Bounded: twice the tone's length and a minute.
        bool done = WaitForSingleObject(ended, (DWORD)((seconds * 2 + 60) * 1000)) == WAIT_OBJECT_0;
        double took = Seconds() - start;
        for (int i = 0; i < 500 && device.arrived < device.expected; ++i) Sleep(10);   // the last frames on their way
        BASS_StreamFree(stream);
        CloseHandle(ended);
        long written = tone.next;
        printf("%s: %.0f s of sound played in %.1f s\n", info.name, seconds, took);
        printf("written %ld frames, played %ld frames (%ld out of place)\n", written, device.arrived, device.outOfPlace);
        printf("gaps %ld (dry %.3f s in all, the longest %.3f s)%s\n", device.gaps, device.dry, device.longestGap,
               done ? "" : "; the stream never ended");
        rc = done && device.gaps == 0 && device.outOfPlace == 0 && device.arrived == written ? 0 : 3;
    }
    BASS_Free();
    device.stop = true;
    // A reader still waiting for a writer is let go by opening the pipe's other end.
    int unblock = open(device.pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (WaitForSingleObject(reader, 5000) != WAIT_OBJECT_0) TerminateThread(reader, 0);
    if (unblock >= 0) close(unblock);
    CloseHandle(reader);
    unlink(device.pipe.c_str());
    unlink(conf.c_str());
    rmdir(dir.c_str());
    return rc;
}
