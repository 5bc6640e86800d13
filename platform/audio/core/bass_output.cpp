// Output devices of the audio library: the device list (test devices from the
// environment, the system's devices as waveOut lists them, or one null device), and
// the mixing thread that resamples, mixes and writes the played channels to the device
// in use: a system device through the audio client (audio_client_sink.cpp), or waveOut
// where that cannot start.
#include "platform/audio/core/bass_internal.h"
#include "platform/audio/core/output_sink.h"
#include <mmsystem.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <cerrno>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace bass {

static std::vector<DeviceDesc> g_devices;
static bool g_devicesRead = false;
static double g_speed = 1.0;   // test devices: times real time; 0 = as fast as possible
static thread_local bool t_deviceWorkHere = false;   // see BassDoDeviceWorkOnThisThread

static std::string EnvText(const char* name) {
    char buffer[4096];
    DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) return std::string();
    return std::string(buffer, n);
}

#ifndef DRV_QUERYFUNCTIONINSTANCEID
#define DRV_QUERYFUNCTIONINSTANCEID (DRV_RESERVED + 17)
#define DRV_QUERYFUNCTIONINSTANCEIDSIZE (DRV_RESERVED + 18)
#endif

// The audio endpoint id of a waveOut device, so that the audio client opens the same
// device that waveOut names; empty when the system does not say.
static std::u16string EndpointOf(UINT waveOutId) {
    ULONG bytes = 0;
    HWAVEOUT device = (HWAVEOUT)(UINT_PTR)waveOutId;
    if (waveOutMessage(device, DRV_QUERYFUNCTIONINSTANCEIDSIZE, (DWORD_PTR)&bytes, 0) != MMSYSERR_NOERROR || bytes < 2)
        return std::u16string();
    std::u16string id(bytes / 2, u'\0');
    if (waveOutMessage(device, DRV_QUERYFUNCTIONINSTANCEID, (DWORD_PTR)&id[0], bytes) != MMSYSERR_NOERROR)
        return std::u16string();
    id.resize(std::char_traits<char16_t>::length(id.c_str()));
    return id;
}

