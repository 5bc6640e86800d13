// Network streams of the audio library: HTTP, HTTPS, Shoutcast/Icecast (ICY metadata)
// and HLS through FFmpeg. A download thread decodes ahead into a buffer of
// NET_BUFFER ms; the channel reads from that buffer and stalls while it is empty.
#include "platform/audio/bass_decoder.h"
#include "platform/audio/bass_tags.h"
#include <algorithm>
#include <cstring>
#include <deque>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace bass {

namespace {

// Called by FFmpeg during blocking I/O: returning 1 once the source's cancel flag is set makes a
// pending open or read give up, so Cancel can break a stuck network call.
int Interrupt(void* opaque) { return static_cast<std::atomic<bool>*>(opaque)->load() ? 1 : 0; }

// Any open error not matched here is reported as BASS_ERROR_FILEOPEN; a missing protocol handler
// is reported as BASS_ERROR_SSL.
int MapOpenError(int rc) {
    if (rc == AVERROR(ETIMEDOUT)) return BASS_ERROR_TIMEOUT;
    if (rc == AVERROR_PROTOCOL_NOT_FOUND) return BASS_ERROR_SSL;
    if (rc == AVERROR(ENETUNREACH) || rc == AVERROR(EHOSTUNREACH)) return BASS_ERROR_NONET;
    if (rc == AVERROR_INVALIDDATA) return BASS_ERROR_FILEFORM;
    return BASS_ERROR_FILEOPEN;
}

// Searches child objects too. Returns an empty string when the object is null or the option is
// absent or unset. The value allocated by av_opt_get is copied, then freed.
std::string OptText(void* object, const char* name) {
    uint8_t* value = nullptr;
    if (!object || av_opt_get(object, name, AV_OPT_SEARCH_CHILDREN, &value) < 0 || !value) return std::string();
    std::string out = reinterpret_cast<char*>(value);
    av_free(value);
    return out;
}

// Header text "a: b\nc: d\n" as a NUL-separated block.
std::string HeaderBlock(const std::string& text) {
    // Trailing CR and NUL characters are stripped and empty lines are dropped, so "a: b\r\n\nc:
    // d\n" becomes "a: b", NUL, "c: d", NUL, then a final NUL.
    std::string block;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.pop_back();
        if (!line.empty()) { block += line; block += '\0'; }
        start = end + 1;
    }
    // Input with no non-empty lines gives an empty string, not a lone terminator.
    if (block.empty()) return block;
    block += '\0';
    return block;
}

// Run, on its own thread, decodes into ring as interleaved floats, and Read drains it for the
// channel. decodeLock serialises the decoder between Run and Seek. ringWake wakes Run when Read
// frees space, when Seek clears finished, or on cancel.
struct UrlSource : Source {
    Decoder decoder;
    TagBlocks tags;
    DWORD channelHandle = 0;
    bool live = false, seekable = true;
    std::atomic<bool> cancel{false};
    HANDLE thread = nullptr;
    std::mutex decodeLock;   // the decoder (download thread, Seek)
    std::mutex ringLock;     // ring, finished, buffering
    std::condition_variable ringWake;
    std::deque<float> ring;
    // Counted in float samples across all channels, not in frames.
    size_t capacity = 0, prebuffer = 0;   // samples
    bool finished = false, buffering = true;
    std::string lastMeta;
    DOWNLOADPROC* proc = nullptr;
    void* user = nullptr;

