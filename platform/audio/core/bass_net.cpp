// Network streams of the audio library: HTTP, HTTPS and Shoutcast/Icecast (ICY
// metadata) through FFmpeg's network protocols, HLS through FFmpeg's own demuxer.
// A download thread stores what arrives (a whole file, or a bounded window of a live
// stream) and watches the in-band metadata; a decode thread decodes from the stored
// bytes into a buffer of NET_BUFFER ms that the channel reads; the channel stalls
// while that buffer is refilling.
#include "platform/audio/core/bass_decoder.h"
#include "platform/audio/core/bass_tags.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace bass {

namespace {

// The system's trusted certificate authorities.
const char kCaBundle[] = "/etc/ssl/certs/ca-certificates.crt";

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int MapOpenError(int rc) {
    if (rc == AVERROR(ETIMEDOUT)) return BASS_ERROR_TIMEOUT;
    if (rc == AVERROR_PROTOCOL_NOT_FOUND) return BASS_ERROR_SSL;
    if (rc == AVERROR(ENETUNREACH) || rc == AVERROR(EHOSTUNREACH) || rc == AVERROR(ENETDOWN))
        return BASS_ERROR_NONET;
    if (rc == AVERROR_INVALIDDATA) return BASS_ERROR_FILEFORM;
    return BASS_ERROR_FILEOPEN;
}

std::string OptText(void* object, const char* name) {
    uint8_t* value = nullptr;
    if (!object || av_opt_get(object, name, AV_OPT_SEARCH_CHILDREN, &value) < 0 || !value) return std::string();
    std::string out = reinterpret_cast<char*>(value);
    av_free(value);
    return out;
}

bool IsPlaylistUrl(const std::string& url, const std::string& mime) {
    if (mime.find("mpegurl") != std::string::npos || mime.find("MPEGURL") != std::string::npos) return true;
    std::string path = url.substr(0, url.find_first_of("?#"));
    return path.size() > 5 && (path.compare(path.size() - 5, 5, ".m3u8") == 0);
}

// Content types that are plainly not AAC, so that the AAC opener can refuse them
// without decoding.
bool PlainlyNotAac(const std::string& mime) {
    for (const char* t : {"audio/mpeg", "audio/mp3", "audio/ogg", "application/ogg", "audio/flac", "audio/x-flac",
                          "audio/opus", "audio/wav", "audio/x-wav"})
        if (mime.compare(0, strlen(t), t) == 0) return true;
    return false;
}

// The demuxer a content type names, so that a stream starts without probing.
const AVInputFormat* FormatOfMime(const std::string& mime) {
    struct Entry { const char* mime; const char* format; };
    static const Entry kTable[] = {
        {"audio/mpeg", "mp3"}, {"audio/mp3", "mp3"}, {"audio/aac", "aac"}, {"audio/aacp", "aac"},
        {"audio/x-aac", "aac"}, {"audio/ogg", "ogg"}, {"application/ogg", "ogg"}, {"audio/flac", "flac"},
    };
    for (const Entry& e : kTable)
        if (mime.compare(0, strlen(e.mime), e.mime) == 0 &&
            (mime.size() == strlen(e.mime) || mime[strlen(e.mime)] == ';' || mime[strlen(e.mime)] == ' '))
            return av_find_input_format(e.format);
    return nullptr;
}

struct UrlSource : Source {
    DWORD channelHandle = 0;
    std::atomic<bool> cancel{false};
    DWORD timeoutMs = 0;
    TagBlocks tags;

    // The network side (download thread, or the caller while opening).
    AVIOContext* net = nullptr;
    std::atomic<int64_t> deadline{0};   // ms on NowMs's clock; 0 = none
    std::atomic<bool> timedOut{false};
    std::string lastMeta;
    HANDLE downloadThread = nullptr;
    std::atomic<bool> complete{false};   // every byte arrived

