// File and memory streams of the audio library: FFmpeg demuxes and decodes, every
// stream comes out as interleaved float at the file's own rate and channel count.
#include "platform/audio/core/bass_decoder.h"
#include "platform/audio/core/bass_tags.h"
#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
#include <libavutil/opt.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

namespace bass {

void SetUpDecoderLibrary() {
    static bool done = (av_log_set_level(AV_LOG_QUIET), av_max_alloc(kMaxDecoderAllocation), true);
    (void)done;
}

// Which add-on a decoded format needs; "" for the core's own formats, "?" for formats
// that no add-on of ours handles.
std::string AddonForFormat(const char* demuxer, int codecId) {
    std::string d = demuxer ? demuxer : "";
    if (d == "hls") return "basshls.dll";
    switch (codecId) {
    case AV_CODEC_ID_MP3: case AV_CODEC_ID_MP2: case AV_CODEC_ID_MP1: case AV_CODEC_ID_VORBIS:
        return "";
    case AV_CODEC_ID_FLAC: return "bassflac.dll";
    case AV_CODEC_ID_OPUS: return "bassopus.dll";
    case AV_CODEC_ID_WMAV1: case AV_CODEC_ID_WMAV2: case AV_CODEC_ID_WMAPRO: case AV_CODEC_ID_WMALOSSLESS:
    case AV_CODEC_ID_WMAVOICE:
        return "basswma.dll";
    case AV_CODEC_ID_WAVPACK: return "basswv.dll";
    case AV_CODEC_ID_APE: return "bassape.dll";
    case AV_CODEC_ID_ALAC: return "bassalac.dll";
    case AV_CODEC_ID_AAC: case AV_CODEC_ID_AAC_LATM: return "bass_aac.dll";
    case AV_CODEC_ID_DSD_LSBF: case AV_CODEC_ID_DSD_MSBF: case AV_CODEC_ID_DSD_LSBF_PLANAR:
    case AV_CODEC_ID_DSD_MSBF_PLANAR:
        return "bassdsd.dll";
    default: break;
    }
    const AVCodecDescriptor* desc = avcodec_descriptor_get((AVCodecID)codecId);
    bool pcm = desc && desc->name && strncmp(desc->name, "pcm_", 4) == 0;
    if (pcm && (d == "wav" || d == "aiff" || d == "w64")) return "";
    if (pcm && d.find("mov") != std::string::npos) return "bass_aac.dll";
    return "?";
}

namespace {

int MemRead(void* opaque, uint8_t* buf, int size) {
    MemoryReaderHolder* m = static_cast<MemoryReaderHolder*>(opaque);
    int64_t n = std::min<int64_t>(size, m->size - m->pos);
    if (n <= 0) return AVERROR_EOF;
    memcpy(buf, m->data + m->pos, (size_t)n);
    m->pos += n;
    return (int)n;
}

// The frames of a DSF file from its "fmt " chunk (1-bit samples per channel, eight to a
// decoded frame); -1 when it cannot be read. FFmpeg only estimates the length there, from
// the data size with the padding of the last block.
int64_t DsfFrames(AVIOContext* pb) {
    if (!pb || !(pb->seekable & AVIO_SEEKABLE_NORMAL)) return -1;
    int64_t here = avio_tell(pb), frames = -1;
    if (avio_seek(pb, 28, SEEK_SET) == 28 && avio_rl32(pb) == MKTAG('f', 'm', 't', ' ') &&
        avio_seek(pb, 64, SEEK_SET) == 64) {
        uint64_t samples = avio_rl64(pb);
        if (samples > 0 && samples < ((uint64_t)1 << 62)) frames = (int64_t)(samples / 8);
    }
    avio_seek(pb, here, SEEK_SET);
    return frames;
}

// Whether the first MPEG audio frame in `p` carries a Xing or VBRI header, which
// encoders write into variable-bit-rate files. "Info", the same header as Xing in a
// constant-rate file, does not count.
bool FirstFrameSaysVbr(const unsigned char* p, size_t n) {
    for (size_t i = 0; i + 4 <= n; ++i) {
        if (p[i] != 0xFF || (p[i + 1] & 0xE0) != 0xE0) continue;
        int version = (p[i + 1] >> 3) & 3;   // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5, 1: reserved
        int layer = (p[i + 1] >> 1) & 3;     // 1: Layer III
        int bitrate = p[i + 2] >> 4, rate = (p[i + 2] >> 2) & 3;
        if (version == 1 || layer != 1 || bitrate == 0 || bitrate == 15 || rate == 3) continue;
        bool mono = (p[i + 3] >> 6) == 3;
        size_t side = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
        auto tagAt = [&](size_t at, const char* tag) { return i + at + 4 <= n && memcmp(p + i + at, tag, 4) == 0; };
        return tagAt(4 + side, "Xing") || tagAt(4 + 32, "VBRI");
    }
    return false;
}

// The same for a seekable input, read from its start past an ID3v2 tag; the position
// is left where it was.
bool Mp3SaysVbr(AVIOContext* pb) {
    if (!pb || !(pb->seekable & AVIO_SEEKABLE_NORMAL)) return false;
    int64_t here = avio_tell(pb);
    bool vbr = false;
    unsigned char head[10];
    if (avio_seek(pb, 0, SEEK_SET) == 0 && avio_read(pb, head, 10) == 10) {
        int64_t start = 0;
        if (memcmp(head, "ID3", 3) == 0)
            start = 10 + ((int64_t)(head[6] & 0x7F) << 21 | (head[7] & 0x7F) << 14 | (head[8] & 0x7F) << 7 |
                          (head[9] & 0x7F)) + ((head[5] & 0x10) ? 10 : 0);
        std::vector<unsigned char> block(16384);
        if (avio_seek(pb, start, SEEK_SET) == start) {
            int got = avio_read(pb, block.data(), (int)block.size());
            if (got > 0) vbr = FirstFrameSaysVbr(block.data(), (size_t)got);
        }
    }
    avio_seek(pb, here, SEEK_SET);
    return vbr;
}

int64_t MemSeek(void* opaque, int64_t offset, int whence) {
    MemoryReaderHolder* m = static_cast<MemoryReaderHolder*>(opaque);
    if (whence & AVSEEK_SIZE) return m->size;
    whence &= ~AVSEEK_FORCE;
    int64_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->pos + offset : m->size + offset;
    // Past the end is allowed, as in a file (reads there find the end): a demuxer that
    // skips a chunk longer than what remains then stops, where a refused seek would
    // leave it reading on from the middle of that chunk.
    if (target < 0) return -1;
    m->pos = target;
    return target;
}

}  // namespace

Decoder::~Decoder() { Close(); }

void Decoder::Close() {
    if (frame) av_frame_free(&frame);
    if (packet) av_packet_free(&packet);
    if (swr) swr_free(&swr);
    if (codec) avcodec_free_context(&codec);
    if (format) avformat_close_input(&format);
    if (customIo) {
        av_freep(&customIo->buffer);
        avio_context_free(&customIo);
    }
    delete memory;
    memory = nullptr;
}

// Opens `format` (already given its input) and the best audio stream; sets the error.
bool Decoder::OpenStreams() {
    // Seeking by reading packets indexes them; a quarter of FFmpeg's own cap keeps a
    // long file's index near a short one's (it is thinned out, never cut, past it).
    format->max_index_size = 256 << 10;
    if (avformat_find_stream_info(format, nullptr) < 0) { BassSetError(BASS_ERROR_FILEFORM); return false; }
    stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0) { BassSetError(BASS_ERROR_FILEFORM); return false; }
    AVStream* st = format->streams[stream];
    AVCodecParameters* par = st->codecpar;
    addon = AddonForFormat(format->iformat ? format->iformat->name : nullptr, par->codec_id);
    if (addon == "?") { BassSetError(BASS_ERROR_FILEFORM); return false; }
    if (!addon.empty() && !AddonEnablesFormat(addon)) { BassSetError(BASS_ERROR_FILEFORM); return false; }
    const AVCodec* dec = avcodec_find_decoder(par->codec_id);
    if (!dec) { BassSetError(BASS_ERROR_CODEC); return false; }
    codec = avcodec_alloc_context3(dec);
    if (!codec) { BassSetError(BASS_ERROR_MEM); return false; }
    if (avcodec_parameters_to_context(codec, par) < 0) { BassSetError(BASS_ERROR_FORMAT); return false; }
    codec->pkt_timebase = st->time_base;
    if (avcodec_open2(codec, dec, nullptr) < 0) { BassSetError(BASS_ERROR_CODEC); return false; }
    rate = codec->sample_rate;
    sourceChans = codec->ch_layout.nb_channels;
    if (rate <= 0 || sourceChans <= 0 || sourceChans > 32) { BassSetError(BASS_ERROR_FORMAT); return false; }
    chans = std::min(sourceChans, kMostChannels);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!packet || !frame) { BassSetError(BASS_ERROR_MEM); return false; }
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if ((int)i != stream) format->streams[i]->discard = AVDISCARD_ALL;
    startTime = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        lengthFrames = av_rescale_q(st->duration, st->time_base, AVRational{1, rate});
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        lengthFrames = av_rescale_q(format->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, rate});
    else
        lengthFrames = -1;
    if (addon == "bassdsd.dll" && format->iformat && strcmp(format->iformat->name, "dsf") == 0) {
        int64_t frames = DsfFrames(format->pb);
        if (frames > 0) lengthFrames = frames;
    }
    bitrate = par->bit_rate > 0 ? par->bit_rate / 1000.0f : format->bit_rate > 0 ? format->bit_rate / 1000.0f : 0;
    switch (par->codec_id) {
    case AV_CODEC_ID_VORBIS: case AV_CODEC_ID_OPUS: case AV_CODEC_ID_FLAC: case AV_CODEC_ID_ALAC:
    case AV_CODEC_ID_WAVPACK: case AV_CODEC_ID_APE:
        vbr = true;
        break;
    case AV_CODEC_ID_MP3:
        CheckMp3Vbr();
        break;
    default: break;
    }
    // The first block must decode, so that a broken file fails here and not later.
    if (!DecodeMore() && out.empty()) { BassSetError(BASS_ERROR_FILEFORM); return false; }
    return true;
}

