// A system device through the system's shared-mode audio client: each block of the
// mixer goes straight into the client's buffer, with no device thread or queue of our
// own between. The buffer holds BUFFER ms; the clock (0.2 % fast, as for waveOut) keeps
// the mixer from running ahead of real time where the device takes samples faster than
// it plays them (a null device), and the buffer's free space keeps it from running
// ahead of a real device. The mixer sleeps between blocks (one wake an update period):
// the client's event, which the system sets every device period, would wake it ten
// times as often. While no channel plays, once what the client holds has played out it
// gives way to a new one, not started, so that the system's audio path rests; the next
// block starts that one.
#include "platform/audio/core/bass_internal.h"
#include "platform/audio/core/output_sink.h"
#include <mmreg.h>
#include <mmdeviceapi.h>
#include <audioclient.h>
#include <algorithm>
#include <cstring>

namespace bass {

namespace {

template <class T>
void Release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

const CLSID kEnumeratorClass = {0xbcde0395, 0xe52f, 0x467c, {0x8e, 0x3d, 0xc4, 0x57, 0x92, 0x91, 0x69, 0x2e}};
const IID kEnumeratorInterface = {0xa95664d2, 0x9614, 0x4f35, {0xa7, 0x46, 0xde, 0x8d, 0xb6, 0x36, 0x17, 0xe6}};
const IID kClientInterface = {0x1cb9ad4c, 0xdbfa, 0x4c32, {0xb1, 0x78, 0xc2, 0xf5, 0x68, 0xa7, 0x03, 0xb2}};
const IID kRenderInterface = {0xf294acfc, 0x3146, 0x4483, {0xa7, 0xbf, 0xad, 0xdc, 0xa7, 0xc2, 0x60, 0xe2}};
// Lets the system convert a format its mixer does not take (and resample it).
const DWORD kConvertFlags = 0x80000000 /* AUTOCONVERTPCM */ | 0x08000000 /* SRC_DEFAULT_QUALITY */;

struct AudioClientSink : Sink {
    std::u16string endpoint;
    bool comHere = false;
    IMMDevice* device = nullptr;
    IAudioClient* client = nullptr;
    IAudioRenderClient* render = nullptr;
    UINT32 bufferFrames = 0;
    bool isFloat = true;
    bool running = false;   // started, and not stopped since
    bool resume = false;
    bool began = false;     // the clock has begun
    Pacer pacer;

    explicit AudioClientSink(const std::u16string& id) : endpoint(id) {}
    ~AudioClientSink() override {
        Close();
        Release(device);
        if (comHere) CoUninitialize();
    }
    void Close() {
        if (client && running) client->Stop();
        running = false;
        Release(render);
        Release(client);
    }

    bool Open() override {
        HRESULT co = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        comHere = SUCCEEDED(co);
        IMMDeviceEnumerator* devices = nullptr;
        if (FAILED(CoCreateInstance(kEnumeratorClass, nullptr, CLSCTX_ALL, kEnumeratorInterface, (void**)&devices)))
            return false;
        HRESULT hr = endpoint.empty() ? devices->GetDefaultAudioEndpoint(eRender, eMultimedia, &device)
                                      : devices->GetDevice(reinterpret_cast<LPCWSTR>(endpoint.c_str()), &device);
        Release(devices);
        if (FAILED(hr)) { device = nullptr; return false; }
        return Activate();
    }

    // A new client on the device, initialised and not started.
    bool Activate() {
        if (FAILED(device->Activate(kClientInterface, CLSCTX_ALL, nullptr, (void**)&client))) {
            client = nullptr;
            return false;
        }
        if (!Initialize()) { Close(); return false; }
        return true;
    }