    // The downloaded bytes: the whole file (`keepAll`, seekable), or a window of a
    // live stream from `base` on, trimmed as it is read.
    std::mutex storeLock;
    std::condition_variable storeWake;
    std::vector<uint8_t> bytes;
    int64_t base = 0, readPos = 0, total = -1;
    bool downloaded = false, keepAll = false;
    size_t windowCap = 1 << 20;
    // The end of the file, fetched ahead of the download by a range request (an Ogg
    // file states its length only in its last page); tailStart -1 when none.
    std::vector<uint8_t> tail;
    int64_t tailStart = -1;
    AVIOContext* io = nullptr;   // the demuxer's input over the stored bytes
    // A seek past what has arrived, on a server that serves byte ranges: a second download
    // from a byte near the place sought, stored beside the first (jumpStart -1: none).
    std::vector<uint8_t> jump;
    int64_t jumpStart = -1;
    bool jumpDone = false, noRanges = false;
    AVIOContext* jumpNet = nullptr;
    HANDLE jumpThread = nullptr;
    std::atomic<bool> jumpCancel{false};
    std::atomic<int64_t> jumpDeadline{0};   // as `deadline`, for the second download

    // The decoded side (decode thread, Read, Seek).
    Decoder decoder;
    bool direct = false;   // FFmpeg opened the URL itself (HLS): no store
    bool live = false, seekable = true;
    HANDLE decodeThread = nullptr;
    std::mutex decodeLock;   // the decoder (decode thread, Seek)
    std::mutex ringLock;     // ring, finished, buffering
    std::condition_variable ringWake;
    std::deque<float> ring;
    size_t capacity = 0, prebuffer = 0;   // samples
    bool finished = false, buffering = true;
    // Counts the seeks; changed under both locks, so read under either. A block decoded
    // before a seek and stored after it would be heard at the new place.
    uint64_t seeks = 0;

    ~UrlSource() override {
        Cancel();
        EndJump();
        for (HANDLE* t : {&decodeThread, &downloadThread}) {
            if (!*t) continue;
            WaitForSingleObject(*t, INFINITE);
            CloseHandle(*t);
            *t = nullptr;
        }
        decoder.Close();
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (net) avio_closep(&net);
    }

    void Cancel() override {
        cancel = true;
        { std::lock_guard<std::mutex> hold(storeLock); }
        storeWake.notify_all();
        { std::lock_guard<std::mutex> hold(ringLock); }
        ringWake.notify_all();
    }

    // FFmpeg's network calls give up when the stream is freed or nothing came for
    // NET_TIMEOUT ms.
    static int Interrupt(void* opaque) {
        UrlSource* self = static_cast<UrlSource*>(opaque);
        if (self->cancel.load()) return 1;
        int64_t due = self->deadline.load();
        if (due && NowMs() > due) {
            self->timedOut = true;
            return 1;
        }
        return 0;
    }
    static int CancelOnly(void* opaque) { return static_cast<std::atomic<bool>*>(opaque)->load() ? 1 : 0; }

    // ---- Download thread ----

    // A new in-band text is stored before its sync is queued, so the sync's callback
    // reads it. The metadata is looked at after every network read, and one read
    // crosses at most one metadata block, so no change is missed.
    void PollMeta() {
        std::string meta = OptText(net, "icy_metadata_packet");
        if (meta.empty() || meta == lastMeta) return;
        lastMeta = meta;
        tags.Set(BASS_TAG_META, meta);
        QueueSyncByHandle(channelHandle, BASS_SYNC_META, 0);
    }

    void Download() {
        std::vector<uint8_t> chunk(65536);
        bool whole = false;
        while (!cancel) {
            if (!keepAll) {
                std::unique_lock<std::mutex> hold(storeLock);
                storeWake.wait(hold, [&] { return cancel || base + (int64_t)bytes.size() - readPos < (int64_t)windowCap; });
                if (cancel) break;
            }
            deadline = NowMs() + timeoutMs;
            int n = avio_read_partial(net, chunk.data(), (int)chunk.size());
            if (n > 0) {
                PollMeta();
                std::lock_guard<std::mutex> hold(storeLock);
                bytes.insert(bytes.end(), chunk.data(), chunk.data() + n);
                storeWake.notify_all();
                continue;
            }
            if (n == 0) { Sleep(5); continue; }
            std::lock_guard<std::mutex> hold(storeLock);
            whole = n == AVERROR_EOF && (total < 0 || base + (int64_t)bytes.size() == total);
            break;
        }
        deadline = 0;
        {
            std::lock_guard<std::mutex> hold(storeLock);
            downloaded = true;
        }
        storeWake.notify_all();
        if (!whole || cancel) return;
        // Tags at the end of a file (ID3v1, APE) are known once all of it is here.
        if (keepAll) {
            try {
                tags.ReadFromMemory(bytes.data(), bytes.size());
            } catch (...) {   // tags that cannot be read are left out; nothing leaves this thread
            }
        }
        complete = true;
        QueueSyncByHandle(channelHandle, BASS_SYNC_DOWNLOAD, 0);
    }