    // Cancel must wake Run before the join, or Run could sit in a ringWake wait forever.
    ~UrlSource() override {
        Cancel();
        if (thread) {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
    }

    void Cancel() override {
        cancel = true;
        ringWake.notify_all();
    }

    // Only a packet that differs from the last one stores BASS_TAG_META and queues BASS_SYNC_META,
    // so a repeated packet fires no second sync.
    void PollMeta() {
        std::string meta = OptText(decoder.format ? decoder.format->pb : nullptr, "icy_metadata_packet");
        if (meta.empty() || meta == lastMeta) return;
        lastMeta = meta;
        tags.Set(BASS_TAG_META, meta);
        QueueSyncByHandle(channelHandle, BASS_SYNC_META, 0);
    }

    void Run() {
        // Room for 4096 frames.
        std::vector<float> block(4096 * decoder.chans);
        while (!cancel) {
            {
                std::unique_lock<std::mutex> hold(ringLock);
                // Space is checked before decoding, so the ring can pass capacity by up to one
                // block.
                ringWake.wait(hold, [&] { return cancel || (!finished && ring.size() < capacity); });
                if (cancel) break;
            }
            DWORD r;
            {
                std::lock_guard<std::mutex> hold(decodeLock);
                r = decoder.Read(block.data(), (DWORD)(block.size() * 4));
                PollMeta();
            }
            // Read returns a byte count with BASS_STREAMPROC_END possibly set. A read of zero
            // bytes with decoder.eof set also counts as the end.
            DWORD bytes = r & ~BASS_STREAMPROC_END;
            bool end = (r & BASS_STREAMPROC_END) != 0 || (bytes == 0 && decoder.eof);
            {
                std::lock_guard<std::mutex> hold(ringLock);
                ring.insert(ring.end(), block.data(), block.data() + bytes / 4);
                // Reaching the end also clears buffering, so a short tail below prebuffer can
                // still drain.
                if (ring.size() >= prebuffer) buffering = false;
                if (end) { finished = true; buffering = false; }
            }
            if (end && !cancel) {
                // Non-live streams get BASS_SYNC_DOWNLOAD. The thread then parks until Seek clears
                // finished or the source is cancelled.
                if (!live) QueueSyncByHandle(channelHandle, BASS_SYNC_DOWNLOAD, 0);
                std::unique_lock<std::mutex> hold(ringLock);
                ringWake.wait(hold, [&] { return cancel || !finished; });   // until a seek restarts it
            }
        }
    }

    static DWORD WINAPI ThreadMain(void* self) {
        static_cast<UrlSource*>(self)->Run();
        return 0;
    }

    DWORD Read(float* buffer, DWORD bytes) override {
        std::lock_guard<std::mutex> hold(ringLock);
        // Rounded down to whole frames: 4004 bytes in stereo is 1001 floats, so 1000.
        size_t want = bytes / 4 / decoder.chans * decoder.chans;
        // While prebuffering it returns 0 without END, so the channel waits instead of ending.
        if (buffering && !finished) return 0;
        size_t n = std::min(want, ring.size());
        std::copy(ring.begin(), ring.begin() + n, buffer);
        ring.erase(ring.begin(), ring.begin() + n);
        // Wakes Run, which may be waiting for room.
        ringWake.notify_all();
        // After an underrun, playback waits for prebuffer again rather than trickling.
        if (ring.empty() && !finished && n < want) buffering = true;   // ran dry: buffer again
        DWORD result = (DWORD)(n * 4);
        // END is set only on a short read after the download has finished and the ring is empty.
        if (finished && ring.empty() && n < want) result |= BASS_STREAMPROC_END;
        return result;
    }

    bool Stalled() override {
        std::lock_guard<std::mutex> hold(ringLock);
        return !finished && (buffering || ring.empty());
    }

    QWORD Length() override {
        // (QWORD)-1 means the length is unknown.
        if (live || decoder.lengthFrames < 0) return (QWORD)-1;
        // In bytes: 441000 stereo frames give 441000 * 2 * 4 = 3528000.
        return (QWORD)decoder.lengthFrames * decoder.chans * 4;
    }

    // Takes decodeLock, then ringLock. Run never holds both at once, so this order cannot
    // deadlock. Clearing finished and notifying frees Run from either wait.
    bool Seek(QWORD pos, DWORD mode) override {
        if (!seekable || live) { BassSetError(BASS_ERROR_NOTAVAIL); return false; }
        std::lock_guard<std::mutex> dec(decodeLock);
        if (!decoder.Seek(pos)) return false;
        std::lock_guard<std::mutex> hold(ringLock);
        ring.clear();
        finished = false;
        buffering = true;
        ringWake.notify_all();
        return true;
    }

    const char* Tags(DWORD type) override { return tags.Get(type); }

    bool GetAttribute(DWORD attrib, float* value) override {
        if (attrib == BASS_ATTRIB_BITRATE) {
            // No positive bitrate from the decoder means the attribute is unavailable.
            if (decoder.bitrate <= 0) return false;
            *value = decoder.bitrate;
            return true;
        }
        if (attrib == BASS_ATTRIB_VBR) { *value = decoder.vbr ? 1.0f : 0.0f; return true; }
        return false;
    }
};

}  // namespace

