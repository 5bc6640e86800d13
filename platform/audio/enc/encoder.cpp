// Encoders: a DSP at the encoder priority copies the channel's blocks into a ring,
// and a worker thread of the encoder encodes them into the file, so the audio path
// neither allocates nor touches the disk. A FREE sync ends AUTOFREE encoders with
// their channel.
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "platform/audio/enc/enc_writers.h"
#include "platform/audio/core/bass_extend.h"
#include "platform/audio/enc/bassenc.h"
#include "platform/audio/enc/bassenc_flac.h"
#include "platform/audio/enc/bassenc_mp3.h"
#include "platform/audio/enc/bassenc_ogg.h"

namespace {

const double kRingSeconds = 2.0;
const size_t kWorkFrames = 4096;

struct Encoder {
    HENCODE handle = 0;
    DWORD channel = 0;
    DWORD flags = 0;
    unsigned chans = 2;
    HDSP dsp = 0;
    HSYNC freeSync = 0;
    EncoderFile file;
    std::unique_ptr<FormatWriter> writer;

    // Single producer (the DSP), single consumer (the worker).
    std::vector<float> ring;
    size_t ringFrames = 0;
    std::atomic<size_t> head{0}, tail{0};   // frames written / read, ever
    std::mutex m;
    std::condition_variable wake, room;
    bool stopping = false;
    HANDLE thread = nullptr;
    std::atomic<bool> active{true};
    // The file could not be written: the worker has finished it and ended, and the
    // DSP copies nothing more.
    std::atomic<bool> died{false};
    ENCODENOTIFYPROC* notify = nullptr;   // under m, with the two below
    void* notifyUser = nullptr;
    bool deathTold = false;   // the worker took the procedure to call, if any
};

std::mutex g_lock;   // guards g_encoders
std::map<HENCODE, std::shared_ptr<Encoder>> g_encoders;
DWORD g_nextHandle = 0x7E000001;

void CALLBACK EncoderDsp(HDSP, DWORD, void* buffer, DWORD length, void* user) {
    Encoder* e = (Encoder*)user;
    if (e->died.load(std::memory_order_acquire)) return;
    const float* in = (const float*)buffer;
    size_t frames = length / (e->chans * 4);
    while (frames > 0) {
        size_t head = e->head.load(std::memory_order_relaxed);
        size_t free = e->ringFrames - (head - e->tail.load(std::memory_order_acquire));
        if (free == 0) {
            // The encoder is behind (a decoding channel read faster than real time):
            // wait for it rather than lose audio.
            std::unique_lock<std::mutex> hold(e->m);
            e->wake.notify_one();
            e->room.wait_for(hold, std::chrono::milliseconds(50));
            if (e->stopping || e->died.load()) return;
            continue;
        }
        size_t n = frames < free ? frames : free;
        for (size_t i = 0; i < n; i++) {
            size_t slot = ((head + i) % e->ringFrames) * e->chans;
            for (unsigned c = 0; c < e->chans; c++) e->ring[slot + c] = in[i * e->chans + c];
        }
        e->head.store(head + n, std::memory_order_release);
        in += n * e->chans;
        frames -= n;
    }
    e->wake.notify_one();
}

DWORD WINAPI EncoderThread(void* param) {
    Encoder* e = (Encoder*)param;
    std::vector<float> work(kWorkFrames * e->chans);
    for (;;) {
        size_t tail = e->tail.load(std::memory_order_relaxed);
        size_t avail = e->head.load(std::memory_order_acquire) - tail;
        if (avail == 0) {
            std::unique_lock<std::mutex> hold(e->m);
            if (e->stopping && e->head.load() == tail) break;
            e->wake.wait_for(hold, std::chrono::milliseconds(100));
            continue;
        }
        size_t n = avail < kWorkFrames ? avail : kWorkFrames;
        for (size_t i = 0; i < n; i++) {
            size_t slot = ((tail + i) % e->ringFrames) * e->chans;
            for (unsigned c = 0; c < e->chans; c++) work[i * e->chans + c] = e->ring[slot + c];
        }
        e->tail.store(tail + n, std::memory_order_release);
        e->room.notify_one();
        if (!e->writer->Write(work.data(), n) || e->file.Failed()) {
            // The first failed write ends the encoder; the file ends with its last whole block.
            e->died.store(true, std::memory_order_release);
            e->room.notify_all();
            break;
        }
    }
    e->writer->Finish();
    e->file.Close();
    if (e->died.load()) {
        ENCODENOTIFYPROC* proc;
        void* user;
        {
            std::lock_guard<std::mutex> hold(e->m);
            proc = e->notify;
            user = e->notifyUser;
            e->deathTold = true;
        }
        if (proc) proc(e->handle, BASS_ENCODE_NOTIFY_ENCODER, user);
    }
    return 0;
}

// Ends the encoder: no more blocks, the worker drains the ring and finishes the file.
void Finish(const std::shared_ptr<Encoder>& e, bool channelGone) {
    if (!e->active.exchange(false)) return;
    if (!channelGone) {
        if (e->dsp) BASS_ChannelRemoveDSP(e->channel, e->dsp);
        if (e->freeSync) BASS_ChannelRemoveSync(e->channel, e->freeSync);
    }
    {
        std::lock_guard<std::mutex> hold(e->m);
        e->stopping = true;
    }
    e->wake.notify_all();
    e->room.notify_all();
    WaitForSingleObject(e->thread, INFINITE);
    CloseHandle(e->thread);
    e->thread = nullptr;
}

void CALLBACK OnChannelFree(HSYNC, DWORD channel, DWORD, void* user) {
    HENCODE handle = (HENCODE)(uintptr_t)user;
    std::shared_ptr<Encoder> e;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = g_encoders.find(handle);
        if (it == g_encoders.end()) return;
        e = it->second;
        if (e->flags & BASS_ENCODE_AUTOFREE) g_encoders.erase(it);
    }
    // The channel's chain is gone with it: the file is finished either way, since
    // nothing can reach this encoder any more.
    Finish(e, true);
}