    static DWORD WINAPI DownloadMain(void* self) {
        static_cast<UrlSource*>(self)->Download();
        return 0;
    }

    bool InTail(int64_t pos) const {
        return tailStart >= 0 && pos >= tailStart && pos < tailStart + (int64_t)tail.size();
    }
    bool InJump(int64_t pos) const {
        return jumpStart >= 0 && pos >= jumpStart && pos < jumpStart + (int64_t)jump.size();
    }
    // Whether a read at `pos` waits for the second download rather than the first.
    bool AheadInJump(int64_t pos) const {
        return jumpStart >= 0 && pos >= jumpStart && pos >= base + (int64_t)bytes.size();
    }

    // ---- The second download, from a byte past what has arrived ----

    static int JumpInterrupt(void* opaque) {
        UrlSource* self = static_cast<UrlSource*>(opaque);
        if (self->cancel.load() || self->jumpCancel.load()) return 1;
        int64_t due = self->jumpDeadline.load();
        return due && NowMs() > due ? 1 : 0;
    }

    void JumpDownload() {
        std::vector<uint8_t> chunk(65536);
        while (!cancel && !jumpCancel) {
            jumpDeadline = NowMs() + timeoutMs;
            int n = avio_read_partial(jumpNet, chunk.data(), (int)chunk.size());
            if (n == 0) { Sleep(5); continue; }
            std::lock_guard<std::mutex> hold(storeLock);
            if (n < 0) break;
            jump.insert(jump.end(), chunk.data(), chunk.data() + n);
            storeWake.notify_all();
        }
        std::lock_guard<std::mutex> hold(storeLock);
        jumpDone = true;
        storeWake.notify_all();
    }

    static DWORD WINAPI JumpMain(void* self) {
        static_cast<UrlSource*>(self)->JumpDownload();
        return 0;
    }

    // Ends the second download, if one runs, and forgets what it brought.
    void EndJump() {
        if (jumpThread) {
            jumpCancel = true;
            WaitForSingleObject(jumpThread, INFINITE);
            CloseHandle(jumpThread);
            jumpThread = nullptr;
        }
        if (jumpNet) avio_closep(&jumpNet);
        std::lock_guard<std::mutex> hold(storeLock);
        jump.clear();
        jumpStart = -1;
        jumpDone = false;
        jumpCancel = false;
    }

    // A second download from `start` on; false when the server does not serve ranges
    // (FFmpeg refuses an answer that starts anywhere else) or the request failed.
    bool StartJump(int64_t start) {
        EndJump();
        AVDictionary* options = NetOptions();
        av_dict_set(&options, "icy", "0", 0);
        av_dict_set_int(&options, "offset", start, 0);
        av_dict_set(&options, "seekable", "-1", 0);   // told by the answer: a range, or the whole file
        AVIOInterruptCB callback = {JumpInterrupt, this};
        jumpDeadline = NowMs() + timeoutMs;
        int rc = avio_open2(&jumpNet, url_.c_str(), AVIO_FLAG_READ, &callback, &options);
        jumpDeadline = 0;
        av_dict_free(&options);
        if (rc < 0) {
            jumpNet = nullptr;
            return false;
        }
        // A server that answered with the whole file, from its start, serves no ranges.
        if (!(jumpNet->seekable & AVIO_SEEKABLE_NORMAL)) {
            avio_closep(&jumpNet);
            return false;
        }
        {
            std::lock_guard<std::mutex> hold(storeLock);
            jumpStart = start;
        }
        jumpThread = CreateThread(nullptr, 0, JumpMain, this, 0, nullptr);
        if (!jumpThread) {
            avio_closep(&jumpNet);
            std::lock_guard<std::mutex> hold(storeLock);
            jumpStart = -1;
            return false;
        }
        return true;
    }