    // Stereo at kRate, 32-bit float or else 16-bit integer samples, as the device's
    // mixer takes them, else converted by the system.
    bool Initialize() {
        DWORD bufferMs = ConfigValue(BASS_CONFIG_BUFFER);
        DWORD blockFrames = kRate * ConfigValue(BASS_CONFIG_UPDATEPERIOD) / 1000;
        QWORD frames = std::max<QWORD>((QWORD)bufferMs * kRate / 1000, QueuedBlocks(bufferMs, blockFrames) * blockFrames);
        REFERENCE_TIME duration = (REFERENCE_TIME)(frames * 10000000ULL / kRate);
        for (DWORD flags : {0ul, (unsigned long)kConvertFlags}) {
            for (bool asFloat : {true, false}) {
                WORD bits = asFloat ? 32 : 16;
                WAVEFORMATEX f = {};
                f.wFormatTag = asFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
                f.nChannels = 2;
                f.nSamplesPerSec = kRate;
                f.wBitsPerSample = bits;
                f.nBlockAlign = 2 * bits / 8;
                f.nAvgBytesPerSec = kRate * f.nBlockAlign;
                if (FAILED(client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, duration, 0, &f, nullptr))) continue;
                isFloat = asFloat;
                return SUCCEEDED(client->GetBufferSize(&bufferFrames)) &&
                       SUCCEEDED(client->GetService(kRenderInterface, (void**)&render));
            }
        }
        return false;
    }

    // Frames the client holds that the device has not played; false when the device
    // went away.
    bool Padding(UINT32& padding) {
        if (!client) return false;
        if (SUCCEEDED(client->GetCurrentPadding(&padding))) return true;
        Close();
        return false;
    }

    void Write(const float* stereo, DWORD frames) override {
        if (!began) {
            size_t count = QueuedBlocks(ConfigValue(BASS_CONFIG_BUFFER), frames);
            pacer.Begin(1.002, (double)(count - 1) * frames / kRate);
            began = true;
        }
        if (resume) pacer.Resume();
        resume = false;
        if (!client) Activate();   // after the device went away, or could not start again
        DWORD put = std::min<DWORD>(frames, bufferFrames);
        UINT32 padding = 0;
        // Wait for room: what the device has yet to play of the block that does not fit.
        while (Padding(padding) && bufferFrames - padding < put) {
            DWORD ms = (DWORD)((QWORD)(put - (bufferFrames - padding)) * 1000 / kRate);
            Sleep(std::max<DWORD>(ms, 1));
        }
        BYTE* data = nullptr;
        if (client && SUCCEEDED(render->GetBuffer(put, &data))) {
            if (isFloat) {
                memcpy(data, stereo, (size_t)put * 8);
            } else {
                short* out = reinterpret_cast<short*>(data);
                for (DWORD i = 0; i < put * 2; ++i)
                    out[i] = (short)(std::max(-1.0f, std::min(1.0f, stereo[i])) * 32767);
            }
            render->ReleaseBuffer(put, 0);
            if (!running) running = SUCCEEDED(client->Start());
        }
        pacer.Advance(frames);   // a device that went away: keep time without it
    }

    void Idle() override {
        resume = true;
        UINT32 padding = 0;
        if (!running || (Padding(padding) && padding > 0)) return;
        // The system goes on feeding the device silence from a client that was started,
        // stopped or not: a new one, not started, takes its place.
        Close();
        Activate();
    }
    // While the buffer plays out, the idle mixer looks again every 20 ms.
    DWORD IdleWaitMs() override { return running ? 20 : INFINITE; }
    DWORD LatencyFrames() override {
        UINT32 padding = 0;
        Padding(padding);
        return std::max<DWORD>(padding, (DWORD)std::min<QWORD>(pacer.Ahead(), 0x7fffffff));
    }
};

}  // namespace

std::unique_ptr<Sink> OpenAudioClientSink(const std::u16string& endpoint) {
    auto sink = std::make_unique<AudioClientSink>(endpoint);
    if (!sink->Open()) return nullptr;
    return sink;
}

}  // namespace bass