HENCODE Start(DWORD channel, DWORD flags, const void* file, std::unique_ptr<FormatWriter> writer) {
    BASS_CHANNELINFO info;
    if (!BASS_ChannelGetInfo(channel, &info)) return 0;   // the core set the error
    if (!file) {
        BassSetError(BASS_ERROR_FILEOPEN);
        return 0;
    }
    auto e = std::make_shared<Encoder>();
    e->channel = channel;
    e->flags = flags;
    e->chans = info.chans ? info.chans : 1;
    if (!e->file.Create(file, (flags & BASS_UNICODE) != 0)) {
        BassSetError(BASS_ERROR_FILEOPEN);
        return 0;
    }
    e->writer = std::move(writer);
    if (!e->writer->Begin(&e->file, info.freq, e->chans)) {
        e->file.Close();
        BassSetError(BASS_ERROR_FORMAT);
        return 0;
    }
    e->ringFrames = (size_t)(kRingSeconds * info.freq) + kWorkFrames;
    e->ring.assign(e->ringFrames * e->chans, 0.0f);
    e->thread = CreateThread(nullptr, 0, EncoderThread, e.get(), 0, nullptr);
    if (!e->thread) {
        e->writer->Finish();
        BassSetError(BASS_ERROR_MEM);
        return 0;
    }
    {
        std::lock_guard<std::mutex> hold(g_lock);
        e->handle = g_nextHandle++;
        g_encoders[e->handle] = e;
    }
    e->freeSync = BASS_ChannelSetSync(channel, BASS_SYNC_FREE, 0, OnChannelFree, (void*)(uintptr_t)e->handle);
    e->dsp = BASS_ChannelSetDSP(channel, EncoderDsp, e.get(), BASS_ENCODE_PRIORITY);
    if (!e->dsp || !e->freeSync) {
        int err = BASS_ErrorGetCode();
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_encoders.erase(e->handle);
        }
        Finish(e, false);
        BassSetError(err ? err : BASS_ERROR_HANDLE);
        return 0;
    }
    BassSetError(BASS_OK);
    return e->handle;
}

std::string Options(const char* options) { return options ? std::string(options) : std::string(); }

int SampleBits(DWORD flags, int otherwise) {
    return (flags & BASS_ENCODE_FP_16BIT) ? 16 : otherwise;
}

}  // namespace

HENCODE BASS_Encode_StartPCMFile(DWORD handle, DWORD flags, const void* file) {
    return Start(handle, flags, file, MakeWavWriter(SampleBits(flags, 32)));
}

HENCODE BASS_Encode_MP3_StartFile(DWORD handle, const char* options, DWORD flags, const void* file) {
    return Start(handle, flags, file, MakeMp3Writer(Options(options)));
}

HENCODE BASS_Encode_OGG_StartFile(DWORD handle, const char* options, DWORD flags, const void* file) {
    return Start(handle, flags, file, MakeOggWriter(Options(options)));
}

HENCODE BASS_Encode_FLAC_StartFile(DWORD handle, const char* options, DWORD flags, const void* file) {
    return Start(handle, flags, file, MakeFlacWriter(Options(options), SampleBits(flags, 24)));
}

DWORD BASS_Encode_IsActive(DWORD handle) {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_encoders.find(handle);
    bool running = it != g_encoders.end() && it->second->active.load() && !it->second->died.load();
    BassSetError(running ? BASS_OK : BASS_ERROR_HANDLE);
    return running ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED;
}

BOOL BASS_Encode_SetNotify(HENCODE handle, ENCODENOTIFYPROC* proc, void* user) {
    std::shared_ptr<Encoder> e;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = g_encoders.find(handle);
        if (it != g_encoders.end()) e = it->second;
    }
    if (!e) {
        BassSetError(BASS_ERROR_HANDLE);
        return FALSE;
    }
    bool diedAlready;
    {
        std::lock_guard<std::mutex> hold(e->m);
        e->notify = proc;
        e->notifyUser = user;
        // A procedure set after the worker told of the death is called here.
        diedAlready = e->deathTold;
    }
    if (diedAlready && proc) proc(handle, BASS_ENCODE_NOTIFY_ENCODER, user);
    BassSetError(BASS_OK);
    return TRUE;
}

BOOL BASS_Encode_Stop(DWORD handle) {
    std::vector<std::shared_ptr<Encoder>> stop;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = g_encoders.find(handle);
        if (it != g_encoders.end()) {
            stop.push_back(it->second);
            g_encoders.erase(it);
        } else {
            for (auto i = g_encoders.begin(); i != g_encoders.end();) {
                if (i->second->channel == handle) {
                    stop.push_back(i->second);
                    i = g_encoders.erase(i);
                } else {
                    ++i;
                }
            }
        }
    }
    if (stop.empty()) {
        BassSetError(BASS_ERROR_HANDLE);
        return FALSE;
    }
    for (auto& e : stop) Finish(e, false);
    BassSetError(BASS_OK);
    return TRUE;
}