    // The demuxer's reads wait for the download, unless the fetched end of the file
    // holds them, or they are past the end.
    static int StoreRead(void* opaque, uint8_t* buf, int size) {
        UrlSource* s = static_cast<UrlSource*>(opaque);
        std::unique_lock<std::mutex> hold(s->storeLock);
        s->storeWake.wait(hold, [&] {
            if (s->AheadInJump(s->readPos)) return s->cancel.load() || s->InJump(s->readPos) || s->jumpDone;
            return s->cancel || s->readPos < s->base + (int64_t)s->bytes.size() || s->downloaded ||
                   s->InTail(s->readPos) || (s->total >= 0 && s->readPos >= s->total);
        });
        if (s->cancel) return AVERROR_EXIT;
        if (s->AheadInJump(s->readPos) && s->InJump(s->readPos)) {
            int n = (int)std::min<int64_t>(s->jumpStart + (int64_t)s->jump.size() - s->readPos, size);
            memcpy(buf, s->jump.data() + (s->readPos - s->jumpStart), (size_t)n);
            s->readPos += n;
            return n;
        }
        int64_t avail = s->base + (int64_t)s->bytes.size() - s->readPos;
        if (avail <= 0 && s->InTail(s->readPos)) {
            int n = (int)std::min<int64_t>(s->tailStart + (int64_t)s->tail.size() - s->readPos, size);
            memcpy(buf, s->tail.data() + (s->readPos - s->tailStart), (size_t)n);
            s->readPos += n;
            return n;
        }
        if (avail <= 0) return AVERROR_EOF;
        int n = (int)std::min<int64_t>(avail, size);
        memcpy(buf, s->bytes.data() + (s->readPos - s->base), (size_t)n);
        s->readPos += n;
        if (!s->keepAll && s->readPos - s->base >= 262144) {
            s->bytes.erase(s->bytes.begin(), s->bytes.begin() + (s->readPos - s->base));
            s->base = s->readPos;
            s->storeWake.notify_all();
        }
        return n;
    }

    static int64_t StoreSeek(void* opaque, int64_t offset, int whence) {
        UrlSource* s = static_cast<UrlSource*>(opaque);
        std::lock_guard<std::mutex> hold(s->storeLock);
        if (whence & AVSEEK_SIZE) return s->total >= 0 ? s->total : AVERROR(ENOSYS);
        if (!s->keepAll) return AVERROR(ENOSYS);
        whence &= ~AVSEEK_FORCE;
        int64_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? s->readPos + offset : s->total + offset;
        if (target < 0) return AVERROR(EINVAL);   // past the end is allowed, as in a file: reads there find the end
        s->readPos = target;
        return target;
    }

    // ---- Decode thread ----

    void Decode() {
        std::vector<float> block(4096 * decoder.chans);
        while (!cancel) {
            {
                std::unique_lock<std::mutex> hold(ringLock);
                ringWake.wait(hold, [&] { return cancel || (!finished && ring.size() < capacity); });
                if (cancel) break;
            }
            DWORD r;
            uint64_t seeksBefore;
            {
                std::lock_guard<std::mutex> hold(decodeLock);
                seeksBefore = seeks;
                try {
                    r = decoder.Read(block.data(), (DWORD)(block.size() * 4));
                } catch (...) {   // a stream that cannot be decoded further ends here
                    r = BASS_STREAMPROC_END;
                }
            }
            DWORD n = r & ~BASS_STREAMPROC_END;
            bool end = (r & BASS_STREAMPROC_END) != 0 || (n == 0 && decoder.eof);
            {
                std::lock_guard<std::mutex> hold(ringLock);
                if (seeks != seeksBefore) continue;   // from before the seek: decoded again from the new place
                ring.insert(ring.end(), block.data(), block.data() + n / 4);
                if (ring.size() >= prebuffer) buffering = false;
                if (end) { finished = true; buffering = false; }
            }
            if (end && !cancel) {
                if (direct && !live && !complete.exchange(true))
                    QueueSyncByHandle(channelHandle, BASS_SYNC_DOWNLOAD, 0);
                std::unique_lock<std::mutex> hold(ringLock);
                ringWake.wait(hold, [&] { return cancel || !finished; });   // until a seek restarts it
            }
        }
    }

    static DWORD WINAPI DecodeMain(void* self) {
        static_cast<UrlSource*>(self)->Decode();
        return 0;
    }

    // ---- The channel's side ----