void RefreshDevicesOnThisThread() {
    g_devices.clear();
    g_devicesRead = true;
    std::string speed = EnvText("QUORVELLINE_AUDIO_SPEED");
    g_speed = speed.empty() ? 1.0 : strtod(speed.c_str(), nullptr);
    if (g_speed < 0) g_speed = 1.0;
    std::string list = EnvText("QUORVELLINE_AUDIO_DEVICES");
    if (!list.empty()) {
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(';', start);
            if (end == std::string::npos) end = list.size();
            std::string entry = list.substr(start, end - start);
            size_t eq = entry.find('=');
            if (eq != std::string::npos && eq > 0 && eq + 1 < entry.size()) {
                DeviceDesc d;
                d.name = entry.substr(0, eq);
                d.wavPath = entry.substr(eq + 1);
                d.flags = BASS_DEVICE_ENABLED | (g_devices.empty() ? BASS_DEVICE_DEFAULT : 0);
                g_devices.push_back(d);
            }
            start = end + 1;
        }
        if (!g_devices.empty()) return;
    }
    UINT count = waveOutGetNumDevs();
    for (UINT i = 0; i < count; ++i) {
        WAVEOUTCAPSA caps;
        if (waveOutGetDevCapsA(i, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
        DeviceDesc d;
        d.name = caps.szPname;
        d.waveOutId = (int)i;
        d.endpoint = EndpointOf(i);
        d.flags = BASS_DEVICE_ENABLED | (g_devices.empty() ? BASS_DEVICE_DEFAULT : 0);
        g_devices.push_back(d);
    }
    if (g_devices.empty()) {
        DeviceDesc d;
        d.name = "Null output";
        d.isNull = true;
        d.flags = BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT;
        g_devices.push_back(d);
    }
}

// The system's device functions may pump the calling thread's messages: they run on
// a thread of their own.
static DWORD WINAPI RefreshOnWorker(void*) {
    RefreshDevicesOnThisThread();
    return 0;
}

bool DeviceWorkOnThisThread() { return t_deviceWorkHere; }

void RefreshDevices() {
    if (t_deviceWorkHere) { RefreshDevicesOnThisThread(); return; }
    HANDLE worker = CreateThread(nullptr, 0, RefreshOnWorker, nullptr, 0, nullptr);
    if (!worker) { RefreshDevicesOnThisThread(); return; }
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
}

const std::vector<DeviceDesc>& Devices() {
    if (!g_devicesRead) RefreshDevices();
    return g_devices;
}

// ---- Sinks ----

struct NullSink : Sink {
    Pacer pacer;
    double speed;
    bool resume = false;
    explicit NullSink(double s) : speed(s) {}
    bool Open() override { pacer.Begin(speed); return true; }
    void Idle() override { resume = true; }
    void Write(const float*, DWORD frames) override {
        if (resume) pacer.Resume();
        resume = false;
        pacer.Advance(frames);
    }
};

// A test device: a growing 44100 Hz stereo float WAV file whose header stays valid.
// Each write costs two positioned writes (the samples, then the header). A paced device
// writes every block, silence included, as a sound card plays it; an unpaced one keeps
// no time, so it gathers about a second of blocks into one write, and writes nothing
// (and gathers nothing) while no channel plays.
struct WavSink : Sink {
    std::string path;
    int fd = -1;
    QWORD dataBytes = 0;
    Pacer pacer;
    double speed;
    std::vector<float> gathered;   // unpaced: stereo samples not written yet
    WavSink(const std::string& p, double s) : path(p), speed(s) {}
    ~WavSink() override {
        if (fd >= 0) { Flush(); close(fd); }
    }
    bool Unpaced() const { return speed <= 0; }
    void Flush() {
        if (gathered.empty()) return;
        if (WriteAt(gathered.data(), gathered.size() * 4, 44 + dataBytes)) dataBytes += (QWORD)gathered.size() * 4;
        gathered.clear();
        WriteHeader();
    }
    bool SkipsIdle() override { return Unpaced(); }
    void Idle() override { Flush(); }
    static void Put32(unsigned char* p, DWORD v) {
        p[0] = v & 0xff; p[1] = (v >> 8) & 0xff; p[2] = (v >> 16) & 0xff; p[3] = (v >> 24) & 0xff;
    }
    bool WriteAt(const void* data, size_t bytes, QWORD offset) {
        const char* p = static_cast<const char*>(data);
        while (bytes > 0) {
            ssize_t n = pwrite(fd, p, bytes, (off_t)offset);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            bytes -= (size_t)n;
            offset += (QWORD)n;
        }
        return true;
    }
    void WriteHeader() {
        unsigned char h[44];
        memcpy(h, "RIFF", 4);
        DWORD data = dataBytes > 0xffffffffULL - 36 ? 0xffffffffu - 36 : (DWORD)dataBytes;
        Put32(h + 4, 36 + data);
        memcpy(h + 8, "WAVEfmt ", 8);
        Put32(h + 16, 16);
        h[20] = 3; h[21] = 0;   // IEEE float
        h[22] = 2; h[23] = 0;   // stereo
        Put32(h + 24, kRate);
        Put32(h + 28, kRate * 8);
        h[32] = 8; h[33] = 0;   // block align
        h[34] = 32; h[35] = 0;  // bits
        memcpy(h + 36, "data", 4);
        Put32(h + 40, data);
        WriteAt(h, sizeof h, 0);
    }
    bool Open() override {
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        WriteHeader();
        pacer.Begin(speed);
        return true;
    }
    void Write(const float* stereo, DWORD frames) override {
        if (Unpaced()) {
            gathered.insert(gathered.end(), stereo, stereo + (size_t)frames * 2);
            if (gathered.size() >= (size_t)kRate * 2) Flush();
            return;
        }
        if (WriteAt(stereo, (size_t)frames * 8, 44 + dataBytes)) dataBytes += (QWORD)frames * 8;
        WriteHeader();
        pacer.Advance(frames);
    }
};

// A system device through waveOut, where the audio client cannot start. Its queue
// holds BUFFER ms; the clock keeps it from running ahead of real time where the
// device takes samples faster than it plays them (a null device). The clock runs 0.2 % fast, so a real device whose clock is a little faster
// than ours still sets the pace itself and never runs dry. While no channel plays it
// is given nothing, and once its queue has played out it is closed and opened again:
// the system plays silence on a device left open after it was started (stopped or
// reset, too), which keeps the system's audio path awake, but not on one opened and
// not yet written to, which the next block starts at once.
struct WaveOutSink : Sink {
    int id;
    Pacer pacer;
    HWAVEOUT wave = nullptr;
    HANDLE done = nullptr;
    bool isFloat = true;
    std::vector<WAVEHDR> headers;
    std::vector<std::vector<char>> buffers;
    size_t next = 0;
    DWORD blockFrames = 0;
    bool resume = false;
    bool started = false;   // written to since it was opened
    explicit WaveOutSink(int i) : id(i) {}
    ~WaveOutSink() override {
        CloseWave();
        if (done) CloseHandle(done);
    }
    // Stereo at kRate, 32-bit float or 16-bit integer samples.
    bool OpenWave() {
        WORD bits = isFloat ? 32 : 16;
        WAVEFORMATEX f = {};
        f.wFormatTag = isFloat ? 3 : WAVE_FORMAT_PCM;
        f.nChannels = 2;
        f.nSamplesPerSec = kRate;
        f.wBitsPerSample = bits;
        f.nBlockAlign = 2 * bits / 8;
        f.nAvgBytesPerSec = kRate * f.nBlockAlign;
        if (waveOutOpen(&wave, id, &f, (DWORD_PTR)done, 0, CALLBACK_EVENT) == MMSYSERR_NOERROR) return true;
        wave = nullptr;
        return false;
    }
    void CloseWave() {
        if (!wave) return;
        waveOutReset(wave);
        for (auto& h : headers)
            if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(wave, &h, sizeof h);
        for (auto& h : headers) h.dwFlags = 0;
        waveOutClose(wave);
        wave = nullptr;
    }
    bool Open() override {
        done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (OpenWave()) return true;   // IEEE float
        isFloat = false;
        return OpenWave();
    }
    void Write(const float* stereo, DWORD frames) override {
        if (headers.empty()) {
            blockFrames = frames;
            size_t count = QueuedBlocks(ConfigValue(BASS_CONFIG_BUFFER), frames);
            headers.resize(count);
            buffers.resize(count);
            pacer.Begin(1.002, (double)(count - 1) * frames / kRate);
        }
        if (resume) pacer.Resume();
        resume = false;
        if (!wave && !OpenWave()) {   // the device went away: keep time without it
            pacer.Advance(frames);
            return;
        }
        WAVEHDR& h = headers[next];
        while ((h.dwFlags & WHDR_PREPARED) && !(h.dwFlags & WHDR_DONE)) WaitForSingleObject(done, 50);
        if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(wave, &h, sizeof h);
        std::vector<char>& b = buffers[next];
        if (isFloat) {
            b.assign(reinterpret_cast<const char*>(stereo), reinterpret_cast<const char*>(stereo + frames * 2));
        } else {
            b.resize(frames * 4);
            short* out = reinterpret_cast<short*>(b.data());
            for (DWORD i = 0; i < frames * 2; ++i) {
                float v = std::max(-1.0f, std::min(1.0f, stereo[i]));
                out[i] = (short)(v * 32767);
            }
        }
        memset(&h, 0, sizeof h);
        h.lpData = b.data();
        h.dwBufferLength = (DWORD)b.size();
        waveOutPrepareHeader(wave, &h, sizeof h);
        waveOutWrite(wave, &h, sizeof h);
        started = true;
        next = (next + 1) % headers.size();
        pacer.Advance(frames);
    }
    bool PlayingOut() const {
        for (auto& h : headers)
            if ((h.dwFlags & WHDR_PREPARED) && !(h.dwFlags & WHDR_DONE)) return true;
        return false;
    }
    void Idle() override {
        resume = true;
        if (!wave || !started || PlayingOut()) return;
        CloseWave();
        OpenWave();
        started = false;
    }
    // While the queue plays out, the idle mixer looks again every 20 ms.
    DWORD IdleWaitMs() override { return wave && started ? 20 : INFINITE; }
    DWORD LatencyFrames() override {
        DWORD queued = 0;
        for (auto& h : headers)
            if ((h.dwFlags & WHDR_PREPARED) && !(h.dwFlags & WHDR_DONE)) queued += blockFrames;
        return std::max<DWORD>(queued, (DWORD)std::min<QWORD>(pacer.Ahead(), 0x7fffffff));
    }
};

// ---- The mixing thread ----

static std::unique_ptr<Sink> g_sink;
static HANDLE g_mixer = nullptr;
static std::atomic<bool> g_stop{false};
static HANDLE g_wake = nullptr;   // set when a channel starts playing
static std::atomic<bool> g_running{false};
static DWORD g_device = 0;
static QWORD g_written = 0;   // frames the mixing thread gave the device

bool OutputRunning() { return g_running.load(); }
DWORD OutputDevice() { return g_device; }

static float Gain(float volume) {
    if (volume <= 0) return 0;
    if (ConfigValue(BASS_CONFIG_CURVE_VOL)) return volume >= 1 ? volume : powf(10.0f, (volume - 1.0f) * 5.0f);
    return volume;
}

// Adds `frames` output frames of one played channel to the stereo mix.
static void MixChannel(Channel& ch, float* mix, DWORD frames, DWORD sinkLatency) {
    std::lock_guard<std::recursive_mutex> hold(ch.lock);
    if (ch.state.load() != BASS_ACTIVE_PLAYING || !ch.source) return;
    float f = ch.playFreq.load();
    double ratio = (f > 0 ? f : (double)ch.freq) / kRate;
    DWORD chans = ch.chans;
    size_t have = ch.pending.size() / chans;
    size_t need = (size_t)(ch.resamplePhase + frames * ratio) + 2;
    if (have < need && !ch.ended) {
        size_t want = need - have;
        size_t at = ch.pending.size();
        ch.pending.resize(at + want * chans);
        DWORD got = PullChannel(ch, ch.pending.data() + at, (DWORD)(want * ch.FrameBytes()));
        ch.pending.resize(at + got / 4);
        FinishDeferredFree(ch);
        if (!ch.source) return;
        have = ch.pending.size() / chans;
    }
    if (ch.ended && !ch.paddedEnd) {   // the last frame interpolates towards silence
        ch.pending.resize(ch.pending.size() + chans, 0.0f);
        ch.paddedEnd = true;
        have = ch.pending.size() / chans;
    }
    float gain = Gain(ch.volume.load());
    const float* p = ch.pending.data();
    DWORD produced = 0;
    double pos = ch.resamplePhase;
    if (ratio == 1.0 && pos == 0.0) {
        // At the device's own rate every frame passes unchanged (what the interpolation
        // below gives at a fraction of 0), without the per-frame arithmetic.
        produced = have > 1 ? (DWORD)std::min<size_t>(frames, have - 1) : 0;
        if (chans == 2) {
            for (DWORD k = 0; k < produced * 2; ++k) mix[k] += p[k] * gain;
        } else {
            for (DWORD k = 0; k < produced; ++k) {
                const float* a = p + (size_t)k * chans;
                mix[k * 2] += a[0] * gain;
                mix[k * 2 + 1] += (chans > 1 ? a[1] : a[0]) * gain;
            }
        }
        pos = produced;
    }
    for (; produced < frames; ++produced, pos += ratio) {
        size_t i = (size_t)pos;
        if (i + 1 >= have) break;
        float frac = (float)(pos - i);
        const float* a = p + i * chans;
        const float* b = a + chans;
        float l = a[0] + (b[0] - a[0]) * frac;
        float r = chans > 1 ? a[1] + (b[1] - a[1]) * frac : l;
        mix[produced * 2] += l * gain;
        mix[produced * 2 + 1] += r * gain;
    }
    size_t consumed = std::min((size_t)pos, have);
    ch.resamplePhase = pos - (double)consumed;
    ch.pending.erase(ch.pending.begin(), ch.pending.begin() + consumed * chans);
    size_t left = ch.pending.size() / chans;
    QWORD latency = (QWORD)left * ch.FrameBytes() + (QWORD)(sinkLatency * ratio) * ch.FrameBytes();
    if (ch.paddedEnd && latency >= ch.FrameBytes()) latency -= ch.FrameBytes();
    ch.latencyBytes = latency;
    if (ch.ended && left <= 1 && !ch.endSyncDue) {
        // The last samples are in this block, which (as for the position) counts as
        // heard once the device's queue in front of it has played.
        ch.pending.clear();
        ch.endSyncDue = true;
        ch.endAtFrame = g_written;
    }
    if (ch.endSyncDue) {   // the end counts once the device has played it
        QWORD heard = g_written > sinkLatency ? g_written - sinkLatency : 0;
        if (heard >= ch.endAtFrame) {
            ch.latencyBytes = 0;
            ch.state = BASS_ACTIVE_STOPPED;
            QueueSync(ch, BASS_SYNC_END, 0);
        } else {
            ch.latencyBytes = (QWORD)((ch.endAtFrame - heard) * ratio) * ch.FrameBytes();
        }
    }
}

// Opens the device's sink; runs on the mixing thread, which feeds and closes it.
static std::function<std::unique_ptr<Sink>()> g_open;
static HANDLE g_opened = nullptr;   // set once the mixing thread has tried to open the sink

static DWORD WINAPI MixerThread(void*) {
    g_sink = g_open();
    SetEvent(g_opened);
    if (!g_sink) return 0;
    std::vector<float> mix;
    while (!g_stop.load()) {
        DWORD period = ConfigValue(BASS_CONFIG_UPDATEPERIOD);
        DWORD frames = kRate * period / 1000;
        auto playing = PlayingChannels();
        if (playing.empty() && g_sink->SkipsIdle()) {
            g_sink->Idle();
            WaitForSingleObject(g_wake, g_sink->IdleWaitMs());   // or until a channel starts, or the output stops
            continue;
        }
        mix.assign(frames * 2, 0.0f);
        DWORD latency = g_sink->LatencyFrames();
        for (auto& channel : playing) MixChannel(*channel, mix.data(), frames, latency);
        g_sink->Write(mix.data(), frames);
        g_written += frames;
    }
    g_sink.reset();   // closed on this thread, like it was fed
    return 0;
}

template <class T, class... Args>
static std::unique_ptr<Sink> Opened(Args&&... args) {
    std::unique_ptr<Sink> sink = std::make_unique<T>(std::forward<Args>(args)...);
    if (!sink->Open()) sink.reset();
    return sink;
}

bool StartOutput(int device) {
    const auto& devices = Devices();
    if (device == 0) {
        g_open = [] { return Opened<NullSink>(1.0); };
    } else {
        const DeviceDesc d = devices[device - 1];
        double speed = g_speed;
        if (!d.wavPath.empty()) {
            g_open = [d, speed] { return Opened<WavSink>(d.wavPath, speed); };
        } else if (d.waveOutId >= 0) {
            // The system's audio client; waveOut where that cannot start.
            g_open = [d] {
                std::unique_ptr<Sink> sink;
                if (!d.endpoint.empty() || d.waveOutId == 0) sink = OpenAudioClientSink(d.endpoint);
                return sink ? std::move(sink) : Opened<WaveOutSink>(d.waveOutId);
            };
        } else {
            g_open = [] { return Opened<NullSink>(1.0); };
        }
    }
    g_device = (DWORD)device;
    g_stop = false;
    g_written = 0;
    if (!g_wake) g_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!g_opened) g_opened = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    g_mixer = CreateThread(nullptr, 0, MixerThread, nullptr, 0, nullptr);
    if (!g_mixer) { BassSetError(BASS_ERROR_MEM); return false; }
    SetThreadPriority(g_mixer, THREAD_PRIORITY_HIGHEST);
    HANDLE waits[] = {g_opened, g_mixer};
    WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (!g_sink) {
        WaitForSingleObject(g_mixer, INFINITE);
        CloseHandle(g_mixer);
        g_mixer = nullptr;
        BassSetError(BASS_ERROR_DRIVER);
        return false;
    }
    g_running = true;
    return true;
}

void StopOutput() {
    if (!g_running) return;
    g_stop = true;
    SetEvent(g_wake);
    WaitForSingleObject(g_mixer, INFINITE);
    CloseHandle(g_mixer);
    g_mixer = nullptr;
    g_running = false;
}

void WakeOutput() {
    if (g_wake) SetEvent(g_wake);
}

}  // namespace bass

void BassDoDeviceWorkOnThisThread() { bass::t_deviceWorkHere = true; }