bool Decoder::OpenFile(const std::string& path) {
    SetUpDecoderLibrary();
    int rc = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
    if (rc < 0) {
        FILE* f = fopen(path.c_str(), "rb");
        if (!f) { BassSetError(BASS_ERROR_FILEOPEN); return false; }
        fclose(f);
        BassSetError(BASS_ERROR_FILEFORM);
        return false;
    }
    return OpenStreams();
}

bool Decoder::OpenMemory(const void* data, QWORD offset, QWORD length) {
    SetUpDecoderLibrary();
    memory = new MemoryReaderHolder{static_cast<const unsigned char*>(data) + offset, (int64_t)length, 0};
    const int size = 32768;
    unsigned char* buffer = static_cast<unsigned char*>(av_malloc(size));
    customIo = avio_alloc_context(buffer, size, 0, memory, MemRead, nullptr, MemSeek);
    format = avformat_alloc_context();
    if (!customIo || !format) { BassSetError(BASS_ERROR_MEM); return false; }
    format->pb = customIo;
    if (avformat_open_input(&format, nullptr, nullptr, nullptr) < 0) {
        format = nullptr;
        BassSetError(BASS_ERROR_FILEFORM);
        return false;
    }
    return OpenStreams();
}

void Decoder::CheckMp3Vbr() {
    if (format && stream >= 0 && format->streams[stream]->codecpar->codec_id == AV_CODEC_ID_MP3)
        vbr = Mp3SaysVbr(format->pb);
}