std::unique_ptr<Source> OpenUrlSource(const std::string& url, DWORD flags, DOWNLOADPROC* proc, void* user,
                                      bool aacOnly, Channel& channel) {
    // For AAC-only opens the addon must enable the format; the codec itself is checked after the
    // open.
    if (aacOnly && !AddonEnablesFormat("bass_aac.dll")) { BassSetError(BASS_ERROR_FILEFORM); return nullptr; }
    // A function-local static, so network init runs once, even with concurrent first calls.
    static bool networkReady = (avformat_network_init(), true);
    (void)networkReady;
    auto source = std::make_unique<UrlSource>();
    source->channelHandle = channel.handle;
    source->proc = proc;
    source->user = user;
    AVFormatContext* format = avformat_alloc_context();
    if (!format) { BassSetError(BASS_ERROR_MEM); return nullptr; }
    // Set before the open, so a cancel can abort connecting as well as later reads.
    format->interrupt_callback.callback = Interrupt;
    format->interrupt_callback.opaque = &source->cancel;
    AVDictionary* options = nullptr;
    std::string agent = NetAgent();
    if (!agent.empty()) av_dict_set(&options, "user_agent", agent.c_str(), 0);
    av_dict_set(&options, "icy", "1", 0);
    // BASS_CONFIG_NET_TIMEOUT is in ms, and FFmpeg expects microseconds, so 5000 becomes
    // "5000000".
    std::string timeout = std::to_string((long long)ConfigValue(BASS_CONFIG_NET_TIMEOUT) * 1000);
    av_dict_set(&options, "timeout", timeout.c_str(), 0);
    av_dict_set(&options, "rw_timeout", timeout.c_str(), 0);
    av_dict_set(&options, "reconnect", "0", 0);
    int rc = avformat_open_input(&format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) { BassSetError(MapOpenError(rc)); return nullptr; }   // format is freed on failure
    // The decoder shares the same cancel flag, so its reads also abort on Cancel.
    source->decoder.interrupt = &source->cancel;
    if (!source->decoder.OpenWithInput(format)) return nullptr;
    Decoder& d = source->decoder;
    if (aacOnly && d.format->streams[d.stream]->codecpar->codec_id != AV_CODEC_ID_AAC) {
        BassSetError(BASS_ERROR_FILEFORM);
        return nullptr;
    }
    std::string icy = OptText(d.format->pb, "icy_metadata_headers");
    std::string mime = OptText(d.format->pb, "mime_type");
    // A MIME type of audio/mpeg plus ICY headers gives "Content-Type: audio/mpeg\n" followed by
    // the ICY lines, which HeaderBlock then splits.
    std::string http = (mime.empty() ? std::string() : "Content-Type: " + mime + "\n") + icy;
    if (!http.empty()) source->tags.Set(BASS_TAG_HTTP, HeaderBlock(http));
    if (!icy.empty()) source->tags.Set(BASS_TAG_ICY, HeaderBlock(icy));
    source->PollMeta();
    // A stream is live when its length is unknown or non-positive, or when AVIO cannot seek
    // normally. Live streams report no length and refuse Seek.
    source->live = d.lengthFrames <= 0 || !(d.format->pb && (d.format->pb->seekable & AVIO_SEEKABLE_NORMAL));
    if (source->live) d.lengthFrames = -1;
    source->seekable = !(flags & BASS_STREAM_BLOCK);
    DWORD bufferMs = std::max<DWORD>(500, ConfigValue(BASS_CONFIG_NET_BUFFER));
    // At least 500 ms. With 5000 ms at 44100 Hz stereo, capacity is 441000 samples, and a 75%
    // BASS_CONFIG_NET_PREBUF makes prebuffer 330750.
    source->capacity = (size_t)bufferMs * d.rate / 1000 * d.chans;
    source->prebuffer = source->capacity * ConfigValue(BASS_CONFIG_NET_PREBUF) / 100;
    // Bytes already decoded during the open go first.
    source->ring.insert(source->ring.end(), d.out.begin() + d.outPos, d.out.end());
    // Advances outStart by the number of frames moved into the ring.
    d.outStart += (int64_t)((d.out.size() - d.outPos) / d.chans);
    d.out.clear();
    d.outPos = 0;
    channel.freq = (DWORD)d.rate;
    channel.chans = (DWORD)d.chans;
    // Started last, because Run reads capacity, prebuffer and the ring. If creation fails, the
    // returned null destroys the source without a join.
    source->thread = CreateThread(nullptr, 0, UrlSource::ThreadMain, source.get(), 0, nullptr);
    if (!source->thread) { BassSetError(BASS_ERROR_MEM); return nullptr; }
    return source;
}

}  // namespace bass