    DWORD Read(float* buffer, DWORD bytesWanted) override {
        std::lock_guard<std::mutex> hold(ringLock);
        size_t want = bytesWanted / 4 / decoder.chans * decoder.chans;
        if (buffering && !finished) return 0;
        size_t n = std::min(want, ring.size());
        std::copy(ring.begin(), ring.begin() + n, buffer);
        ring.erase(ring.begin(), ring.begin() + n);
        ringWake.notify_all();
        if (ring.empty() && !finished && n < want) buffering = true;   // ran dry: buffer again
        DWORD result = (DWORD)(n * 4);
        if (finished && ring.empty() && n < want) result |= BASS_STREAMPROC_END;
        return result;
    }

    bool Stalled() override {
        std::lock_guard<std::mutex> hold(ringLock);
        return !finished && (buffering || ring.empty());
    }

    QWORD Length() override {
        if (live || decoder.lengthFrames < 0) return (QWORD)-1;
        return (QWORD)decoder.lengthFrames * decoder.chans * 4;
    }

    bool Seek(QWORD pos, DWORD) override {
        if (!seekable || live) { BassSetError(BASS_ERROR_NOTAVAIL); return false; }
        if (!NearDownloaded(pos) && !JumpNear(pos)) { BassSetError(BASS_ERROR_NOTAVAIL); return false; }
        std::lock_guard<std::mutex> dec(decodeLock);
        if (!decoder.Seek(pos)) return false;
        std::lock_guard<std::mutex> hold(ringLock);
        ++seeks;
        ring.clear();
        finished = false;
        buffering = true;
        ringWake.notify_all();
        return true;
    }

    // Whether the bytes around `pos` (estimated by its share of the length) have
    // arrived, so that a seek does not wait for the download.
    bool NearDownloaded(QWORD pos) {
        if (direct || !keepAll) return true;
        QWORD length = Length();
        std::lock_guard<std::mutex> hold(storeLock);
        if (downloaded || length == (QWORD)-1 || length == 0) return true;
        double share = std::min(1.0, (double)pos / (double)length);
        return (int64_t)(share * (double)total) + 16384 <= base + (int64_t)bytes.size();
    }

    // A seek past what has arrived: the bytes from a little before the place sought (by
    // its share of the length) are asked for at once, when the server serves ranges.
    bool JumpNear(QWORD pos) {
        QWORD length = Length();
        if (noRanges || !keepAll || total <= 0 || length == (QWORD)-1 || length == 0) return false;
        const int64_t kBefore = 65536;   // the demuxer's own estimate may fall a little earlier
        double share = std::min(1.0, (double)pos / (double)length);
        int64_t start = std::max<int64_t>(0, (int64_t)(share * (double)total) - kBefore);
        {
            std::lock_guard<std::mutex> hold(storeLock);
            if (jumpStart >= 0 && start >= jumpStart && start <= jumpStart + (int64_t)jump.size() + kBefore) return true;
        }
        if (StartJump(start)) return true;
        noRanges = true;   // not asked again
        return false;
    }

    const char* Tags(DWORD type) override { return tags.Get(type); }
    bool Downloaded() override { return complete.load(); }

    bool GetAttribute(DWORD attrib, float* value) override {
        return decoder.GetAttribute(attrib, value);
    }

    // ---- Opening ----

    int OpenFailure(int rc) const {
        if (timedOut) return BASS_ERROR_TIMEOUT;
        return MapOpenError(rc);
    }

    // FFmpeg opens and demuxes the URL itself (HLS playlists fetch their segments).
    bool OpenDirect(const std::string& url, AVDictionary** options) {
        direct = true;
        AVFormatContext* format = avformat_alloc_context();
        if (!format) { BassSetError(BASS_ERROR_MEM); return false; }
        format->interrupt_callback.callback = Interrupt;
        format->interrupt_callback.opaque = this;
        deadline = NowMs() + timeoutMs;
        int rc = avformat_open_input(&format, url.c_str(), nullptr, options);
        if (rc < 0) { BassSetError(OpenFailure(rc)); return false; }   // format is freed on failure
        decoder.interrupt = &cancel;
        bool ok = decoder.OpenWithInput(format);
        deadline = 0;
        if (!ok && timedOut) BassSetError(BASS_ERROR_TIMEOUT);
        if (ok) live = decoder.lengthFrames <= 0;   // a playlist without an end has no duration
        return ok;
    }

    // Whether the stored file begins as an Ogg file does (waiting for its first bytes).
    bool StartsAsOgg() {
        std::unique_lock<std::mutex> hold(storeLock);
        storeWake.wait(hold, [&] { return cancel || bytes.size() >= 4 || downloaded; });
        return bytes.size() >= 4 && memcmp(bytes.data(), "OggS", 4) == 0;
    }