bool Decoder::OpenWithInput(AVFormatContext* opened) {
    format = opened;
    return OpenStreams();
}

// The converter of the frame's sample format to interleaved float, mixing more than
// kMostChannels down to stereo with the usual coefficients (FFmpeg's own: centre and
// surrounds at -3 dB, the low-frequency channel left out, nothing normalised). A
// layout that names no speakers is taken as the usual one for its channel count;
// one that cannot be mixed so keeps its first two channels.
bool Decoder::StartConverter() {
    AVChannelLayout in, outLayout;
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&in, sourceChans);
    else av_channel_layout_copy(&in, &frame->ch_layout);
    if (sourceChans == chans) av_channel_layout_copy(&outLayout, &in);
    else av_channel_layout_default(&outLayout, chans);
    swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLT, frame->sample_rate, &in,
                        (AVSampleFormat)frame->format, frame->sample_rate, 0, nullptr);
    bool ok = swr && swr_init(swr) >= 0;
    if (!ok && swr && sourceChans > chans) {
        std::vector<double> matrix((size_t)chans * sourceChans, 0.0);
        for (int c = 0; c < chans; ++c) matrix[(size_t)c * sourceChans + c] = 1.0;
        ok = swr_set_matrix(swr, matrix.data(), sourceChans) >= 0 && swr_init(swr) >= 0;
    }
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&outLayout);
    return ok;
}