    struct TailGuard {
        std::atomic<bool>* cancel;
        int64_t deadline;
    };
    static int TailInterrupt(void* opaque) {
        TailGuard* g = static_cast<TailGuard*>(opaque);
        return g->cancel->load() || NowMs() > g->deadline ? 1 : 0;
    }

    // The last `size` bytes of the file, by a second request for the range at its end;
    // false when that fails or the server does not serve ranges (FFmpeg refuses an
    // answer that starts anywhere else).
    bool FetchTail(const std::string& url, int64_t size) {
        int64_t start = std::max<int64_t>(0, total - size);
        TailGuard guard{&cancel, NowMs() + timeoutMs};
        AVIOInterruptCB callback = {TailInterrupt, &guard};
        AVDictionary* options = NetOptions();
        av_dict_set(&options, "icy", "0", 0);
        av_dict_set_int(&options, "offset", start, 0);
        AVIOContext* h = nullptr;
        int rc = avio_open2(&h, url.c_str(), AVIO_FLAG_READ, &callback, &options);
        av_dict_free(&options);
        if (rc < 0) return false;
        std::vector<uint8_t> got((size_t)(total - start));
        int n = avio_read(h, got.data(), (int)got.size());
        avio_closep(&h);
        if (n != (int)got.size()) return false;
        std::lock_guard<std::mutex> hold(storeLock);
        tail.swap(got);
        tailStart = start;
        return true;
    }

    // Whether the demuxer may seek while it opens the file. An Ogg file's length is in
    // its last page, which the demuxer reads at the end: with a known size that end is
    // fetched at once, so the open does not wait for the download (a small file is
    // waited for when the server serves no ranges). Other formats open without seeking,
    // so that the demuxer does not wait for the end of the file to look for tags there.
    bool SeekWhileOpening(const std::string& url) {
        const int64_t kTail = 256 << 10, kWaitForWhole = 8 << 20;
        if (!keepAll || !StartsAsOgg()) return false;
        {
            std::lock_guard<std::mutex> hold(storeLock);
            if (downloaded) return true;
        }
        return FetchTail(url, kTail) || total <= kWaitForWhole;
    }

    // The demuxer reads the stored bytes while the download thread fills them.
    bool OpenStored(const std::string& url, DWORD flags, const std::string& mime) {
        int64_t size = avio_size(net);
        total = size > 0 ? size : -1;
        keepAll = total >= 0 && !(flags & BASS_STREAM_BLOCK);
        live = total < 0;
        downloadThread = CreateThread(nullptr, 0, DownloadMain, this, 0, nullptr);
        if (!downloadThread) { BassSetError(BASS_ERROR_MEM); return false; }
        const int ioSize = 32768;
        unsigned char* buffer = static_cast<unsigned char*>(av_malloc(ioSize));
        if (!buffer) { BassSetError(BASS_ERROR_MEM); return false; }
        io = avio_alloc_context(buffer, ioSize, 0, this, StoreRead, nullptr, StoreSeek);
        if (!io) { av_free(buffer); BassSetError(BASS_ERROR_MEM); return false; }
        io->seekable = SeekWhileOpening(url) ? AVIO_SEEKABLE_NORMAL : 0;
        AVFormatContext* format = avformat_alloc_context();
        if (!format) { BassSetError(BASS_ERROR_MEM); return false; }
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->max_analyze_duration = AV_TIME_BASE / 2;
        format->interrupt_callback.callback = CancelOnly;
        format->interrupt_callback.opaque = &cancel;
        int rc = avformat_open_input(&format, url.c_str(), FormatOfMime(mime), nullptr);
        if (rc < 0) { BassSetError(timedOut ? BASS_ERROR_TIMEOUT : BASS_ERROR_FILEFORM); return false; }
        decoder.interrupt = &cancel;
        if (!decoder.OpenWithInput(format)) {
            if (timedOut) BassSetError(BASS_ERROR_TIMEOUT);
            return false;
        }
        if (keepAll) io->seekable = AVIO_SEEKABLE_NORMAL;
        if (keepAll) decoder.CheckMp3Vbr();
        if (keepAll) tags.AddFormatMetadata(decoder.format, decoder.stream);
        return true;
    }