// Converts the decoded frame and appends it to `out`, dropping frames before `skipTo`.
void Decoder::TakeFrame() {
    int64_t ts = frame->best_effort_timestamp;
    int64_t first = nextFrame;
    if (ts != AV_NOPTS_VALUE) {
        // The timeline starts at the first frame the decoder gave after opening.
        int64_t at = av_rescale_q(ts, format->streams[stream]->time_base, AVRational{1, rate});
        if (!originSet) {
            origin = at;
            originSet = true;
        }
        first = at - origin;
    } else if (!originSet) {
        originSet = true;
    }
    bool anchorNow = false;
    if (!anchored) {
        // After a seek: frames without a timestamp wait until one with a timestamp
        // tells where they were.
        if (ts == AV_NOPTS_VALUE && !haveTimeline) { anchored = true; first = nextFrame; }
        else if (ts == AV_NOPTS_VALUE) first = -1;
        else anchorNow = true;
    }
    if (!swr || frame->sample_rate != swrRate || frame->format != swrFormat ||
        frame->ch_layout.nb_channels != sourceChans) {
        if (swr) swr_free(&swr);
        if (frame->ch_layout.nb_channels != sourceChans) { errorFormat = true; return; }
        if (!StartConverter()) { errorFormat = true; return; }
        swrRate = frame->sample_rate;
        swrFormat = frame->format;
    }
    if (outPos == out.size()) {
        out.clear();
        outPos = 0;
        outStart = first;
    }
    size_t at = out.size();
    out.resize(at + (size_t)frame->nb_samples * chans);
    uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + at);
    int n = swr_convert(swr, &dst, frame->nb_samples, (const uint8_t**)frame->extended_data, frame->nb_samples);
    if (n < 0) n = 0;
    out.resize(at + (size_t)n * chans);
    if (anchorNow) {
        anchored = true;
        outStart = first - (int64_t)(at - outPos) / chans;
    }
    if (!anchored) {
        if (out.size() - outPos > (size_t)rate * chans * 2) {   // no timestamps at all: trust the seek
            anchored = true;
            outStart = skipTo >= 0 ? skipTo : nextFrame;
        } else {
            return;
        }
    }
    nextFrame = outStart + (int64_t)(out.size() - outPos) / chans;
    // Drop what lies before the seek target.
    if (skipTo > outStart) {
        int64_t drop = std::min<int64_t>(skipTo - outStart, (int64_t)(out.size() / chans) - (int64_t)outPos / chans);
        if (drop > 0) {
            outPos += (size_t)drop * chans;
            outStart += drop;
        }
    }
}

// Decodes until at least one frame came out; false at the end of the input.
bool Decoder::DecodeMore() {
    if (eof) return false;
    for (;;) {
        int rc = avcodec_receive_frame(codec, frame);
        if (rc == 0) {
            TakeFrame();
            av_frame_unref(frame);
            return true;
        }
        if (rc == AVERROR_EOF) { eof = true; return false; }
        if (rc != AVERROR(EAGAIN)) { eof = true; return false; }
        if (draining) { eof = true; return false; }
        rc = av_read_frame(format, packet);
        if (rc < 0) {
            if (Interrupted()) return false;
            avcodec_send_packet(codec, nullptr);
            draining = true;
            continue;
        }
        if (packet->stream_index == stream) {
            if (avcodec_send_packet(codec, packet) < 0) { /* a broken packet is skipped */ }
        }
        av_packet_unref(packet);
    }
}

DWORD Decoder::Read(float* buffer, DWORD bytes) {
    size_t want = bytes / 4 / chans * chans;
    size_t got = 0;
    while (got < want) {
        size_t avail = out.size() - outPos;
        if (avail == 0) {
            out.clear();
            outPos = 0;
            if (!DecodeMore()) break;
            continue;
        }
        size_t n = std::min(avail, want - got);
        memcpy(buffer + got, out.data() + outPos, n * 4);
        outPos += n;
        outStart += (int64_t)(n / chans);
        got += n;
    }
    DWORD result = (DWORD)(got * 4);
    if (got < want && eof && out.size() == outPos && !Interrupted()) result |= BASS_STREAMPROC_END;
    return result;
}

bool Decoder::GetAttribute(DWORD attrib, float* value) const {
    if (attrib == BASS_ATTRIB_BITRATE) {
        if (bitrate <= 0) return false;
        *value = bitrate;
        return true;
    }
    if (attrib == BASS_ATTRIB_VBR) { *value = vbr ? 1.0f : 0.0f; return true; }
    if (attrib == BASS_ATTRIB_SOURCE_CHANS) { *value = (float)sourceChans; return true; }
    return false;
}

bool Decoder::Seek(QWORD pos) {
    int64_t target = (int64_t)(pos / 4 / chans);
    AVStream* st = format->streams[stream];
    int64_t ts = av_rescale_q(target + origin, AVRational{1, rate}, st->time_base);
    // Land a little before the target and decode up to it exactly.
    int64_t back = av_rescale_q(rate / 10, AVRational{1, rate}, st->time_base);
    int rc = av_seek_frame(format, stream, std::max<int64_t>(startTime, ts - back), AVSEEK_FLAG_BACKWARD);
    if (rc < 0) rc = av_seek_frame(format, -1, av_rescale_q(target, AVRational{1, rate}, AVRational{1, AV_TIME_BASE}),
                                   AVSEEK_FLAG_BACKWARD);
    if (rc < 0 && target != 0) { BassSetError(BASS_ERROR_POSITION); return false; }
    avcodec_flush_buffers(codec);
    out.clear();
    outPos = 0;
    eof = false;
    draining = false;
    haveTimeline = rc >= 0;
    skipTo = target;
    nextFrame = target;
    outStart = target;
    // Decode until the target frame is ready (or the end).
    anchored = false;
    while (out.size() == outPos || !anchored) {
        if (out.size() == outPos) {
            out.clear();
            outPos = 0;
        }
        if (!DecodeMore()) break;
    }
    if (!anchored) {   // the end came first
        anchored = true;
        outStart = target;
    }
    skipTo = -1;
    return true;
}

// ---- The file source ----

namespace {

// DSD decodes at a 16th of its bit rate (352.8 kHz for DSD64), more than the tempo
// stream and most devices take: like the DSD add-on, the stream is PCM at 88.2 kHz,
// brought down by a whole factor with a low-pass resampler.
const int kDsdPcmRate = 88200;

int DsdFactor(const Decoder& d) {
    bool dsd = d.addon == "bassdsd.dll";
    return dsd && d.rate > kDsdPcmRate && d.rate % kDsdPcmRate == 0 ? d.rate / kDsdPcmRate : 1;
}

struct FileSource : Source {
    Decoder decoder;
    TagBlocks tags;
    int factor = 1;                 // decoded frames per frame handed out
    SwrContext* down = nullptr;     // the resampler when factor > 1
    std::vector<float> decoded, ready;
    size_t readyPos = 0;
    bool drained = false;           // the decoder ended and the resampler is flushed