    // The options of a connection (each open consumes what it used).
    static AVDictionary* NetOptions() {
        AVDictionary* options = nullptr;
        std::string agent = NetAgent();
        if (!agent.empty()) av_dict_set(&options, "user_agent", agent.c_str(), 0);
        av_dict_set(&options, "icy", "1", 0);
        av_dict_set(&options, "reconnect", "0", 0);
        av_dict_set(&options, "seekable", "0", 0);
        // HTTPS: the server's certificate must chain to a trusted authority.
        av_dict_set(&options, "tls_verify", "1", 0);
        if (FILE* bundle = fopen(kCaBundle, "rb")) {
            fclose(bundle);
            av_dict_set(&options, "ca_file", kCaBundle, 0);
        }
        return options;
    }

    std::string url_;   // the URL opened, for the second download

    bool Open(const std::string& url, DWORD flags, bool aacOnly) {
        url_ = url;
        AVDictionary* options = NetOptions();
        AVIOInterruptCB callback = {Interrupt, this};
        deadline = NowMs() + timeoutMs;
        int rc = avio_open2(&net, url.c_str(), AVIO_FLAG_READ, &callback, &options);
        deadline = 0;
        if (rc < 0) {
            av_dict_free(&options);
            net = nullptr;
            BassSetError(OpenFailure(rc));
            return false;
        }
        av_dict_free(&options);
        std::string mime = OptText(net, "mime_type");
        std::string icy = OptText(net, "icy_metadata_headers");
        if (aacOnly && PlainlyNotAac(mime)) {
            BassSetError(BASS_ERROR_FILEFORM);
            return false;
        }
        bool ok;
        if (IsPlaylistUrl(url, mime)) {
            avio_closep(&net);
            options = NetOptions();
            ok = OpenDirect(url, &options);
            av_dict_free(&options);
        } else {
            ok = OpenStored(url, flags, mime);
        }
        if (!ok) return false;
        if (aacOnly && decoder.format->streams[decoder.stream]->codecpar->codec_id != AV_CODEC_ID_AAC) {
            BassSetError(BASS_ERROR_FILEFORM);
            return false;
        }
        std::string http;
        if (!mime.empty()) http += "Content-Type: " + mime + "\n";
        if (total >= 0) http += "Content-Length: " + std::to_string((long long)total) + "\n";
        http += icy;
        if (!http.empty()) tags.Set(BASS_TAG_HTTP, HeaderBlock(http));
        if (!icy.empty()) tags.Set(BASS_TAG_ICY, HeaderBlock(icy));
        if (live) decoder.lengthFrames = -1;
        seekable = !(flags & BASS_STREAM_BLOCK);
        return true;
    }
};

}  // namespace

std::unique_ptr<Source> OpenUrlSource(const std::string& url, DWORD flags, DOWNLOADPROC*, void*, bool aacOnly,
                                      Channel& channel) {
    if (aacOnly && !AddonEnablesFormat("bass_aac.dll")) { BassSetError(BASS_ERROR_FILEFORM); return nullptr; }
    SetUpDecoderLibrary();
    static bool networkReady = (avformat_network_init(), true);
    (void)networkReady;
    auto source = std::make_unique<UrlSource>();
    source->channelHandle = channel.handle;
    source->timeoutMs = std::max<DWORD>(1, ConfigValue(BASS_CONFIG_NET_TIMEOUT));
    if (!source->Open(url, flags, aacOnly)) return nullptr;
    Decoder& d = source->decoder;
    DWORD bufferMs = std::max<DWORD>(500, ConfigValue(BASS_CONFIG_NET_BUFFER));
    source->capacity = (size_t)bufferMs * d.rate / 1000 * d.chans;
    source->prebuffer = source->capacity * ConfigValue(BASS_CONFIG_NET_PREBUF) / 100;
    // Samples already decoded during the open go first.
    source->ring.insert(source->ring.end(), d.out.begin() + d.outPos, d.out.end());
    d.outStart += (int64_t)((d.out.size() - d.outPos) / d.chans);
    d.out.clear();
    d.outPos = 0;
    channel.freq = (DWORD)d.rate;
    channel.chans = (DWORD)d.chans;
    source->decodeThread = CreateThread(nullptr, 0, UrlSource::DecodeMain, source.get(), 0, nullptr);
    if (!source->decodeThread) { BassSetError(BASS_ERROR_MEM); return nullptr; }
    return source;
}

}  // namespace bass