    ~FileSource() override {
        if (down) swr_free(&down);
    }
    bool StartResampler() {
        AVChannelLayout layout;
        av_channel_layout_default(&layout, decoder.chans);
        swr_alloc_set_opts2(&down, &layout, AV_SAMPLE_FMT_FLT, decoder.rate / factor, &layout, AV_SAMPLE_FMT_FLT,
                            decoder.rate, 0, nullptr);
        av_channel_layout_uninit(&layout);
        return down && swr_init(down) >= 0;
    }
    // Resamples `frames` decoded frames (none: the flush at the end) onto `ready`.
    void Resample(const float* in, int frames) {
        int room = swr_get_out_samples(down, frames);
        if (room <= 0) return;
        size_t at = ready.size();
        ready.resize(at + (size_t)room * decoder.chans);
        uint8_t* dst = reinterpret_cast<uint8_t*>(ready.data() + at);
        const uint8_t* src = reinterpret_cast<const uint8_t*>(in);
        int n = swr_convert(down, &dst, room, in ? &src : nullptr, frames);
        ready.resize(at + (size_t)std::max(n, 0) * decoder.chans);
    }
    DWORD Read(float* buffer, DWORD bytes) override {
        if (factor == 1) return decoder.Read(buffer, bytes);
        size_t chans = (size_t)decoder.chans, want = bytes / 4 / chans * chans, got = 0;
        while (got < want) {
            if (readyPos < ready.size()) {
                size_t n = std::min(ready.size() - readyPos, want - got);
                memcpy(buffer + got, ready.data() + readyPos, n * 4);
                readyPos += n;
                got += n;
                continue;
            }
            ready.clear();
            readyPos = 0;
            if (drained) break;
            decoded.resize(4096 * (size_t)factor * chans);
            DWORD r = decoder.Read(decoded.data(), (DWORD)(decoded.size() * 4));
            int frames = (int)((r & ~BASS_STREAMPROC_END) / 4 / chans);
            if (frames > 0) Resample(decoded.data(), frames);
            if (r & BASS_STREAMPROC_END) {
                Resample(nullptr, 0);
                drained = true;
            } else if (frames == 0) {
                break;
            }
        }
        DWORD result = (DWORD)(got * 4);
        if (got < want && drained) result |= BASS_STREAMPROC_END;
        return result;
    }
    QWORD Length() override {
        if (decoder.lengthFrames < 0) return (QWORD)-1;
        return (QWORD)(decoder.lengthFrames / factor) * decoder.chans * 4;
    }
    bool Seek(QWORD pos, DWORD mode) override {
        if (factor == 1) return decoder.Seek(pos);
        if (!decoder.Seek(pos * factor)) return false;
        swr_close(down);
        ready.clear();
        readyPos = 0;
        drained = false;
        return swr_init(down) >= 0;
    }
    const char* Tags(DWORD type) override { return tags.Get(type); }
    bool GetAttribute(DWORD attrib, float* value) override {
        return decoder.GetAttribute(attrib, value);
    }
};

}  // namespace

std::unique_ptr<Source> OpenFileSource(const std::string& unixPath, bool fromMemory, const void* mem, QWORD offset,
                                       QWORD length, Channel& channel) {
    auto source = std::make_unique<FileSource>();
    bool ok = fromMemory ? source->decoder.OpenMemory(mem, offset, length) : source->decoder.OpenFile(unixPath);
    if (!ok) return nullptr;
    source->factor = DsdFactor(source->decoder);
    if (source->factor > 1 && !source->StartResampler()) {
        BassSetError(BASS_ERROR_MEM);
        return nullptr;
    }
    channel.freq = (DWORD)(source->decoder.rate / source->factor);
    channel.chans = (DWORD)source->decoder.chans;
    channel.ctype = source->decoder.addon.empty() ? BASS_CTYPE_STREAM_FILE : BASS_CTYPE_STREAM_ADDON;
    if (fromMemory) source->tags.ReadFromMemory(static_cast<const unsigned char*>(mem) + offset, length);
    else source->tags.ReadFromFile(unixPath);
    source->tags.AddFormatMetadata(source->decoder.format, source->decoder.stream);
    return source;
}

}  // namespace bass
